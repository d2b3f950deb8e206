#include "settings/buildinfo.h"

#include "support/fsfaults.h"
#include "support/keptscreenshot.h"
#include "support/processstate.h"
#include "support/testfiles.h"
#include "support/waitbound.h"
#include "support/xserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <vector>

namespace {

const QByteArray self_test_line = "Q_ASSERT is disabled; unable to test library functions.\n";
// A function: build_id belongs to another translation unit's statics.
QString title()
{
    return QStringLiteral("Kelvane Suite (build: %1) (mode: Portable)").arg(build_id);
}

} // namespace

// The application as a user starts it: the executable copied into a fresh
// folder (portable mode keeps its settings beside it) and run on a private
// X server, found and looked at with xdotool and ImageMagick.
class TestProcess : public QObject
{
    Q_OBJECT

private:
    XServer x;
    QTemporaryDir folder;
    QProcess app;
    // The file-system faults the copies run with: flock failing as on a
    // network share that gives no file-system locks, removals as slow as on
    // a share.
    FileSystemFaults faults;

    QString executable() const { return folder.filePath(QStringLiteral("battery_tester")); }

    void start_app() { start_copy(app); }

    void start_copy(QProcess &process) { start_copy(process, faults); }

    void start_copy(QProcess &process, const FileSystemFaults &copy_faults)
    {
        // The window ends a failed start with exit(1), unwinding nothing, so a
        // sanitizer build would report the half-built window as leaked.
        QProcessEnvironment environment = x.environment();
        QString asan_options = environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0");
        if (copy_faults.any()) {
            environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(BT_FSFAULTS));
            copy_faults.insert_into(environment);
            // The fault library goes before the sanitizer's runtime.
            asan_options += QStringLiteral(":verify_asan_link_order=0");
        }
        environment.insert(QStringLiteral("ASAN_OPTIONS"), asan_options);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        process.start(executable(), QStringList());
        QVERIFY2(process.waitForStarted(wait_bound_ms), qPrintable(process.errorString()));
    }

    // The id of the main window of the copy once it shows; empty, with the
    // reason in window_failure, when it did not within the wait bound.
    QString wait_for_main_window(QProcess &copy)
    {
        QString id;
        if (x.run(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                   QStringLiteral("^Kelvane Suite")},
                  &id)
            == 0)
            return id.section(QLatin1Char('\n'), 0, 0);
        window_failure = QStringLiteral("no main window: %1\n%2\nwindows shown: %3\n%4")
                             .arg(x.last_tool_failure(), describe_copy(copy), shown_windows().join(QStringLiteral("; ")),
                                  x.server_state());
        return QString();
    }
    QString wait_for_main_window() { return wait_for_main_window(app); }
    QString window_failure;

    // Presses Return on every "Error" box until the process ends (or the
    // wait bound passes); whether a box was seen.
    bool answer_error_boxes(QProcess &process)
    {
        bool box_seen = false;
        QElapsedTimer waited;
        waited.start();
        while (process.state() != QProcess::NotRunning && waited.elapsed() < wait_bound_ms) {
            box_seen = press_return_on_error_boxes() || box_seen;
            process.waitForFinished(300);
        }
        return box_seen;
    }

    // Presses Return on every "Error" box shown now; whether there was one.
    bool press_return_on_error_boxes()
    {
        const QStringList boxes = windows_named(QStringLiteral("^Error$"));
        for (const QString &box : boxes)
            press_return_on(box);
        return !boxes.isEmpty();
    }

    // Gives the window the focus and presses Return there, but only once the
    // focus is seen there: a busy X server must not take the key elsewhere.
    void press_return_on(const QString &window)
    {
        x.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QString focused;
        if (x.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, &focused)
                != 0
            || focused != window)
            return;
        x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    }

    // Kills the copy as a crash would, leaving its lock behind, and waits
    // until its window has gone; whether it ended.
    bool crash(QProcess &process)
    {
        process.kill();
        if (!process.waitForFinished(wait_bound_ms))
            return false;
        QElapsedTimer gone;
        gone.start();
        while (!windows_named(QStringLiteral("^Kelvane Suite")).isEmpty() && gone.elapsed() < wait_bound_ms)
            QTest::qWait(100);
        return true;
    }

    // Every file of the folder with its content and modification time.
    QStringList folder_state(const QString &path) const
    {
        QStringList state;
        const QDir dir(path);
        for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                       QDir::Name))
            state << info.fileName() + QLatin1Char(' ') + info.lastModified().toString(Qt::ISODateWithMs)
                         + QLatin1Char(' ') + QString::fromLatin1(test_file_content(info.filePath()).toHex());
        return state;
    }

    static bool ended_with_code_1(const QProcess &process)
    {
        return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 1;
    }

    // Whether the copy runs, or how it ended, with what it wrote to standard
    // error (a sanitizer's report, a crash), for a failure message.
    static QString describe_copy(QProcess &process) { return QStringLiteral("the copy ") + describe_process(process); }

    // The name of every window shown, for a failure message.
    QStringList shown_windows() const
    {
        QStringList names;
        for (const QString &id : windows_named(QStringLiteral(".")))
            names << id + QLatin1Char(' ') + window_name(id);
        return names;
    }

    // Window ids whose name matches the pattern, now.
    QStringList windows_named(const QString &pattern) const
    {
        QString out;
        if (x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), pattern}, &out) != 0)
            return {};
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString window_name(const QString &id) const
    {
        QString out;
        x.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, &out);
        return out;
    }

