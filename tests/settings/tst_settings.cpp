/*
 * Exercises Settings, the static store behind the settings file, through real files in a fresh
 * temporary folder for each case. init points the settings directory at that folder. cleanup
 * undoes every override, environment variable and injected file-system fault, because Settings
 * keeps them in shared state from one case to the next. The cases cover where the files go
 * (portable or per-user), first-run creation, load and save failures that must each raise exactly
 * one error box naming the path, the lock against a second running copy, value parsing and
 * writing, and the two migrations that rewrite the file on load. ModalAnswerer closes and records
 * every box, so cases count boxes instead of blocking on them.
 */
#include "settings/settings.h"

#include "settings/directorylock.h"

#include "support/fsfaults.h"
#include "support/locktaker.h"
#include "support/modalanswerer.h"
#include "support/readonlypath.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <functional>
#include <memory>

// Every case loads from a settings directory inside its own temporary folder.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and dropped in cleanup, so each case starts with no files at all.
    std::unique_ptr<QTemporaryDir> temp;
    QString directory;
    QString file_path;

    // Writes the file, loads it, and expects no box.
    bool load_file(const QByteArray &content)
    {
        // A false return covers a failed setup as well as a failed load, so a caller needs only to
        // QVERIFY the result.
        if (!QDir().mkpath(directory) || !write_test_file(file_path, content))
            return false;
        ModalAnswerer answerer;
        const bool ok = Settings::load();
        // The box texts are logged before the check so a failing case shows what was said. Any box
        // at all makes the load count as failed.
        if (answerer.seen() != 0)
            qWarning() << "unexpected boxes" << answerer.texts;
        return ok && answerer.seen() == 0;
    }

