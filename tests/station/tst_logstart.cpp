/*
 * Tests how a station starts, appends to, numbers, overwrites or refuses its pair of log files: a
 * data log (.csv) and an event log (.txt). Each case runs in one shared temporary folder. Before
 * each case, init() empties that folder, fixes the clock and builds a fresh TestStation named
 * "Pack A" / "SN7", so its plain log names are "Pack A_SN7.csv" and "Pack A_SN7.txt". A
 * ModalAnswerer stands in for the user: choose() sets which option the pre-existing-log dialog
 * gets, and the answerer records every message box's title and text. A case seeds files, calls
 * begin_log(), open_log_files() or the Load Log slot, and then checks the result, the open files,
 * the bytes on disk and the messages shown.
 */
#include "settings/clock.h"
#include "station/preexistinglogfiledialog.h"
#include "station/testcycle.h"
#include "station/teststation.h"

#include "support/fsfaults.h"
#include "support/modalanswerer.h"
#include "support/stationenvironment.h"
#include "support/processstate.h"
#include "support/readonlypath.h"
#include "support/stationdriver.h"
#include "support/testfiles.h"
#include "support/waitbound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <memory>

namespace {

// The exact header begin_log writes into a fresh data log for profile "Pack A" and serial "SN7",
// with two blanks after "Battery Name:". Cases compare whole files against it, so any change to
// the header the station writes must be made here too.
const QByteArray new_header = "Kelvane Log\nBattery Name:  Pack A\nSerial Number: SN7\n";

// One finished cycle as the writers leave it.
const QByteArray old_log = "Kelvane Log\n"
                           "Battery Name:  Pack A\n"
                           "Serial Number: SN7\n"
                           "Charge Number:               1\n"
                           "Timestamp:                   2020-04-16 13:05:09\n"
                           "Max Charge Time (h):         2\n"
                           "Detect Full Charge:          No\n"
                           "Low Voltage Cutoff (V):      20.5\n"
                           "Prompt to Discharge:         No\n"
                           "Final Charge (V):            24\n"
                           "Measure Internal Resistance: No\n"
                           "Software Version:            58751da, Apr 16 2020\n"
                           "Time (s),Voltage (V)\n"
                           "0.0,24.00\n"
                           "Discharge Number:            1\n"
                           "Timestamp:                   2020-04-16 15:05:09\n"
                           "Max Charge Time (h):         2\n"
                           "Detect Full Charge:          No\n"
                           "Low Voltage Cutoff (V):      20.5\n"
                           "Prompt to Discharge:         No\n"
                           "Final Charge (V):            24\n"
                           "Measure Internal Resistance: No\n"
                           "Time (s),Amp-Hours (Ah),Voltage (V),Current (A),IR (mOhms)\n"
                           "30.0,0.008,24.50,1.00\n"
                           "60.0,0.017,24.40,1.00\n";

// One event line in the form log_event writes: a timestamp, a blank, then the text. Cases append
// to it to check that new events follow the old whole lines.
const QByteArray old_events = "2020-04-16 13:05:09 Switching to phase Charging because User clicked 'Start'.\n";

} // namespace

// Every private slot is a Qt Test case, and init() and cleanup() run around each one. A slot whose
// name ends in _data supplies rows to the slot of the same name without it.
class TestLogStart : public QObject
{
    Q_OBJECT

private:
    StationEnvironment environment;  // settings and tooltips that building a station reads
    // One folder serves every case. init() empties it instead of making a new one, so its paths
    // stay the same from case to case.
    QTemporaryDir dir;
    // Owned here and rebuilt in init(). cleanup() destroys it before the answerer.
    std::unique_ptr<TestStation> station;
    // Handles modal dialogs through dialog_handler and records message boxes in texts and titles.
    // seen() stays 0 while the handler has answered a dialog, as
    // append_cuts_off_a_last_line_cut_short shows.
    std::unique_ptr<ModalAnswerer> answerer;

    // Absolute path of name inside the temporary folder.
    QString file(const QString &name) const { return dir.filePath(name); }
    // The plain data-log name: profile, underscore, serial, then ".csv".
    QString csv() const { return file(QStringLiteral("Pack A_SN7.csv")); }
    QString txt() const { return file(QStringLiteral("Pack A_SN7.txt")); }

    // Counts calls of the handler installed by choose(), so a case can tell whether the
    // pre-existing-log dialog appeared at all. Reset to 0 in init().
    int dialogs_shown = 0;

    // Installs a handler that picks letter in whatever dialog appears. A later call replaces the
    // handler, so the last choose() before begin_log() wins.
    void choose(char letter)
    {
        // Captures this and copies letter, so the handler counts into this object's dialogs_shown.
        answerer->dialog_handler = [this, letter](QWidget *modal) {
            ++dialogs_shown;
            // When choose_log_option cannot pick letter in this modal, the dialog is rejected
            // instead, which acts as Cancel.
            if (!choose_log_option(modal, letter))
                qobject_cast<QDialog *>(modal)->reject();
        };
    }