private slots:
    void initTestCase()
    {
        if (!XServer::available())
            QSKIP("Xvfb is not installed");
        QVERIFY2(x.start(), qPrintable(x.error()));
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty());
    }

    void init()
    {
        faults = FileSystemFaults();
        QVERIFY(folder.isValid());
        QDir(folder.path()).removeRecursively();
        QVERIFY(QDir().mkpath(folder.path()));
        QVERIFY(QFile::copy(QStringLiteral(BT_APPLICATION), executable()));
    }

    void cleanup()
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(wait_bound_ms);
        }
    }

    void window_appears_after_the_self_test_line()
    {
        start_app();
        const QString id = wait_for_main_window();
        QVERIFY2(!id.isEmpty(), qPrintable(window_failure));
        QCOMPARE(window_name(id), title());
        QVERIFY(app.state() == QProcess::Running);
        // Written before the window showed, so it is in the pipe by now.
        if (app.bytesAvailable() == 0)
            app.waitForReadyRead(wait_bound_ms);
        const QByteArray output = app.readAllStandardOutput();
        QVERIFY2(output.startsWith(self_test_line), output.constData());
        QCOMPARE(output.count(self_test_line), 1);

        // The first run wrote its files beside the executable.
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("Settings/kelvane.cfg"))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("Settings/battery_profiles.txt"))));

        // The window maps before it paints: wait until the picture holds the
        // white charts.
        const QString shot = folder.filePath(QStringLiteral("mainwindow_xvfb.png"));
        QImage image;
        QElapsedTimer waited;
        waited.start();
        int white = 0;
        while (waited.elapsed() < wait_bound_ms) {
            QTest::qWait(300);
            if (x.run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}) != 0)
                continue;
            image = QImage(shot);
            white = 0;
            for (int y = 0; y < image.height(); y += 8)
                for (int x_px = 0; x_px < image.width(); x_px += 8)
                    white += image.pixel(x_px, y) == qRgb(255, 255, 255);
            // The two charts fill a good part of the screen with white.
            if (white > image.width() * image.height() / 64 / 8)
                break;
        }
        // For a person to look at, also when the checks below fail.
        QVERIFY(image.isNull() || keep_screenshot(image, QStringLiteral("mainwindow_xvfb.png")));
        QVERIFY2(image.size() == QSize(1280, 800), qPrintable(x.last_tool_failure()));
        QVERIFY2(white > image.width() * image.height() / 64 / 8, qPrintable(QString::number(white)));
    }

    void unreadable_start_file_ends_with_code_1_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("settings file") << "kelvane.cfg" << QByteArray("[misc]\nnot a setting\n");
        QTest::newRow("profiles file") << "battery_profiles.txt" << QByteArray("stray=1\n[A]\n");
    }
    void unreadable_start_file_ends_with_code_1()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Settings")));
        QVERIFY(write_test_file(folder.filePath(QStringLiteral("Settings/") + file), content));
        start_app();
        const bool box_seen = answer_error_boxes(app);
        QVERIFY2(app.state() == QProcess::NotRunning, "the process is still running");
        QVERIFY2(ended_with_code_1(app), qPrintable(describe_copy(app)));
        QVERIFY(box_seen);
        const QByteArray output = app.readAllStandardOutput();
        QVERIFY2(output.startsWith(self_test_line), output.constData());
        QCOMPARE(output.count(self_test_line), 1);
        QVERIFY(windows_named(QStringLiteral("^Kelvane Suite")).isEmpty());
        // The damaged file is left for the user to mend.
        QCOMPARE(test_file_content(folder.filePath(QStringLiteral("Settings/") + file)), content);
    }

    void second_copy_on_the_same_settings_folder_ends_with_code_1_data()
    {
        QTest::addColumn<int>("flock_error");         // of the first copy; 0: the file system gives locks
        QTest::addColumn<int>("second_flock_error");  // of the second
        QTest::newRow("file-system locks") << 0 << 0;
        QTest::newRow("no file-system locks") << ENOLCK << ENOLCK;
        // The share's lock service was down when the first started.
        QTest::newRow("the first without file-system locks, the second with") << ENOLCK << 0;
    }

    // A second copy started on the settings folder of a running one says so
    // and ends with code 1, leaving every file there as it was; the first
    // runs on. Also where the file system gives no locks, or gave none to
    // the first copy.
    void second_copy_on_the_same_settings_folder_ends_with_code_1()
    {
        QFETCH(int, flock_error);
        QFETCH(int, second_flock_error);
        faults.flock_error = flock_error;
        start_app();
        QVERIFY2(!wait_for_main_window().isEmpty(), qPrintable(window_failure));
        const QString settings = folder.filePath(QStringLiteral("Settings"));
        QVERIFY(QFile::exists(settings + QStringLiteral("/kelvane.lock")));
        const QStringList before = folder_state(settings);

        QProcess second;
        start_copy(second, FileSystemFaults::flock_failing(second_flock_error));
        const bool box_seen = answer_error_boxes(second);
        QVERIFY2(second.state() == QProcess::NotRunning, "the second copy is still running");
        QVERIFY2(ended_with_code_1(second), qPrintable(describe_copy(second)));
        QVERIFY(box_seen);
        QVERIFY(second.readAllStandardOutput().startsWith(self_test_line));
        QCOMPARE(folder_state(settings), before);
        QVERIFY(app.state() == QProcess::Running);
        QCOMPARE(windows_named(QStringLiteral("^Kelvane Suite")).size(), 1);
    }

    void a_crashed_copy_does_not_block_the_next_start_data()
    {
        QTest::addColumn<int>("flock_error");  // 0: the file system gives locks
        QTest::addColumn<bool>("power_cut");   // the lock and a guard left empty, as a power cut leaves them
        QTest::newRow("file-system locks") << 0 << false;
        QTest::newRow("no file-system locks") << ENOLCK << false;
        QTest::newRow("power cut") << 0 << true;
        QTest::newRow("power cut, no file-system locks") << ENOLCK << true;
    }

    // A copy that crashed leaves its lock behind; the process it names is
    // gone, so the next start goes ahead, also where the file system gives
    // no locks. So it does after a power cut soon after a start, which left
    // the lock (and a guard) without the lines written into them.
    void a_crashed_copy_does_not_block_the_next_start()
    {
        QFETCH(int, flock_error);
        QFETCH(bool, power_cut);
        faults.flock_error = flock_error;
        start_app();
        QVERIFY2(!wait_for_main_window().isEmpty(), qPrintable(window_failure));
        const QString lock = folder.filePath(QStringLiteral("Settings/kelvane.lock"));
        const QByteArray crashed_pid = QByteArray::number(app.processId());
        QVERIFY(crash(app));
        QVERIFY(test_file_content(lock).startsWith(crashed_pid + '\n'));
        if (power_cut) {
            QVERIFY(write_test_file(lock, QByteArray()));
            QVERIFY(write_test_file(lock + QStringLiteral(".rmlock"), QByteArray()));
        }

        start_app();
        QVERIFY2(!wait_for_main_window().isEmpty(), qPrintable(window_failure));
        QVERIFY(app.state() == QProcess::Running);
        QVERIFY(test_file_content(lock).startsWith(QByteArray::number(app.processId()) + '\n'));
        QVERIFY(windows_named(QStringLiteral("^Error$")).isEmpty());
    }

    // An update moved the running copy's executable aside and put the new
    // one in its place: the copy still runs, and the next start is refused
    // whatever the program is called now.
    void a_running_copy_renamed_by_an_update_still_holds_data() { add_lock_rows(); }

    void a_running_copy_renamed_by_an_update_still_holds()
    {
        QFETCH(int, flock_error);
        faults.flock_error = flock_error;
        start_app();
        QVERIFY2(!wait_for_main_window().isEmpty(), qPrintable(window_failure));
        QVERIFY(QFile::rename(executable(), executable() + QStringLiteral(".old")));
        QVERIFY(QFile::copy(QStringLiteral(BT_APPLICATION), executable()));
        const QString settings = folder.filePath(QStringLiteral("Settings"));
        const QStringList before = folder_state(settings);

        QProcess second;
        start_copy(second);
        const bool box_seen = answer_error_boxes(second);
        QVERIFY2(ended_with_code_1(second), qPrintable(describe_copy(second)));
        QVERIFY(box_seen);
        QCOMPARE(folder_state(settings), before);
        QVERIFY(app.state() == QProcess::Running);
        QCOMPARE(windows_named(QStringLiteral("^Kelvane Suite")).size(), 1);
    }

    // Copies started at the same moment: one runs, every other is refused,
    // also beside the lock and the guard of a copy that crashed while it
    // took a lock over, where the file system gives no locks, and on a share
    // whose removals take their time, before the file goes and again before
    // the answer comes back.
    void copies_starting_at_once_data()
    {
        QTest::addColumn<int>("flock_error");  // 0: the file system gives locks
        QTest::addColumn<bool>("crashed");      // a crashed copy left its lock and its guard
        QTest::addColumn<QByteArray>("removal_before");
        QTest::addColumn<QByteArray>("removal_after");
        QTest::addColumn<int>("count");
        QTest::newRow("no lock there, no file-system locks") << ENOLCK << false << QByteArray() << QByteArray() << 4;
        QTest::newRow("crashed copy's lock and guard, slow removals")
            << 0 << true << QByteArray("30") << QByteArray() << 4;
        QTest::newRow("crashed copy's lock and guard, slow removals, no file-system locks")
            << ENOLCK << true << QByteArray("30") << QByteArray() << 4;
        QTest::newRow("crashed copy's lock and guard, slow removals both ways")
            << 0 << true << QByteArray("50-150") << QByteArray("50-150") << 8;
        QTest::newRow("crashed copy's lock and guard, slow removals both ways, no file-system locks")
            << ENOLCK << true << QByteArray("50-150") << QByteArray("50-150") << 8;
    }

    void copies_starting_at_once()
    {
        QFETCH(int, flock_error);
        QFETCH(bool, crashed);
        QFETCH(QByteArray, removal_before);
        QFETCH(QByteArray, removal_after);
        QFETCH(int, count);
        faults.flock_error = flock_error;
        const QString lock = folder.filePath(QStringLiteral("Settings/kelvane.lock"));
        if (crashed) {
            start_app();
            QVERIFY2(!wait_for_main_window().isEmpty(), qPrintable(window_failure));
            QVERIFY(crash(app));
            QVERIFY(QFile::copy(lock, lock + QStringLiteral(".rmlock")));
        }
        faults.removal_before = removal_before;
        faults.removal_after = removal_after;

        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < count; ++i)
            copies.push_back(std::make_unique<QProcess>());
        for (auto &copy : copies)
            start_copy(*copy);
        const auto running = [&copies] {
            return int(std::count_if(copies.begin(), copies.end(), [](const std::unique_ptr<QProcess> &copy) {
                return copy->state() != QProcess::NotRunning;
            }));
        };
        // Return on the boxes until all but one have ended.
        QElapsedTimer waited;
        waited.start();
        while (running() > 1 && waited.elapsed() < wait_bound_ms) {
            press_return_on_error_boxes();
            QTest::qWait(300);
        }
        QCOMPARE(running(), 1);
        QProcess *runner = nullptr;
        for (auto &copy : copies) {
            if (copy->state() != QProcess::NotRunning)
                runner = copy.get();
            else
                QVERIFY2(ended_with_code_1(*copy), qPrintable(describe_copy(*copy)));
        }
        QVERIFY2(runner, "every copy was refused");
        QVERIFY2(!wait_for_main_window(*runner).isEmpty(), qPrintable(window_failure));
        QCOMPARE(windows_named(QStringLiteral("^Kelvane Suite")).size(), 1);
        QVERIFY(test_file_content(lock).startsWith(QByteArray::number(runner->processId()) + '\n'));
        QVERIFY(!QFile::exists(lock + QStringLiteral(".rmlock")));
        for (auto &copy : copies) {
            copy->kill();
            copy->waitForFinished(wait_bound_ms);
        }
    }
};

QTEST_MAIN(TestProcess)
#include "tst_process.moc"