private slots:
    void init()
    {
        temp = std::make_unique<QTemporaryDir>();
        QVERIFY(temp->isValid());
        directory = temp->filePath("Settings");
        file_path = directory + "/kelvane.cfg";
        // Without this override, the paths follow the executable folder, as portable_paths shows.
        Settings::set_directory_override(directory);
    }

    void cleanup()
    {
        // Every override is cleared before the temporary folder is deleted, so no later case
        // starts with static state pointing into a removed path. The null writable check puts the
        // real check back in place.
        Settings::set_directory_override(QString());
        Settings::set_executable_directory_override(QString());
        Settings::set_writable_check(nullptr);
        qunsetenv("XDG_DATA_HOME");
        clear_file_system_faults();
        temp.reset();
    }

    void paths_follow_the_override()
    {
        QCOMPARE(Settings::settings_directory(), directory);
        QCOMPARE(Settings::settings_file_path(), file_path);
        // A trailing slash is dropped, so both paths come out the same as without it.
        Settings::set_directory_override(directory + "/");
        QCOMPARE(Settings::settings_directory(), directory);
        QCOMPARE(Settings::settings_file_path(), file_path);
    }

    // The test executable lies in the build tree, which is a portable place.
    void portable_paths()
    {
        Settings::set_directory_override(QString());
        const QString exe_dir = QCoreApplication::applicationDirPath();
        QVERIFY(Settings::is_portable());
        QCOMPARE(Settings::portability_mode_text(), QStringLiteral("Portable"));
        // In portable mode the settings go into a Settings folder beside the executable, and the
        // data go into that folder itself.
        QCOMPARE(Settings::settings_directory(), exe_dir + "/Settings");
        QCOMPARE(Settings::data_directory(), exe_dir);
        QCOMPARE(Settings::settings_file_path(), exe_dir + "/Settings/kelvane.cfg");
    }

    void portability_rule_data()
    {
        // The rows pin the rule down: a folder is portable only when it is writable and does not
        // contain "Program Files" in exactly that case, anywhere in the path. So "Program
        // Filesystem" also blocks portability, while "program files", "PROGRAM FILES" and
        // "ProgramFiles" do not. An unwritable folder is never portable.
        QTest::addColumn<QString>("directory");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("portable");
        QTest::newRow("Program Files") << "C:/Program Files/Battery Tester" << true << false;
        QTest::newRow("Program Files (x86)") << "C:/Program Files (x86)/Battery Tester" << true << false;
        QTest::newRow("anywhere") << "D:/tools/my Program Filesystem" << true << false;
        QTest::newRow("lower case") << "C:/program files/Battery Tester" << true << true;
        QTest::newRow("upper case") << "C:/PROGRAM FILES/Battery Tester" << true << true;
        QTest::newRow("ProgramFiles") << "C:/ProgramFiles/Battery Tester" << true << true;
        QTest::newRow("desktop") << "C:/Users/tech/Desktop/Battery Tester" << true << true;
        QTest::newRow("build folder") << "/home/tech/battery-tester/build" << true << true;
        QTest::newRow("installed") << "/usr/local/bin" << false << false;
        QTest::newRow("unwritable desktop") << "C:/Users/tech/Desktop/Battery Tester" << false << false;
        QTest::newRow("unwritable Program Files") << "C:/Program Files/Battery Tester" << false << false;
    }

    void portability_rule()
    {
        QFETCH(QString, directory);
        QFETCH(bool, writable);
        QFETCH(bool, portable);
        QCOMPARE(Settings::is_portable_directory(directory, writable), portable);
    }

    // The executable's folder and whether the user may write into it decide
    // where the files go; as root every folder is writable, so the check is
    // faked. "real" keeps the real check on a temporary (writable) folder.
    void paths_follow_the_executable_folder_data()
    {
        // "real" keeps the real writable check. "yes" and "no" install a fake check that always
        // gives that answer.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("writable");
        QTest::addColumn<bool>("portable");
        QTest::newRow("writable folder") << "build" << "real" << true;
        QTest::newRow("writable, said so") << "build" << "yes" << true;
        QTest::newRow("installed") << "usr/local/bin" << "no" << false;
        QTest::newRow("Program Files") << "Program Files/Battery Tester" << "yes" << false;
    }

    void paths_follow_the_executable_folder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, writable);
        QFETCH(bool, portable);
        Settings::set_directory_override(QString());
        const QString exe_dir = temp->filePath(folder);
        QVERIFY(QDir().mkpath(exe_dir));
        Settings::set_executable_directory_override(exe_dir);
        QStringList checked;
        // The fake check records every path it is asked about, which lets the case prove that the
        // executable folder itself was checked.
        if (writable != "real") {
            Settings::set_writable_check([&checked, writable](const QString &path) {
                checked << path;
                return writable == "yes";
            });
        }
        // XDG_DATA_HOME moves AppDataLocation into the temporary folder on platforms that honour
        // it. The QVERIFY below confirms this before the non-portable rows rely on it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(temp->filePath("user data")));
        const QString per_user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(per_user.startsWith(temp->filePath("user data") + "/"));

        QCOMPARE(Settings::executable_directory(), exe_dir);
        QCOMPARE(Settings::is_portable(), portable);
        if (writable != "real")
            QVERIFY(checked.contains(exe_dir));
        QCOMPARE(Settings::portability_mode_text(), portable ? QStringLiteral("Portable") : QStringLiteral("Non-Portable"));
        // Example: the "installed" row is not portable, so both settings and data go to per_user,
        // and no Settings folder may appear beside the executable.
        const QString settings_dir = portable ? exe_dir + "/Settings" : per_user;
        QCOMPARE(Settings::settings_directory(), settings_dir);
        QCOMPARE(Settings::data_directory(), portable ? exe_dir : per_user);
        QCOMPARE(Settings::settings_file_path(), settings_dir + "/kelvane.cfg");

        // A first start puts the file there, and only there.
        ModalAnswerer answerer;
        QVERIFY(Settings::load());
        QCOMPARE(answerer.seen(), 0);
        // A first-run file holds only the default refresh rate of 3, followed by the blank line
        // that ends each section.
        QCOMPARE(test_file_content(settings_dir + "/kelvane.cfg"), QByteArray("[misc]\nchart_refresh_rate_hz=3\n\n"));
        QCOMPARE(QDir(exe_dir).exists("Settings"), portable);
    }

    void first_run_creates_directory_and_file()
    {
        // Two missing parent levels show that load creates the whole path, not only the last
        // folder.
        directory = temp->filePath("a/b/Settings");
        file_path = directory + "/kelvane.cfg";
        Settings::set_directory_override(directory);
        ModalAnswerer answerer;
        QVERIFY(Settings::load());
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(test_file_content(file_path), QByteArray("[misc]\nchart_refresh_rate_hz=3\n\n"));
        // The store's file must be the one just created at the overridden path.
        QCOMPARE(Settings::store->file->fileName(), file_path);
        QCOMPARE(Settings::chart_refresh_rate_hz(), 3);
    }

    void first_run_defaults()
    {
        // Every default is empty, false or zero, except the refresh rate, which defaults to 3.
        QVERIFY(Settings::load());
        QCOMPARE(Settings::log_directory(), QString());
        QCOMPARE(Settings::pdf_directory(), QString());
        QCOMPARE(Settings::archive_directory(), QString());
        QCOMPARE(Settings::header_image_filename(), QString());
        QCOMPARE(Settings::show_debug_info(), false);
        QCOMPARE(Settings::copy_logs_when_pdf_generated(), false);
        QCOMPARE(Settings::tarvo_qa_station(), false);
        QCOMPARE(Settings::test_station_width_px(), 0);
        QCOMPARE(Settings::chart_refresh_rate_hz(), 3);
    }

    // A dangling link stands where the file would go: the directory is
    // writable, the file cannot be created. The user is told which file.
    void first_run_file_cannot_be_created()
    {
        QVERIFY(QDir().mkpath(directory));
        // The link points into a folder that does not exist. The directory checks pass, but
        // opening the file for writing fails.
        QVERIFY(QFile::link(temp->filePath("missing/target.cfg"), file_path));
        ModalAnswerer answerer;
        QVERIFY(!Settings::load());
        QCOMPARE(answerer.titles, QStringList({"Error"}));
        // The text names the file, not the directory.
        QCOMPARE(answerer.texts, QStringList({QStringLiteral("Unable to write %1.").arg(file_path)}));
    }

    // Each failure shows one box naming the path and leaves the file alone.
    void load_failures_data()
    {
        // setup picks how the folder is broken. names_file says whether %1 is filled with the file
        // path or the directory path.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("names_file");
        const QString no_directory = QStringLiteral("Cannot create settings directory (%1).");
        QTest::newRow("file in the way") << "file in the way" << QByteArray() << no_directory << false;
        QTest::newRow("read-only parent") << "read-only parent" << QByteArray() << no_directory << false;
        QTest::newRow("read-only directory") << "read-only directory" << QByteArray("[misc]\n")
                                             << "Settings directory (%1) is read-only." << false;
        QTest::newRow("read-only file") << "read-only file" << QByteArray("[misc]\nchart_refresh_rate_hz=7\n")
                                        << "Settings file (%1) is read-only." << true;
        // A key before any section header and a ';' comment line both make the file count as
        // unreadable.
        QTest::newRow("key before header") << "" << QByteArray("chart_refresh_rate_hz=3\n[misc]\n")
                                           << "Unable to read %1." << true;
        QTest::newRow("comment line") << "" << QByteArray("[misc]\n; note\n") << "Unable to read %1." << true;
    }

    void load_failures()
    {
        QFETCH(QString, setup);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(bool, names_file);
        std::unique_ptr<ReadOnlyPath> read_only;
        if (setup == "file in the way") {
            // A plain file with the settings directory's name stops mkpath.
            QVERIFY(write_test_file(directory, "not a directory"));
        } else if (setup == "read-only parent") {
            // Making the temporary folder read-only stops the Settings directory from being
            // created inside it.
            read_only = std::make_unique<ReadOnlyPath>(temp->path());
        } else {
            QVERIFY(QDir().mkpath(directory));
            QVERIFY(write_test_file(file_path, content));
            if (setup == "read-only directory")
                read_only = std::make_unique<ReadOnlyPath>(directory);
            else if (setup == "read-only file")
                read_only = std::make_unique<ReadOnlyPath>(file_path);
        }
        // Where read-only permissions are not enforced, as when running as root, the case is
        // skipped rather than failed.
        if (read_only && !read_only->ok())
            QSKIP("cannot make a path read-only here");
        ModalAnswerer answerer;
        QVERIFY(!Settings::load());
        QCOMPARE(answerer.titles, QStringList({"Error"}));
        QCOMPARE(answerer.texts, QStringList({message.arg(names_file ? file_path : directory)}));
        // A read-only file must leave the store with no sections.
        if (setup == "read-only file")
            QVERIFY(Settings::store->section_names().isEmpty());
        // On every failure, a file that existed keeps its bytes.
        if (!content.isEmpty())
            QCOMPARE(test_file_content(file_path), content);
    }

    // A running copy of the application holds the settings directory: a
    // second one is told so and ends, leaving every file there as it was.
    void directory_in_use_by_a_running_copy_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: no settings file yet
        QTest::addColumn<int>("flock_error");      // 0: the file system gives locks
        QTest::newRow("first run") << QByteArray() << 0;
        QTest::newRow("settings file") << QByteArray("[misc]\nchart_refresh_rate_hz=7\n") << 0;
        QTest::newRow("no file-system locks") << QByteArray("[misc]\nchart_refresh_rate_hz=7\n") << ENOLCK;
    }

    void directory_in_use_by_a_running_copy()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, flock_error);
        // With 0, flock works. With ENOLCK, flock fails as on a file system without locks, both
        // here and, through flock_failing, in the helper.
        set_flock_error(flock_error);
        QVERIFY(QDir().mkpath(directory));
        if (!content.isEmpty())
            QVERIFY(write_test_file(file_path, content));
        const QString lock_path = directory + "/kelvane.lock";
        // LockTaker runs a separate helper process that takes the lock on lock_path and reports
        // "taken" once it holds it.
        LockTaker running;
        QVERIFY(running.start(QStringLiteral(BT_LOCK_TAKER), lock_path, FileSystemFaults::flock_failing(flock_error)));
        running.go();
        QCOMPARE(running.line(), QByteArray("taken"));
        // These snapshots let the case prove that the refused load changes neither the lock file
        // nor the directory listing.
        const QByteArray lock_content = test_file_content(lock_path);
        const QStringList files = QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        ModalAnswerer answerer;
        QVERIFY(!Settings::load());
        QCOMPARE(answerer.titles, QStringList({"Error"}));
        // Both paths appear with native separators.
        QCOMPARE(answerer.texts,
                 QStringList({QStringLiteral(
                                  "Another copy of the Kelvane Suite is already running on the settings folder '%1'. "
                                  "If none is running, remove the lock file '%2'.")
                                  .arg(QDir::toNativeSeparators(directory), QDir::toNativeSeparators(lock_path))}));
        QCOMPARE(QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), files);
        QCOMPARE(test_file_content(lock_path), lock_content);
        if (!content.isEmpty())
            QCOMPARE(test_file_content(file_path), content);

        // Once that copy has ended, the next start goes ahead.
        QVERIFY(running.finish());
        QVERIFY(Settings::load());
        QCOMPARE(answerer.seen(), 1);
        QCOMPARE(test_file_content(lock_path), DirectoryLock::contents());
    }

    // A copy that crashed left its lock: the next start takes it over, also
    // where the file system gives no locks. (Every rule of what may be taken
    // over is in the lock's own tests.)
    void lock_of_a_crashed_copy_does_not_stop_the_start_data() { add_lock_rows(); }

    void lock_of_a_crashed_copy_does_not_stop_the_start()
    {
        QFETCH(int, flock_error);
        set_flock_error(flock_error);
        QVERIFY(QDir().mkpath(directory));
        // A process number known to have ended stands for the crashed copy.
        const qint64 gone = ended_process_number();
        QVERIFY(gone > 0);
        QByteArray crashed = DirectoryLock::contents();
        // Only the text before the first newline is replaced by gone's number; the rest of this
        // process's lock contents is kept.
        crashed.replace(0, crashed.indexOf('\n'), QByteArray::number(gone));
        const QString lock_path = directory + "/kelvane.lock";
        QVERIFY(write_test_file(lock_path, crashed));

        ModalAnswerer answerer;
        QVERIFY(Settings::load());
        QCOMPARE(answerer.seen(), 0);
        // Taking the lock over rewrites it with this process's contents, and the load goes on to
        // create the settings file.
        QCOMPARE(test_file_content(lock_path), DirectoryLock::contents());
        QVERIFY(QFileInfo::exists(file_path));
    }

    // A lock file that cannot be made (no room left in the folder) is no
    // sign of another copy: the start goes ahead.
    void lock_file_that_cannot_be_made_does_not_stop_the_start()
    {
        QVERIFY(QDir().mkpath(directory));
        // The fault helper makes creating the lock file fail with ENOSPC.
        fail_creating("/kelvane.lock", ENOSPC);
        ModalAnswerer answerer;
        QVERIFY(Settings::load());
        QCOMPARE(answerer.seen(), 0);
        // No lock file is left behind, yet the settings file is still created.
        QVERIFY(!QFileInfo::exists(directory + "/kelvane.lock"));
        QVERIFY(QFileInfo::exists(file_path));
    }

    void getters_data()
    {
        // The rows show the parsing rules. Only the exact text Yes is true. Integers accept hex
        // (0x10 gives 16), zero and negative numbers, while non-numbers and 2147483648, one past
        // the int maximum, fall back to the default: 3 for the rate, 0 for the width. String
        // values are trimmed, and a key counts only in its own section.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("debug Yes") << QByteArray("[misc]\nshow_debug_info=Yes") << "show_debug_info" << QVariant(true);
        QTest::newRow("debug No") << QByteArray("[misc]\nshow_debug_info=No") << "show_debug_info" << QVariant(false);
        QTest::newRow("debug yes") << QByteArray("[misc]\nshow_debug_info=yes") << "show_debug_info" << QVariant(false);
        QTest::newRow("debug wrong section") << QByteArray("[directories]\nshow_debug_info=Yes") << "show_debug_info"
                                             << QVariant(false);
        QTest::newRow("copy logs") << QByteArray("[misc]\ncopy_logs_when_pdf_generated=Yes")
                                   << "copy_logs_when_pdf_generated" << QVariant(true);
        QTest::newRow("qa station") << QByteArray("[misc]\ntarvo_qa_station=Yes") << "tarvo_qa_station" << QVariant(true);
        QTest::newRow("qa station TRUE") << QByteArray("[misc]\ntarvo_qa_station=TRUE") << "tarvo_qa_station"
                                         << QVariant(false);
        QTest::newRow("rate abc") << QByteArray("[misc]\nchart_refresh_rate_hz=abc") << "chart_refresh_rate_hz" << QVariant(3);
        QTest::newRow("rate 0") << QByteArray("[misc]\nchart_refresh_rate_hz=0") << "chart_refresh_rate_hz" << QVariant(0);
        QTest::newRow("rate -4") << QByteArray("[misc]\nchart_refresh_rate_hz=-4") << "chart_refresh_rate_hz" << QVariant(-4);
        QTest::newRow("rate 0x10") << QByteArray("[misc]\nchart_refresh_rate_hz=0x10") << "chart_refresh_rate_hz"
                                   << QVariant(16);
        QTest::newRow("rate missing") << QByteArray("[misc]\n") << "chart_refresh_rate_hz" << QVariant(3);
        QTest::newRow("rate too big") << QByteArray("[misc]\nchart_refresh_rate_hz=2147483648")
                                      << "chart_refresh_rate_hz" << QVariant(3);
        QTest::newRow("width 640") << QByteArray("[misc]\ntest_station_width_px=640") << "test_station_width_px"
                                   << QVariant(640);
        QTest::newRow("width abc") << QByteArray("[misc]\ntest_station_width_px=abc") << "test_station_width_px"
                                   << QVariant(0);
        QTest::newRow("log directory") << QByteArray("[directories]\nlog_directory = /data/logs ") << "log_directory"
                                       << QVariant("/data/logs");
        QTest::newRow("pdf directory") << QByteArray("[directories]\npdf_directory=/data/pdf") << "pdf_directory"
                                       << QVariant("/data/pdf");
        QTest::newRow("pdf directory in misc") << QByteArray("[misc]\npdf_directory=/data/pdf") << "pdf_directory"
                                               << QVariant("");
        QTest::newRow("header image") << QByteArray("[misc]\nheader_image_filename=/img/head.png")
                                      << "header_image_filename" << QVariant("/img/head.png");
    }

    void getters()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, getter);
        QFETCH(QVariant, value);
        QVERIFY(load_file(content));
        // The map turns the getter name from the data row into a call, so one test body serves
        // every row. An unknown name fails the contains check instead of calling an empty
        // function.
        const QMap<QString, std::function<QVariant()>> getters = {
            {"show_debug_info", [] { return QVariant(Settings::show_debug_info()); }},
            {"copy_logs_when_pdf_generated", [] { return QVariant(Settings::copy_logs_when_pdf_generated()); }},
            {"tarvo_qa_station", [] { return QVariant(Settings::tarvo_qa_station()); }},
            {"chart_refresh_rate_hz", [] { return QVariant(Settings::chart_refresh_rate_hz()); }},
            {"test_station_width_px", [] { return QVariant(Settings::test_station_width_px()); }},
            {"log_directory", [] { return QVariant(Settings::log_directory()); }},
            {"pdf_directory", [] { return QVariant(Settings::pdf_directory()); }},
            {"header_image_filename", [] { return QVariant(Settings::header_image_filename()); }},
        };
        QVERIFY(getters.contains(getter));
        QCOMPARE(getters.value(getter)(), value);
    }

    void setters_reach_the_file_on_save()
    {
        QVERIFY(Settings::load());
        Settings::set_log_directory("/logs");
        Settings::set_pdf_directory("/pdf");
        Settings::set_header_image_filename("/head.jpg");
        Settings::set_show_debug_info(true);
        Settings::set_copy_logs_when_pdf_generated(false);
        Settings::set_chart_refresh_rate_hz(10);
        Settings::set_test_station_width_px(-1);
        // Setters change only the store; the file keeps its first-run content until save.
        QCOMPARE(test_file_content(file_path), QByteArray("[misc]\nchart_refresh_rate_hz=3\n\n"));
        QVERIFY(Settings::save());
        // Saved layout: sections in name order, keys sorted within each section, booleans written
        // as Yes or No, and a blank line after each section.
        QCOMPARE(test_file_content(file_path), QByteArray("[directories]\nlog_directory=/logs\npdf_directory=/pdf\n\n"
                                                     "[misc]\nchart_refresh_rate_hz=10\n"
                                                     "copy_logs_when_pdf_generated=No\n"
                                                     "header_image_filename=/head.jpg\nshow_debug_info=Yes\n"
                                                     "test_station_width_px=-1\n\n"));
        // Reloading the saved bytes must give back every value, the negative width included.
        QVERIFY(load_file(test_file_content(file_path)));
        QCOMPARE(Settings::log_directory(), QStringLiteral("/logs"));
        QCOMPARE(Settings::pdf_directory(), QStringLiteral("/pdf"));
        QCOMPARE(Settings::header_image_filename(), QStringLiteral("/head.jpg"));
        QCOMPARE(Settings::show_debug_info(), true);
        QCOMPARE(Settings::copy_logs_when_pdf_generated(), false);
        QCOMPARE(Settings::chart_refresh_rate_hz(), 10);
        QCOMPARE(Settings::test_station_width_px(), -1);
    }

    void save_to_read_only_file()
    {
        QVERIFY(Settings::load());
        Settings::set_chart_refresh_rate_hz(5);
        // The file is made read-only after the load, so only the save meets the restriction.
        ReadOnlyPath read_only(file_path);
        if (!read_only.ok())
            QSKIP("cannot make a file read-only here");
        ModalAnswerer answerer;
        QVERIFY(!Settings::save());
        QCOMPARE(answerer.texts, QStringList({QStringLiteral("Settings file (%1) is read-only.").arg(file_path)}));
        // The failed save leaves the earlier content, with the rate still at 3 rather than 5.
        QCOMPARE(test_file_content(file_path), QByteArray("[misc]\nchart_refresh_rate_hz=3\n\n"));
    }

    // Whatever stops the write, one box names the file; the store keeps the
    // value, and the next save that can write stores it.
    void save_failure_is_named_data() { add_unwritable_file_rows(); }

    void save_failure_is_named()
    {
        QFETCH(QString, failure);
        QVERIFY(Settings::load());
        Settings::set_log_directory("/chosen/logs");
        QVERIFY(make_file_unwritable(file_path, failure));
        ModalAnswerer answerer;
        QVERIFY(!Settings::save());
        QCOMPARE(answerer.titles, QStringList({"Error"}));
        QCOMPARE(answerer.texts, QStringList({QStringLiteral("Unable to write %1.").arg(file_path)}));
        // The store still holds the value after the failed save.
        QCOMPARE(Settings::log_directory(), QStringLiteral("/chosen/logs"));

        // A folder in its place goes; a missing one counts as removed.
        QVERIFY(QDir(file_path).removeRecursively());
        // For the rows that removed the settings folder, mkpath brings it back. The save then
        // writes the value kept from before, without another box.
        QVERIFY(QDir().mkpath(directory));
        QVERIFY(Settings::save());
        QCOMPARE(answerer.seen(), 1);
        QVERIFY(test_file_content(file_path).contains("log_directory=/chosen/logs\n"));
    }

    // A save asked for while the box of a failed one is still open (the main
    // window's timer ticks on behind it) adds no box of its own.
    void save_while_its_failure_box_is_open_adds_none()
    {
        QVERIFY(Settings::load());
        QVERIFY(make_file_unwritable(file_path, "folder gone"));
        ModalAnswerer answerer;
        int nested = 0;
        bool nested_result = true;
        // box_inspector runs while the error box is shown. The counter lets only the first box
        // start a nested save, so a box from the nested save could not recurse again.
        answerer.box_inspector = [&](QMessageBox *) {
            if (nested++ == 0)
                nested_result = Settings::save();
        };
        QVERIFY(!Settings::save());
        QVERIFY(!nested_result);
        QCOMPARE(answerer.seen(), 1);
        // Once the box is closed, the next failing save is told again.
        QVERIFY(!Settings::save());
        QCOMPARE(answerer.seen(), 2);
    }

    void archive_directory_migrates()
    {
        // archive_directory wins over an existing pdf_directory: its value moves into
        // pdf_directory, the key is dropped, and the file is rewritten in the saved layout.
        QVERIFY(load_file("[directories]\narchive_directory=/old/archive\npdf_directory=/new/pdf\n"
                          "log_directory=/logs\n[misc]\nchart_refresh_rate_hz=2\n"));
        QCOMPARE(Settings::pdf_directory(), QStringLiteral("/old/archive"));
        QCOMPARE(Settings::archive_directory(), QString());
        QCOMPARE(test_file_content(file_path), QByteArray("[directories]\nlog_directory=/logs\npdf_directory=/old/archive\n\n"
                                                     "[misc]\nchart_refresh_rate_hz=2\n\n"));
    }

    void archive_directory_without_pdf_directory_migrates()
    {
        // The spaces around the = are trimmed during the move, and a pdf_directory key is created.
        QVERIFY(load_file("[directories]\narchive_directory = /old\n"));
        QCOMPARE(test_file_content(file_path), QByteArray("[directories]\npdf_directory=/old\n\n"));
    }

    // Without a migration the file is not written, so its layout stays.
    void empty_archive_directory_stays()
    {
        const QByteArray content("[directories]\n  archive_directory =\npdf_directory=/pdf\n[misc]\n");
        QVERIFY(load_file(content));
        QCOMPARE(Settings::pdf_directory(), QStringLiteral("/pdf"));
        // An empty archive_directory is no migration, so the bytes, indentation included, stay as
        // written and the key stays in the store.
        QCOMPARE(test_file_content(file_path), content);
        QVERIFY(Settings::store->sections.value("directories")->values.contains("archive_directory"));
    }

    void telemetry_key_removed_from_misc_only()
    {
        // log_all_telemetry is removed from [misc] even when its value is empty, while the same
        // key under [directories] is kept.
        QVERIFY(load_file("[directories]\nlog_all_telemetry=Yes\n[misc]\nlog_all_telemetry=\nchart_refresh_rate_hz=3\n"));
        QCOMPARE(test_file_content(file_path), QByteArray("[directories]\nlog_all_telemetry=Yes\n\n"
                                                     "[misc]\nchart_refresh_rate_hz=3\n\n"));
    }

    void telemetry_key_elsewhere_stays_unwritten()
    {
        const QByteArray content("[directories]\nlog_all_telemetry=Yes\n");
        QVERIFY(load_file(content));
        // A telemetry key outside [misc] needs no rewrite, so the bytes stay exactly as they were.
        QCOMPARE(test_file_content(file_path), content);
    }

    void migration_that_cannot_be_written_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("archive directory") << QByteArray("[directories]\narchive_directory=/a\n");
        QTest::newRow("telemetry key") << QByteArray("[misc]\nlog_all_telemetry=No\n");
    }

    // The file is writable, its folder is not: the rewrite that would have
    // replaced it fails, and the application is told rather than run on
    // with settings it can never save.
    void migration_that_cannot_be_written()
    {
        QFETCH(QByteArray, content);
        const QString elsewhere = temp->filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(directory));
        const QString target = elsewhere + "/kelvane.cfg";
        QVERIFY(write_test_file(target, content));
        // Reading follows the link, so the migration is found. After the refused rewrite, the
        // target must keep its bytes.
        QVERIFY(QFile::link(target, file_path));
        ReadOnlyPath read_only(elsewhere);
        if (!read_only.ok())
            QSKIP("cannot make the folder read-only here");
        ModalAnswerer answerer;
        QVERIFY(!Settings::load());
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Unable to write %1.").arg(file_path)});
        QCOMPARE(answerer.titles, QStringList{QStringLiteral("Error")});
        QCOMPARE(test_file_content(target), content);
    }

    void both_migrations()
    {
        QVERIFY(load_file("[misc]\nlog_all_telemetry=No\n[directories]\narchive_directory=/a\npdf_directory=/p\n"));
        // Both migrations run in one load. [misc] stays as an empty section, and [directories] is
        // written before it.
        QCOMPARE(test_file_content(file_path), QByteArray("[directories]\npdf_directory=/a\n\n[misc]\n\n"));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