    QStringList files_in_directory() const
    {
        // Files and folders alike, sorted by name and without "." and "..". Cases compare this
        // list before and after a refusal to prove nothing was created, renamed or removed.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Checks that both logs are open under exactly the given paths. A failed QVERIFY or QCOMPARE
    // here returns only from this helper, not from the calling case.
    void expect_open_logs(const QString &data, const QString &events)
    {
        QVERIFY(station->data_log && station->data_log->isOpen());
        QVERIFY(station->event_log && station->event_log->isOpen());
        QCOMPARE(station->data_log->fileName(), data);
        QCOMPARE(station->event_log->fileName(), events);
        // The station stays in ConfigureTest: opening the logs does not start a test.
        QCOMPARE(station->phase(), int(TestStation::ConfigureTest));
    }

private slots:
    // Runs before every case.
    void init()
    {
        QVERIFY(environment.ok());
        QVERIFY(dir.isValid());
        // File removal is tried first, so a symbolic link such as "link" is removed as a link.
        // removeRecursively is reached only for real folders such as "inner".
        for (const QString &name : files_in_directory())
            QVERIFY(QFile::remove(file(name)) || QDir(file(name)).removeRecursively());
        // Pins the clock, so every event line a case writes carries the timestamp "2026-03-01
        // 12:00:00" that the expected strings spell out.
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
        station = std::make_unique<TestStation>(nullptr, nullptr);
        station->log_directory = dir.path();
        station->profile_name = QStringLiteral("Pack A");
        station->serial_number = QStringLiteral("SN7");
        answerer = std::make_unique<ModalAnswerer>();
        // A dialog left from the previous case must not count here.
        dialogs_shown = 0;
        // A dialog no case expects is cancelled, and shows in the counts.
        choose(PreexistingLogFileDialog::Cancel);
    }

    // Runs after every case, failed or skipped too. It clears the injected file-system errors,
    // such as those from set_flock_error, so they cannot reach the next case, and it restores the
    // real clock last.
    void cleanup()
    {
        clear_file_system_faults();
        station.reset();
        answerer.reset();
        Clock::reset();
    }

    // With an empty folder, no dialog appears and both logs are created. The data log holds only
    // the header and the event log starts empty.
    void new_log_under_the_plain_names()
    {
        QVERIFY(station->begin_log());
        QCOMPARE(answerer->seen(), 0);
        QCOMPARE(dialogs_shown, 0);
        expect_open_logs(csv(), txt());
        QCOMPARE(test_file_content(csv()), new_header);
        QCOMPARE(test_file_content(txt()), QByteArray());
        QVERIFY(station->data_log->isReadable() && station->data_log->isWritable());
    }

    // An event log alone does not raise the dialog. The data log is made new, while the old event
    // lines are kept and new events go after them.
    void old_event_log_alone_is_appended_to()
    {
        QVERIFY(write_test_file(txt(), old_events));
        QVERIFY(station->begin_log());
        QCOMPARE(answerer->seen(), 0);
        QCOMPARE(dialogs_shown, 0);
        expect_open_logs(csv(), txt());
        QCOMPARE(test_file_content(csv()), new_header);
        station->log_event(QStringLiteral("next"));
        QCOMPARE(test_file_content(txt()), old_events + "2026-03-01 12:00:00 next\n");
    }

    // Suffix takes number n only when neither "(n).csv" nor "(n).txt" exists. Here (2) is taken by
    // its event log alone, so (3) is used for both files. Every old file stays as it was, and no
    // "(2).csv" is made.
    void suffix_takes_the_first_number_free_in_both_kinds()
    {
        QVERIFY(write_test_file(csv(), old_log));
        QVERIFY(write_test_file(txt(), old_events));
        // An event log of an earlier run holds number 2 alone.
        QVERIFY(write_test_file(file(QStringLiteral("Pack A_SN7 (2).txt")), old_events));
        choose(PreexistingLogFileDialog::Suffix);
        QVERIFY(station->begin_log());
        QCOMPARE(dialogs_shown, 1);
        expect_open_logs(file(QStringLiteral("Pack A_SN7 (3).csv")), file(QStringLiteral("Pack A_SN7 (3).txt")));
        QCOMPARE(test_file_content(file(QStringLiteral("Pack A_SN7 (3).csv"))), new_header);
        QCOMPARE(test_file_content(csv()), old_log);
        QCOMPARE(test_file_content(txt()), old_events);
        QCOMPARE(test_file_content(file(QStringLiteral("Pack A_SN7 (2).txt"))), old_events);
        QVERIFY(!QFile::exists(file(QStringLiteral("Pack A_SN7 (2).csv"))));
    }

    // Worked example: (2) is taken by a data log and (3) by an event log, so the first number free
    // in both kinds is 4.
    void suffix_counts_on_past_taken_numbers()
    {
        QVERIFY(write_test_file(csv(), old_log));
        QVERIFY(write_test_file(file(QStringLiteral("Pack A_SN7 (2).csv")), old_log));
        QVERIFY(write_test_file(file(QStringLiteral("Pack A_SN7 (3).txt")), old_events));
        choose(PreexistingLogFileDialog::Suffix);
        QVERIFY(station->begin_log());
        expect_open_logs(file(QStringLiteral("Pack A_SN7 (4).csv")), file(QStringLiteral("Pack A_SN7 (4).txt")));
    }

    // Overwrite empties both logs: the data log gets a new header, the event log starts empty, and
    // no cycle from the old file is loaded.
    void overwrite_starts_a_new_log_with_its_header()
    {
        QVERIFY(write_test_file(csv(), old_log));
        QVERIFY(write_test_file(txt(), old_events));
        choose(PreexistingLogFileDialog::Overwrite);
        QVERIFY(station->begin_log());
        expect_open_logs(csv(), txt());
        QCOMPARE(test_file_content(csv()), new_header);
        QCOMPARE(test_file_content(txt()), QByteArray());
        QVERIFY(station->cycles.isEmpty());
    }

    // Here the old logs cannot be deleted and made anew, so Overwrite must empty them in place.
    // The case checks that nothing of the old contents is left.
    void overwrite_of_an_undeletable_log_leaves_no_old_line()
    {
        QVERIFY(write_test_file(csv(), old_log));
        QVERIFY(write_test_file(txt(), old_events));
        // The folder refuses deletions; the files themselves stay writable.
        ReadOnlyPath lock(dir.path());
        if (!lock.ok())
            QSKIP("cannot make the folder read-only here");
        choose(PreexistingLogFileDialog::Overwrite);
        QVERIFY(station->begin_log());
        QVERIFY(QFile::exists(txt()));
        QCOMPARE(test_file_content(csv()), new_header);
        // The old test's events are gone too: only the new test's follow.
        QCOMPARE(test_file_content(txt()), QByteArray());
        station->log_event(QStringLiteral("next"));
        QCOMPARE(test_file_content(txt()), QByteArray("2026-03-01 12:00:00 next\n"));
        // The logs are closed here, while lock is still alive, before its destructor runs at the
        // end of scope.
        station->close_log_files();
    }

    // A log that can be neither deleted nor emptied (here a device behind a
    // link in a folder that refuses deletions) is not written to.
    void overwrite_of_a_log_that_cannot_be_emptied_is_refused_data()
    {
        // true: the data log is the link that cannot be emptied and the event log is an ordinary
        // file. false: the other way round.
        QTest::addColumn<bool>("data_log_stuck");
        QTest::newRow("data log") << true;
        QTest::newRow("event log") << false;
    }

    void overwrite_of_a_log_that_cannot_be_emptied_is_refused()
    {
        QFETCH(bool, data_log_stuck);
        if (data_log_stuck) {
            // QFile::link makes a symbolic link, and every write to /dev/full fails. The read-only
            // folder then keeps the link from being removed.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), csv()));
            QVERIFY(write_test_file(txt(), old_events));
        } else {
            QVERIFY(write_test_file(csv(), old_log));
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), txt()));
        }
        ReadOnlyPath lock(dir.path());
        if (!lock.ok())
            QSKIP("cannot make the folder read-only here");
        choose(PreexistingLogFileDialog::Overwrite);
        // A refused start leaves no log open and the phase unchanged.
        QVERIFY(!station->begin_log());
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        QCOMPARE(station->phase(), int(TestStation::ConfigureTest));
        // When the data log is the stuck one, the old event lines are still there, so the event
        // log was not emptied before the refusal.
        if (data_log_stuck)
            QCOMPARE(test_file_content(txt()), old_events);
    }

    // Append loads the old data log into the station and goes on writing at its end.
    void append_continues_after_the_last_line()
    {
        QVERIFY(write_test_file(csv(), old_log));
        QVERIFY(write_test_file(txt(), old_events));
        // Values that loading must replace with those of the file's last header.
        station->low_voltage_cutoff = 1.5;
        station->max_charge_time_s = 60;
        choose(PreexistingLogFileDialog::Append);
        QVERIFY(station->begin_log());
        expect_open_logs(csv(), txt());
        QCOMPARE(test_file_content(csv()), old_log);
        // The station holds what the file holds.
        QCOMPARE(station->cycles.size(), 1);
        QCOMPARE(station->current_cycle, station->cycles.at(0));
        QCOMPARE(station->cycles.at(0)->voltage_series.points.size(), 2);
        QCOMPARE(station->low_voltage_cutoff, 20.5);
        // The file says "Max Charge Time (h): 2", which loads as 2 × 3600 = 7200 seconds,
        // replacing the station's 60.
        QCOMPARE(station->max_charge_time_s, 7200);
        QCOMPARE(station->measure_internal_resistance, false);
        // The write position sits at the end, so the next line follows the old ones.
        QCOMPARE(station->data_log->pos(), station->data_log->size());

        // A time origin is set before write_charge_header. The next charge is numbered 2,
        // following the file's last numbered cycle, 1. Only the start of the file is compared,
        // because the rest of the header depends on the station's values.
        station->time_origin = Clock::now();
        station->write_charge_header();
        station->log_event(QStringLiteral("next"));
        const QByteArray after = test_file_content(csv());
        QVERIFY(after.startsWith(old_log + "Charge Number:               2\n"));
        QCOMPARE(test_file_content(txt()), old_events + "2026-03-01 12:00:00 next\n");
    }

    // The power failed while a line was written: Append cuts each log back
    // to its last whole line before the test goes on, and notes the cut.
    void append_cuts_off_a_last_line_cut_short_data()
    {
        // Bytes written after the whole old data log.
        QTest::addColumn<QByteArray>("data_tail");    // after old_log
        // Bytes written after the whole old event line.
        QTest::addColumn<QByteArray>("events_tail");  // after old_events
        // Event notes expected after the old events, in the order they are logged.
        QTest::addColumn<QStringList>("notes");
        const QString data_note = QStringLiteral("incomplete last line dropped from the data log");
        const QString events_note = QStringLiteral("incomplete last line dropped from the event log");
        // In every row the data log must end up exactly as old_log. A tail of NUL bytes alone, or
        // a bare empty line, is dropped without a note. A tail holding part of a line is dropped
        // with a note.
        QTest::newRow("whole logs") << QByteArray() << QByteArray() << QStringList();
        QTest::newRow("data line cut") << QByteArray("90.0,0.025,24.3") << QByteArray() << QStringList{data_note};
        QTest::newRow("data line cut, NUL bytes")
            << QByteArray("90.0,0.02") + QByteArray(4096, '\0') << QByteArray() << QStringList{data_note};
        QTest::newRow("NUL bytes only") << QByteArray(700, '\0') << QByteArray() << QStringList();
        QTest::newRow("empty line") << QByteArray("\n") << QByteArray() << QStringList();
        QTest::newRow("event line cut") << QByteArray() << QByteArray("2020-04-16 15:05:09 Swi")
                                        << QStringList{events_note};
        // With both logs cut, the event-log note comes before the data-log note, so the event log
        // is cut first.
        QTest::newRow("both cut") << QByteArray("9") << QByteArray("2") << QStringList{events_note, data_note};
    }

    void append_cuts_off_a_last_line_cut_short()
    {
        QFETCH(QByteArray, data_tail);
        QFETCH(QByteArray, events_tail);
        QFETCH(QStringList, notes);
        QVERIFY(write_test_file(csv(), old_log + data_tail));
        QVERIFY(write_test_file(txt(), old_events + events_tail));
        choose(PreexistingLogFileDialog::Append);
        // The dialog appears once. The cut shows no message box, and the two old points stay two,
        // so no cut line is read as a point.
        QVERIFY(station->begin_log());
        QCOMPARE(answerer->seen(), 0);
        QCOMPARE(dialogs_shown, 1);
        QCOMPARE(station->cycles.at(0)->voltage_series.points.size(), 2);
        QByteArray noted;
        for (const QString &note : notes)
            noted += "2026-03-01 12:00:00 " + note.toUtf8() + '\n';
        QCOMPARE(test_file_content(csv()), old_log);
        QCOMPARE(test_file_content(txt()), old_events + noted);
        station->time_origin = Clock::now();
        station->write_charge_header();
        // After the cut, the next header follows straight after the old whole lines.
        QVERIFY(test_file_content(csv()).startsWith(old_log + "Charge Number:               2\n"));
    }

    // A new data log beside an old event log alone: the events are appended
    // after the event log's last whole line.
    void new_log_cuts_off_an_event_line_cut_short()
    {
        // Even without a dialog, a cut-short last event line is dropped and noted before the new
        // events.
        QVERIFY(write_test_file(txt(), old_events + "2020-04-16 15:0"));
        QVERIFY(station->begin_log());
        QCOMPARE(answerer->seen(), 0);
        QCOMPARE(test_file_content(csv()), new_header);
        QCOMPARE(test_file_content(txt()),
                 old_events + "2026-03-01 12:00:00 incomplete last line dropped from the event log\n");
    }

    void append_to_a_log_that_does_not_read()
    {
        // One line that is not part of the log format makes the whole file unreadable for Append.
        const QByteArray broken = old_log + "not a line of a log\n";
        QVERIFY(write_test_file(csv(), broken));
        choose(PreexistingLogFileDialog::Append);
        QVERIFY(!station->begin_log());
        QCOMPARE(answerer->texts, QStringList{QStringLiteral("Unable to read log file.")});
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        QVERIFY(station->cycles.isEmpty());
        // The refusal leaves the file unchanged, byte for byte.
        QCOMPARE(test_file_content(csv()), broken);
    }

    // A log another station has open is neither appended to nor deleted:
    // the refusal names the file and comes before any file is touched. The
    // files opened without the look first are refused too, naming the
    // station as their holder.
    void logs_open_in_another_station_are_refused_data()
    {
        QTest::addColumn<QString>("other_data");
        QTest::addColumn<QString>("other_events");
        QTest::addColumn<char>("letter");  // 'F': the files opened without the look first
        QTest::addColumn<QString>("refused");  // empty: the start goes ahead
        QTest::addColumn<int>("flock_error");  // 0: the file system gives locks
        // One row of the table, holding every column except flock_error, which the loop below
        // adds.
        struct Row
        {
            const char *name;
            const char *other_data;
            const char *other_events;
            char letter;
            const char *refused;
        };
        // Only the "suffix is free" row expects a start. It gets the numbered names "(2)", which
        // the other station does not hold.
        const Row rows[] = {
            {"append", "Pack A_SN7.csv", "Pack A_SN7.txt", PreexistingLogFileDialog::Append, "Pack A_SN7.csv"},
            {"overwrite", "Pack A_SN7.csv", "Pack A_SN7.txt", PreexistingLogFileDialog::Overwrite, "Pack A_SN7.csv"},
            {"another spelling", "./Pack A_SN7.csv", "Pack A_SN7.txt", PreexistingLogFileDialog::Overwrite,
             "Pack A_SN7.csv"},
            {"event log alone", "Other.csv", "Pack A_SN7.txt", PreexistingLogFileDialog::Overwrite, "Pack A_SN7.txt"},
            {"suffix is free", "Pack A_SN7.csv", "Pack A_SN7.txt", PreexistingLogFileDialog::Suffix, ""},
            // "link" is a symbolic link to the folder: the other station's
            // name, or this station's log folder, spells the same file
            // another way.
            {"linked folder, append", "link/Pack A_SN7.csv", "link/Pack A_SN7.txt", PreexistingLogFileDialog::Append,
             "Pack A_SN7.csv"},
            {"linked folder, overwrite", "link/Pack A_SN7.csv", "link/Pack A_SN7.txt",
             PreexistingLogFileDialog::Overwrite, "Pack A_SN7.csv"},
            {"own folder linked, append", "Pack A_SN7.csv", "Pack A_SN7.txt", PreexistingLogFileDialog::Append,
             "link/Pack A_SN7.csv"},
            {"own folder linked, overwrite", "Pack A_SN7.csv", "Pack A_SN7.txt", PreexistingLogFileDialog::Overwrite,
             "link/Pack A_SN7.csv"},
            {"open", "Pack A_SN7.csv", "Pack A_SN7.txt", 'F', "Pack A_SN7.csv"},
            {"open, event log alone", "Other.csv", "Pack A_SN7.txt", 'F', "Pack A_SN7.txt"},
            {"open, own folder linked", "Pack A_SN7.csv", "Pack A_SN7.txt", 'F', "link/Pack A_SN7.csv"},
            {"open, event log alone, own folder linked", "Other.csv", "Pack A_SN7.txt", 'F', "link/Pack A_SN7.txt"},
        };
        // Where the file system gives no locks, the names alone must tell.
        for (const int flock_error : {0, ENOLCK}) {
            for (const Row &row : rows) {
                // The suffix keeps the tag of each row distinct between the two passes.
                const QByteArray name = QByteArray(row.name) + (flock_error ? ", no file-system locks" : "");
                QTest::newRow(name.constData()) << row.other_data << row.other_events << row.letter << row.refused
                                                << flock_error;
            }
        }
    }

    void logs_open_in_another_station_are_refused()
    {
        QFETCH(QString, other_data);
        QFETCH(QString, other_events);
        QFETCH(char, letter);
        QFETCH(QString, refused);
        QFETCH(int, flock_error);
        // Set before either station opens a file, so in the ENOLCK rows the other station also
        // opens its logs without file-system locks.
        set_flock_error(flock_error);
        QVERIFY(write_test_file(csv(), old_log));
        QVERIFY(write_test_file(txt(), old_events));
        // "link" is a symbolic link to the folder itself. Rows whose refused path starts with
        // "link/" make this station's log folder go through it, so its names differ from the other
        // station's while naming the same files.
        QVERIFY(QFile::link(dir.path(), file(QStringLiteral("link"))));
        if (refused.startsWith(QLatin1String("link/")))
            station->log_directory = file(QStringLiteral("link"));
        // The other station opens its logs directly, under the spelling given in the row, and
        // keeps them open for the rest of the case.
        TestStation other(nullptr, nullptr);
        other.data_log = new QFile(file(other_data));
        other.event_log = new QFile(file(other_events));
        QVERIFY(other.open_log_files());
        const QStringList before = files_in_directory();
        bool started = false;
        // 'F' skips begin_log and its check, so open_log_files alone must detect that the files
        // are already held.
        if (letter == 'F') {
            const QDir folder(station->log_directory);
            station->data_log = new QFile(folder.filePath(QStringLiteral("Pack A_SN7.csv")));
            station->event_log = new QFile(folder.filePath(QStringLiteral("Pack A_SN7.txt")));
            started = station->open_log_files();
        } else {
            choose(letter);
            started = station->begin_log();
        }
        // The start succeeds exactly when the row names no refused file.
        QCOMPARE(started, refused.isEmpty());
        QVERIFY(other.data_log && other.data_log->isOpen());
        QCOMPARE(test_file_content(csv()), old_log);
        QCOMPARE(test_file_content(txt()), old_events);
        if (started) {
            expect_open_logs(file(QStringLiteral("Pack A_SN7 (2).csv")), file(QStringLiteral("Pack A_SN7 (2).txt")));
            return;
        }
        // The message shows the path under this station's own spelling, with native separators. In
        // "own folder linked" rows that is the "link/" path.
        QCOMPARE(answerer->texts, QStringList{QStringLiteral("The log file '%1' is currently in use by another station.")
                                                  .arg(QDir::toNativeSeparators(file(refused)))});
        QCOMPARE(answerer->titles, QStringList{QStringLiteral("Error")});
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        // The refusal comes before any file is touched: the folder lists the same entries as
        // before.
        QCOMPARE(files_in_directory(), before);
        // The other station writes on into the files on disk.
        const QByteArray other_data_before = test_file_content(other.data_log->fileName());
        // The other station seeks to the end, so its new line lands after what the file already
        // holds.
        QVERIFY(other.data_log->seek(other.data_log->size()));
        // Time 1.0 and 24.0 volts are written as "1.0,24.00": one decimal for the time, two for
        // the voltage.
        other.write_charge_data_line(1.0, 24.0);
        other.log_event(QStringLiteral("next"));
        QCOMPARE(test_file_content(file(other_data)), other_data_before + "1.0,24.00\n");
        // Only when the other station's data log is Pack A_SN7.csv, under any spelling, does its
        // line show in the plain data log. Otherwise that file was already checked unchanged.
        if (QFileInfo(other_data).fileName() == QLatin1String("Pack A_SN7.csv"))
            QCOMPARE(test_file_content(csv()), old_log + "1.0,24.00\n");
        // Every row's other event log names Pack A_SN7.txt, directly or through the link.
        QCOMPARE(test_file_content(txt()), old_events + "2026-03-01 12:00:00 next\n");
    }

    // A test of another copy of the program holds its logs locked: they are
    // neither appended to, overwritten nor loaded here, under any spelling,
    // and its test writes on into them.
    void logs_held_by_another_process_are_refused_data()
    {
        QTest::addColumn<char>("letter");  // 'L': Load Log; 'F': the files opened without the look first
        QTest::addColumn<QString>("folder");
        // folder: "" uses the temporary folder as it is, and "link" reaches it through the
        // symbolic link.
        QTest::newRow("append") << char(PreexistingLogFileDialog::Append) << "";
        QTest::newRow("overwrite") << char(PreexistingLogFileDialog::Overwrite) << "";
        QTest::newRow("linked folder, overwrite") << char(PreexistingLogFileDialog::Overwrite) << "link";
        QTest::newRow("load log") << 'L' << "";
        QTest::newRow("linked folder, load log") << 'L' << "link";
        // Taken by the other in the moment between the look and the open.
        QTest::newRow("open") << 'F' << "";
    }

    void logs_held_by_another_process_are_refused()
    {
        QFETCH(char, letter);
        QFETCH(QString, folder);
        QVERIFY(QFile::link(dir.path(), file(QStringLiteral("link"))));
        // The helper program at BT_LOG_HOLDER is given the folder, profile and serial. It prints
        // "started" once it holds the plain logs, having written a fresh header into the data log.
        QProcess holder;
        holder.start(QStringLiteral(BT_LOG_HOLDER), {dir.path(), QStringLiteral("Pack A"), QStringLiteral("SN7")});
        QVERIFY2(holder.waitForStarted(wait_bound_ms), qPrintable(holder.errorString()));
        const auto holder_says = [&holder](const QByteArray &line) { return next_line(holder) == line + '\n'; };
        QVERIFY(holder_says("started"));
        const QByteArray header = test_file_content(csv());
        QCOMPARE(header, new_header);

        // With folder "link", this station spells the held files through the symbolic link.
        station->log_directory = folder.isEmpty() ? dir.path() : file(folder);
        const QString name = QDir(station->log_directory).filePath(QStringLiteral("Pack A_SN7.csv"));
        if (letter == 'L') {
            // The name once, then the user gives up.
            answerer->dialog_handler = [name, shown = 0](QWidget *modal) mutable {
                if (shown++ > 0 || !choose_file(modal, name))
                    qobject_cast<QDialog *>(modal)->reject();
            };
            // Calls the Load Log slot by name through the meta-object system, as the button would.
            QVERIFY(QMetaObject::invokeMethod(station.get(), "on_pbLoadLog_clicked"));
            QCOMPARE(answerer->texts, QStringList{QStringLiteral("That log file is currently in use.")});
        } else {
            if (letter == 'F') {
                station->data_log = new QFile(name);
                station->event_log = new QFile(QDir(station->log_directory).filePath(QStringLiteral("Pack A_SN7.txt")));
                // A direct open of held files fails too.
                QVERIFY(!station->open_log_files());
            } else {
                choose(letter);
                QVERIFY(!station->begin_log());
                QCOMPARE(dialogs_shown, 1);
            }
            QCOMPARE(answerer->texts,
                     QStringList{QStringLiteral("The log file '%1' is currently in use by another program.")
                                     .arg(QDir::toNativeSeparators(name))});
        }
        // A failed load or start leaves no log open and the held files as the helper left them.
        // The event log is still empty.
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        QCOMPARE(test_file_content(csv()), header);
        QCOMPARE(test_file_content(txt()), QByteArray());

        // A newline on the helper's input makes it write one data line and one event, then answer
        // "written".
        holder.write("\n");
        QVERIFY(holder_says("written"));
        QCOMPARE(test_file_content(csv()), header + "1.0,24.00\n");
        // Only the end of the event line is compared, because the helper's timestamp comes from
        // its own clock, not the pinned one.
        QVERIFY(test_file_content(txt()).endsWith(" still running\n"));
        // Closing the helper's input lets it end. Its exit code 0 is then checked.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(wait_bound_ms));
        QCOMPARE(holder.exitCode(), 0);

        // Once that copy has ended, the log is free. (A failed open unloaded
        // the station's names.)
        answerer->texts.clear();
        // The names are set again because the failed open cleared them. With the helper gone,
        // Overwrite must succeed and show no message.
        choose(PreexistingLogFileDialog::Overwrite);
        station->log_directory = dir.path();
        station->profile_name = QStringLiteral("Pack A");
        station->serial_number = QStringLiteral("SN7");
        QVERIFY(station->begin_log());
        QCOMPARE(answerer->texts, QStringList());
        expect_open_logs(csv(), txt());
        QCOMPARE(test_file_content(csv()), new_header);
    }

    // A file system that gives no locks (some network shares) refuses no
    // log: the test starts and its lines go in.
    void logs_are_written_where_the_file_system_gives_no_locks_data() { add_no_lock_rows(); }

    void logs_are_written_where_the_file_system_gives_no_locks()
    {
        QFETCH(int, flock_error);
        // With the injected lock error, the start, the data line and the event still go through,
        // and no message box is shown.
        set_flock_error(flock_error);
        QVERIFY(station->begin_log());
        expect_open_logs(csv(), txt());
        station->write_charge_data_line(1.0, 24.0);
        station->log_event(QStringLiteral("next"));
        QCOMPARE(answerer->texts, QStringList());
        QCOMPARE(test_file_content(csv()), new_header + "1.0,24.00\n");
        QCOMPARE(test_file_content(txt()), QByteArray("2026-03-01 12:00:00 next\n"));
    }

    // User text is never substituted again: a name that holds "%1", "%2" or
    // "%3" gives its own numbered files, and Load Log finds the event log
    // beside such a file.
    void names_holding_percent_signs_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("serial");
        // Each row puts placeholder text into the names that a second substitution would replace.
        QTest::newRow("SN%2") << "Pack" << "SN%2";
        QTest::newRow("SN%1") << "Pack" << "SN%1";
        QTest::newRow("LOT%3") << "Pack" << "LOT%3";
        QTest::newRow("all three") << "P%1 %3" << "%2%1";
    }

    void names_holding_percent_signs()
    {
        QFETCH(QString, profile);
        QFETCH(QString, serial);
        station->profile_name = profile;
        station->serial_number = serial;
        // The expected base is built by plain concatenation, so "%1", "%2" and "%3" stay as they
        // are in the file names.
        const QString base = file(profile + QLatin1Char('_') + serial);
        QVERIFY(write_test_file(base + QStringLiteral(".csv"), old_log));
        QVERIFY(write_test_file(base + QStringLiteral(".txt"), old_events));
        choose(PreexistingLogFileDialog::Suffix);
        QVERIFY(station->begin_log());
        // Suffix is chosen over the old pair, so the new logs get the number (2).
        const QString data = base + QStringLiteral(" (2).csv");
        const QString events = base + QStringLiteral(" (2).txt");
        expect_open_logs(data, events);
        QCOMPARE(test_file_content(data),
                 QByteArray("Kelvane Log\nBattery Name:  ") + profile.toUtf8() + "\nSerial Number: " + serial.toUtf8()
                     + "\n");
        // Switching to Charging logs the phase change and writes the first charge header.
        // unload_test_data then puts the station's test data away.
        station->switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
        station->unload_test_data();
        // The numbered event log started empty, so its first line is this phase change.
        QCOMPARE(test_file_lines(events).value(0),
                 QStringLiteral("2026-03-01 12:00:00 Switching to phase Charging because User clicked 'Start'."));
        QVERIFY(test_file_content(data).contains("Charge Number:               1\n"));
        // Two old files and two new ones, with no other name derived from the placeholders.
        QCOMPARE(files_in_directory().size(), 4);

        answerer->dialog_handler = [data](QWidget *modal) {
            if (!choose_file(modal, data))
                qobject_cast<QDialog *>(modal)->reject();
        };
        // The names are cleared so that Load Log must read them back from the file's header.
        station->profile_name.clear();
        station->serial_number.clear();
        QVERIFY(QMetaObject::invokeMethod(station.get(), "on_pbLoadLog_clicked"));
        QCOMPARE(answerer->texts, QStringList());
        expect_open_logs(data, events);
        QCOMPARE(station->profile_name, profile);
        QCOMPARE(station->serial_number, serial);
        // Loading creates no file; it finds the numbered event log beside the chosen data log.
        QCOMPARE(files_in_directory().size(), 4);
    }

    // Appending to an older-format log would make it unreadable: Append is
    // refused and leaves the file as it was; a numbered new log is free.
    void older_format_log_is_never_appended_to_data()
    {
        QTest::addColumn<char>("letter");
        QTest::newRow("append") << char(PreexistingLogFileDialog::Append);
        QTest::newRow("suffix") << char(PreexistingLogFileDialog::Suffix);
    }

    void older_format_log_is_never_appended_to()
    {
        QFETCH(char, letter);
        // The older format: tab-separated, with headers that differ from the current writer's.
        const QByteArray legacy = "Test Parameters:\n"
                                  "Charge Time (s):\t3600\tLV Cutoff\t19.5\t# Cycles:\t3\tFinal Voltage:\t24.5\t"
                                  "Autocycle\tTrue\n"
                                  "Battery Details:\n"
                                  "Battery Name:\tPack A\tSerial #:\tSN7\tNominal V:\t25.2\tNominal Ah:\t10\n"
                                  "month/day/year/hour/minute/second:\n"
                                  "4_16_2020_13_5_9\n"
                                  "Time (s)\tAmp-Hours (Ah)\tVoltage (V)\tCurrent (A)\n"
                                  "Discharge cycle: 1\n"
                                  "1.0\t0.003\t40.0\t10.0\n";
        QVERIFY(write_test_file(csv(), legacy));
        choose(letter);
        // Suffix leaves the older file untouched and starts a numbered new pair.
        if (letter == PreexistingLogFileDialog::Suffix) {
            QVERIFY(station->begin_log());
            expect_open_logs(file(QStringLiteral("Pack A_SN7 (2).csv")), file(QStringLiteral("Pack A_SN7 (2).txt")));
            QCOMPARE(test_file_content(csv()), legacy);
            return;
        }
        QVERIFY(!station->begin_log());
        QCOMPARE(answerer->texts,
                 QStringList{QStringLiteral("The log file '%1' is in the older tab-separated format: it can be "
                                            "viewed, but no test can go on in it. Start the test in a new log "
                                            "instead.")
                                 .arg(QDir::toNativeSeparators(csv()))});
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        QVERIFY(station->cycles.isEmpty());
        QCOMPARE(test_file_content(csv()), legacy);
        // Not even an event log was started beside it.
        QCOMPARE(files_in_directory(), QStringList{QStringLiteral("Pack A_SN7.csv")});
    }

    // A log that does not read gives the station back its own values, so
    // that the technician can choose again without typing them anew.
    void append_to_a_log_that_does_not_read_keeps_the_parameters()
    {
        // The old log followed by a line that is not part of the format, so Append fails while
        // reading it.
        QVERIFY(write_test_file(csv(), old_log + "not a line of a log\n"));
        // Every value that a successful load would overwrite is given a mark here, so the case can
        // check it is still there after the failure.
        station->serial_number_edited = true;
        station->low_voltage_cutoff = 1.5;
        station->max_charge_time_s = 60;
        station->measure_internal_resistance = true;
        choose(PreexistingLogFileDialog::Append);
        QVERIFY(!station->begin_log());
        QCOMPARE(station->profile_name, QStringLiteral("Pack A"));
        QCOMPARE(station->serial_number, QStringLiteral("SN7"));
        QVERIFY(station->serial_number_edited);
        QCOMPARE(station->low_voltage_cutoff, 1.5);
        QCOMPARE(station->max_charge_time_s, 60);
        QVERIFY(station->measure_internal_resistance);
    }

    // Cancel returns false after one dialog and leaves files, names and contents as they were.
    void cancel_touches_nothing()
    {
        QVERIFY(write_test_file(csv(), old_log));
        QVERIFY(write_test_file(txt(), old_events));
        const QStringList before = files_in_directory();
        choose(PreexistingLogFileDialog::Cancel);
        QVERIFY(!station->begin_log());
        QCOMPARE(dialogs_shown, 1);
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        QCOMPARE(files_in_directory(), before);
        QCOMPARE(test_file_content(csv()), old_log);
        QCOMPARE(test_file_content(txt()), old_events);
    }

    void read_only_directory_reports_and_unloads()
    {
        ReadOnlyPath lock(dir.path());
        if (!lock.ok())
            QSKIP("cannot make the folder read-only here");
        // A cycle exists before the attempt, so the case can check that a failure clears the
        // cycles too.
        station->start_new_cycle();
        QVERIFY(!station->begin_log());
        QCOMPARE(answerer->texts, QStringList{QStringLiteral("Could not open log file with write permission.")});
        QCOMPARE(answerer->titles, QStringList{QStringLiteral("Error")});
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        QVERIFY(station->cycles.isEmpty());
        QCOMPARE(station->phase(), int(TestStation::ConfigureTest));
        // Nothing could be created in the read-only folder, and nothing was.
        QVERIFY(files_in_directory().isEmpty());
    }

    void missing_directory_reports()
    {
        // A log folder that does not exist gives the same report as one that cannot be written.
        station->log_directory = file(QStringLiteral("gone"));
        QVERIFY(!station->begin_log());
        QCOMPARE(answerer->texts, QStringList{QStringLiteral("Could not open log file with write permission.")});
        QVERIFY(!station->data_log);
    }

    void logs_already_set_are_reported_then_replaced()
    {
        const QString stray = file(QStringLiteral("stray.csv"));
        station->data_log = new QFile(stray);
        station->event_log = new QFile(file(QStringLiteral("stray.txt")));
        // Answers each message box with Ok. Each log already set is reported in its own box, data
        // log first, and begin_log then goes on with the plain names.
        answerer->fallback = QMessageBox::Ok;
        QVERIFY(station->begin_log());
        QCOMPARE(answerer->titles, (QStringList{QStringLiteral("Failed Assumption"),
                                                QStringLiteral("Failed Assumption")}));
        QCOMPARE(answerer->texts, (QStringList{QStringLiteral("data log file already set in begin_log()"),
                                               QStringLiteral("text log file already set in begin_log()")}));
        expect_open_logs(csv(), txt());
    }

    void names_that_leave_the_directory_are_refused_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("serial");
        // Each row's name would leave the folder, name no file, or hold a character that cannot be
        // part of a file name.
        QTest::newRow("separator in the profile") << "../Pack" << "SN7";
        QTest::newRow("parent in the serial") << "Pack" << "..";
        QTest::newRow("backslash in the serial") << "Pack" << "a\\..\\b";
        QTest::newRow("absolute serial") << "Pack" << "/tmp/x";
        QTest::newRow("empty serial") << "Pack" << "";
        QTest::newRow("control character") << "Pack\n" << "SN7";
    }

    void names_that_leave_the_directory_are_refused()
    {
        QFETCH(QString, profile);
        QFETCH(QString, serial);
        const QString inner = file(QStringLiteral("inner"));
        // Logs go into a subfolder, so a name like "../Pack" would land beside "inner". Worked
        // example: "../Pack" plus "_SN7.csv" would give the file Pack_SN7.csv in the temporary
        // folder, which the check that the folder holds only "inner" would catch.
        QVERIFY(QDir().mkpath(inner));
        station->log_directory = inner;
        station->profile_name = profile;
        station->serial_number = serial;
        QVERIFY(!station->begin_log());
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        QCOMPARE(files_in_directory(), QStringList{QStringLiteral("inner")});
        QVERIFY(QDir(inner).entryList(QDir::Files).isEmpty());
        // The refusal shows no message box, and no dialog counts.
        QCOMPARE(answerer->seen(), 0);
    }

    void names_may_hold_full_stops_and_blanks()
    {
        station->profile_name = QStringLiteral("Pack 1.5 Ah");
        // ".." inside a name that also holds other characters is allowed; such a name stays inside
        // the folder.
        station->serial_number = QStringLiteral("a..b");
        QVERIFY(station->begin_log());
        expect_open_logs(file(QStringLiteral("Pack 1.5 Ah_a..b.csv")), file(QStringLiteral("Pack 1.5 Ah_a..b.txt")));
    }
};

// Makes the test application and runs every case in order. The moc include is needed because a
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestLogStart)
#include "tst_logstart.moc"
