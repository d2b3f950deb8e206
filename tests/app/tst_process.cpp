#include "settings/buildinfo.h"

#include "support/testfiles.h"
#include "support/xserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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

    QString executable() const { return folder.filePath(QStringLiteral("battery_tester")); }

    void start_app()
    {
        // The window ends a failed start with exit(1), unwinding nothing, so a
        // sanitizer build would report the half-built window as leaked.
        QProcessEnvironment environment = x.environment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        app.setProcessEnvironment(environment);
        app.setWorkingDirectory(folder.path());
        app.start(executable(), QStringList());
        QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
    }

    // Window ids whose name matches the pattern, now.
    QStringList windows_named(const QString &pattern) const
    {
        QString out;
        if (x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), pattern}, 5000, &out) != 0)
            return {};
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString window_name(const QString &id) const
    {
        QString out;
        x.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, 5000, &out);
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
        QVERIFY(folder.isValid());
        QDir(folder.path()).removeRecursively();
        QVERIFY(QDir().mkpath(folder.path()));
        QVERIFY(QFile::copy(QStringLiteral(BT_APPLICATION), executable()));
    }

    void cleanup()
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    void window_appears_after_the_self_test_line()
    {
        start_app();
        QString id;
        QVERIFY(x.run(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                       QStringLiteral("^Kelvane Suite")},
                      30000, &id)
                == 0);
        id = id.section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(window_name(id), title());
        QVERIFY(app.state() == QProcess::Running);
        // Written before the window showed, so it is in the pipe by now.
        if (app.bytesAvailable() == 0)
            app.waitForReadyRead(5000);
        const QByteArray output = app.readAllStandardOutput();
        QVERIFY2(output.startsWith(self_test_line), output.constData());
        QCOMPARE(output.count(self_test_line), 1);

        // The first run wrote its files beside the executable.
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("Settings/kelvane.cfg"))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("Settings/battery_profiles.txt"))));

        // Kept in the build folder for a person to look at. The window maps
        // before it paints: wait until the picture holds the white charts.
        const QString shot = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mainwindow_xvfb.png"));
        QFile::remove(shot);
        QImage image;
        QElapsedTimer waited;
        waited.start();
        int white = 0;
        while (waited.elapsed() < 15000) {
            QTest::qWait(300);
            if (x.run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}, 15000) != 0)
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
        QCOMPARE(image.size(), QSize(1280, 800));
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

        bool box_seen = false;
        QElapsedTimer waited;
        waited.start();
        while (app.state() != QProcess::NotRunning && waited.elapsed() < 30000) {
            const QStringList boxes = windows_named(QStringLiteral("^Error$"));
            if (!boxes.isEmpty()) {
                box_seen = true;
                // No window manager gives focus: the pointer does.
                x.run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--window"), boxes.first(), QStringLiteral("10"),
                       QStringLiteral("10"), QStringLiteral("key"), QStringLiteral("Return")},
                      5000);
            }
            app.waitForFinished(300);
        }
        QVERIFY2(app.state() == QProcess::NotRunning, "the process is still running");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        QVERIFY(box_seen);
        const QByteArray output = app.readAllStandardOutput();
        QVERIFY2(output.startsWith(self_test_line), output.constData());
        QCOMPARE(output.count(self_test_line), 1);
        QVERIFY(windows_named(QStringLiteral("^Kelvane Suite")).isEmpty());
        // The damaged file is left for the user to mend.
        QCOMPARE(test_file_content(folder.filePath(QStringLiteral("Settings/") + file)), content);
    }
};

QTEST_MAIN(TestProcess)
#include "tst_process.moc"
