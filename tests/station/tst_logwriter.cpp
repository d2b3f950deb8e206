/*
 * Tests the station's data-log and event-log writers against real files in a temporary directory
 * and compares the bytes that reach the disk. Each init pins the clock, builds a station, opens
 * both logs empty and sets the profile name and serial number the headers print. Cleanup destroys
 * the station and unpins the clock. The cases cover the file, charge and discharge headers, how
 * section numbers follow the cycles, number formatting in data lines, flushing after every line,
 * event timestamps, writers that meet missing or closed files, and the one-time error box raised
 * when a disk write fails.
 */
#include "settings/clock.h"
#include "station/testcycle.h"
#include "station/teststation.h"

#include "support/modalanswerer.h"
#include "support/stationenvironment.h"
#include "support/stationlogs.h"
#include "support/waitbound.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>
#include <memory>

// The writers of the data and event logs, on a preview station whose two log
// files the test opens itself.
class TestLogWriter : public QObject
{
    Q_OBJECT

private:
    StationEnvironment environment;  // settings and tooltips that building a station reads
    // Lives as long as the test object, so both log paths are the same in every test function; the
    // exact-content checks below need init to leave both files empty.
    QTemporaryDir dir;
    // Rebuilt in init and destroyed in cleanup, so no cycle, parameter or open file carries over
    // from one test function to the next.
    std::unique_ptr<TestStation> station;

    // The file names use the same profile name and serial number that init stores on the station.
    QString data_path() const { return dir.filePath(QStringLiteral("Pack A_SN7.csv")); }
    QString event_path() const { return dir.filePath(QStringLiteral("Pack A_SN7.txt")); }

    // What is on disk, not what is buffered.
    QByteArray data_written() const { return file_contents(data_path()); }

    // Appends count new cycles and points current_cycle at the last one, so after add_cycles(n)
    // the station looks as if n cycles had begun; the section numbers in the headers come from
    // this state.
    void add_cycles(int count)
    {
        for (int i = 0; i < count; ++i) {
            station->cycles.append(new TestCycle);
            station->current_cycle = station->cycles.last();
        }
    }

private slots:
    void init()
    {
        // Fails init early if the temporary directory could not be created, rather than failing
        // later on a file that cannot be opened.
        QVERIFY(dir.isValid());
        // With the clock pinned to 2020-04-16 13:05:09, every timestamp written by the headers and
        // by log_event can be predicted exactly.
        Clock::set(QDateTime(QDate(2020, 4, 16), QTime(13, 5, 9)));
        // The second argument is a device object in tst_parameters; here it is null, and only the
        // writers are called.
        station = std::make_unique<TestStation>(nullptr, nullptr);
        // QVERIFY aborts init if the helper reports that it could not open both logs.
        QVERIFY(open_fresh_logs(*station, data_path(), event_path()));
        station->profile_name = QStringLiteral("Pack A");
        station->serial_number = QStringLiteral("SN7");
        station->time_origin = Clock::now();
    }

    void cleanup()
    {
        station.reset();
        // The station is destroyed first, and then the clock goes back to real time for whatever
        // runs next.
        Clock::reset();
    }

    void file_header()
    {
        // The header is three lines, and the label after "Battery Name:" carries two spaces so the
        // two values line up.
        station->write_log_header();
        QCOMPARE(data_written(), QByteArray("Kelvane Log\n"
                                            "Battery Name:  Pack A\n"
                                            "Serial Number: SN7\n"));
    }

    void file_header_keeps_names_unchanged_in_utf8()
    {
        // The name holds a non-ASCII letter and arg-style placeholders: the writer must copy them
        // literally and encode é as the two UTF-8 bytes C3 A9, not substitute anything for %1 or
        // %2.
        station->profile_name = QStringLiteral("Caf\u00e9 %1");
        station->serial_number = QStringLiteral("%2");
        station->write_log_header();
        QCOMPARE(data_written(), QByteArray("Kelvane Log\n"
                                            "Battery Name:  Caf\xc3\xa9 %1\n"
                                            "Serial Number: %2\n"));
    }

    void charge_header_of_a_fresh_test()
    {
        // With no cycles the charge number is 1 and the timestamp is the pinned clock; the other
        // values are the station defaults, and the software version line comes between the IR flag
        // and the interval line.
        station->write_charge_header();
        QCOMPARE(data_written(), QByteArray("Charge Number:               1\n"
                                            "Timestamp:                   2020-04-16 13:05:09\n"
                                            "Max Charge Time (h):         6\n"
                                            "Detect Full Charge:          No\n"
                                            "Low Voltage Cutoff (V):      19\n"
                                            "Prompt to Discharge:         No\n"
                                            "Final Charge (V):            0\n"
                                            "Measure Internal Resistance: Yes\n")
                                     + software_version_line().toUtf8()
                                     + "IR Test Interval (Ah):       0.5\n"
                                       "Time (s),Voltage (V)\n");
    }

    void discharge_header_of_the_first_cycle()
    {
        // The expected timestamp is the cycle's 2021 start_time, not the pinned 2020 clock, so the
        // discharge header takes its time from the current cycle; unlike the charge header, it has
        // no software version line.
        add_cycles(1);
        station->current_cycle->start_time = QDateTime(QDate(2021, 2, 3), QTime(9, 5, 0));
        station->detect_full_charge = true;
        station->prompt_to_discharge = true;
        station->low_voltage_cutoff = 36.55;
        station->final_voltage = 41.5;
        station->ir_test_interval_ah = 0.25;
        // Parameters print without trailing zeros: 36.55, 41.5 and 0.25 appear exactly as they
        // were set.
        station->write_discharge_header();
        QCOMPARE(data_written(), QByteArray("Discharge Number:            1\n"
                                            "Timestamp:                   2021-02-03 09:05:00\n"
                                            "Max Charge Time (h):         6\n"
                                            "Detect Full Charge:          Yes\n"
                                            "Low Voltage Cutoff (V):      36.55\n"
                                            "Prompt to Discharge:         Yes\n"
                                            "Final Charge (V):            41.5\n"
                                            "Measure Internal Resistance: Yes\n"
                                            "IR Test Interval (Ah):       0.25\n"
                                            "Time (s),Amp-Hours (Ah),Voltage (V),Current (A),IR (mOhms)\n"));
    }

    // With IR measurement off, both headers drop the interval line; the charge header still ends
    // with the version line and then its columns.
    void without_ir_no_interval_line()
    {
        add_cycles(1);
        station->measure_internal_resistance = false;
        station->write_charge_header();
        station->write_discharge_header();
        const QByteArray text = data_written();
        QVERIFY(!text.contains("IR Test Interval"));
        QVERIFY(text.contains("Measure Internal Resistance: No\n"));
        QVERIFY(text.contains(software_version_line().toUtf8() + "Time (s),Voltage (V)\n"));
        QVERIFY(text.endsWith("Measure Internal Resistance: No\n"
                              "Time (s),Amp-Hours (Ah),Voltage (V),Current (A),IR (mOhms)\n"));
    }

    // The charge number is the cycle count plus one and the discharge number equals the cycle
    // count: two cycles give Charge 3 and Discharge 2.
    void section_numbers_data()
    {
        QTest::addColumn<int>("cycles");
        QTest::addColumn<QByteArray>("charge");
        QTest::addColumn<QByteArray>("discharge");
        QTest::newRow("fresh test") << 0 << QByteArray("Charge Number:               1\n")
                                    << QByteArray("Discharge Number:            0\n");
        QTest::newRow("one cycle") << 1 << QByteArray("Charge Number:               2\n")
                                   << QByteArray("Discharge Number:            1\n");
        QTest::newRow("two cycles") << 2 << QByteArray("Charge Number:               3\n")
                                    << QByteArray("Discharge Number:            2\n");
        QTest::newRow("three cycles") << 3 << QByteArray("Charge Number:               4\n")
                                      << QByteArray("Discharge Number:            3\n");
    }

    void section_numbers()
    {
        QFETCH(int, cycles);
        QFETCH(QByteArray, charge);
        QFETCH(QByteArray, discharge);
        add_cycles(cycles);
        station->write_charge_header();
        station->write_discharge_header();
        QVERIFY(data_written().startsWith(charge));
        // The discharge header must start right after the charge header's column line, with
        // nothing written between them.
        QVERIFY(data_written().contains("Time (s),Voltage (V)\n" + discharge));
    }

    // Three cycles with the current one moved to index 0 give Charge Number 2: the number is the
    // current cycle's position plus two, not the list size plus one, which would be 4.
    void charge_numbers_follow_the_current_cycle_not_the_list_end()
    {
        add_cycles(3);
        station->current_cycle = station->cycles.at(0);
        station->write_charge_header();
        QVERIFY(data_written().startsWith("Charge Number:               2\n"));
    }

    // Seconds print as whole hours, truncated toward zero: 5400 s (1.5 h) shows 1, 7199 s shows 1,
    // and 3599 s shows 0.
    void max_charge_hours_are_truncated_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("21600 s") << 21600 << QByteArray("Max Charge Time (h):         6\n");
        QTest::newRow("5400 s") << 5400 << QByteArray("Max Charge Time (h):         1\n");
        QTest::newRow("3599 s") << 3599 << QByteArray("Max Charge Time (h):         0\n");
        QTest::newRow("7199 s") << 7199 << QByteArray("Max Charge Time (h):         1\n");
        QTest::newRow("30 s") << 30 << QByteArray("Max Charge Time (h):         0\n");
    }

    void max_charge_hours_are_truncated()
    {
        QFETCH(int, seconds);
        QFETCH(QByteArray, line);
        station->max_charge_time_s = seconds;
        station->write_charge_header();
        // On failure, the message prints the whole data log.
        QVERIFY2(data_written().contains(line), data_written().constData());
    }

    // A header prints the values held when it is written: the first shows the default cutoff 19,
    // and the second, written after the change, shows 20.25.
    void parameters_show_their_value_when_each_section_begins()
    {
        station->write_charge_header();
        station->low_voltage_cutoff = 20.25;
        station->write_charge_header();
        const QByteArray text = data_written();
        const int first = text.indexOf("Low Voltage Cutoff (V):      19\n");
        const int second = text.indexOf("Low Voltage Cutoff (V):      20.25\n");
        QVERIFY(first >= 0);
        QVERIFY(second > first);
    }

    void data_lines_data()
    {
        QTest::addColumn<bool>("charge");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("amp_hours");
        QTest::addColumn<double>("volts");
        QTest::addColumn<double>("amps");
        QTest::addColumn<double>("ir_ohm");
        QTest::addColumn<QByteArray>("line");
        // Charge lines print time with one decimal and voltage with two; ties round up, so 12.25 s
        // shows 12.3 and 0.125 V shows 0.13.
        QTest::newRow("charge") << true << 125.0 << 0.0 << 38.42 << 0.0 << 0.0 << QByteArray("125.0,38.42\n");
        QTest::newRow("charge 0.04 s") << true << 0.04 << 0.0 << 25.0 << 0.0 << 0.0 << QByteArray("0.0,25.00\n");
        QTest::newRow("charge tie") << true << 12.25 << 0.0 << 0.125 << 0.0 << 0.0 << QByteArray("12.3,0.13\n");
        // Discharge lines print time, amp-hours, voltage and current with 1, 3, 2 and 2 decimals;
        // the IR column is left out when ir_ohm is exactly 0.
        QTest::newRow("discharge") << false << 3600.5 << 9.876 << 36.2 << 9.98 << 0.0
                                   << QByteArray("3600.5,9.876,36.20,9.98\n");
        QTest::newRow("discharge with IR") << false << 3601.5 << 9.879 << 36.21 << 9.98 << 0.052
                                           << QByteArray("3601.5,9.879,36.21,9.98,0.052\n");
        // IR prints with three decimals, so 0.0523 shows 0.052; any value other than exactly 0
        // gets the column, even 1e-9 (0.000) and NaN (nan).
        QTest::newRow("IR 0.0523 ohm") << false << 1.0 << 0.5 << 24.0 << 1.0 << 0.0523
                                       << QByteArray("1.0,0.500,24.00,1.00,0.052\n");
        QTest::newRow("IR negative") << false << 1.0 << 0.5 << 24.0 << 1.0 << -0.004
                                     << QByteArray("1.0,0.500,24.00,1.00,-0.004\n");
        QTest::newRow("IR tiny but not 0") << false << 1.0 << 0.5 << 24.0 << 1.0 << 1e-9
                                           << QByteArray("1.0,0.500,24.00,1.00,0.000\n");
        QTest::newRow("IR NaN is not 0") << false << 1.0 << 0.5 << 24.0 << 1.0
                                         << std::numeric_limits<double>::quiet_NaN()
                                         << QByteArray("1.0,0.500,24.00,1.00,nan\n");
        // Negative values keep their sign, and 0.04 s rounds down to 0.0.
        QTest::newRow("negative current") << false << 0.04 << -0.001 << 24.0 << -0.3 << 0.0
                                          << QByteArray("0.0,-0.001,24.00,-0.30\n");
    }

    void data_lines()
    {
        QFETCH(bool, charge);
        QFETCH(double, seconds);
        QFETCH(double, amp_hours);
        QFETCH(double, volts);
        QFETCH(double, amps);
        QFETCH(double, ir_ohm);
        QFETCH(QByteArray, line);
        if (charge)
            station->write_charge_data_line(seconds, volts);
        else
            station->write_discharge_data_line(seconds, amp_hours, volts, amps, ir_ohm);
        // The whole file must equal the one line, so the data-line writers add no header or
        // separator of their own.
        QCOMPARE(data_written(), line);
    }

    // After each call the file read back from disk already ends with the new line, so each writer
    // flushes its line instead of leaving it in the QFile buffer.
    void every_line_is_on_disk_when_the_writer_returns()
    {
        station->write_log_header();
        for (int i = 1; i <= 3; ++i) {
            station->write_charge_data_line(i, 25.0);
            // The int i passes as a double of seconds, so 1 prints as "1.0".
            QVERIFY(data_written().endsWith(QStringLiteral("%1.0,25.00\n").arg(i).toLatin1()));
        }
        station->log_event(QStringLiteral("one"));
        // An event line is the timestamp in yyyy-MM-dd HH:mm:ss form, a space, then the text.
        QCOMPARE(file_contents(event_path()), QByteArray("2020-04-16 13:05:09 one\n"));
    }

    void event_line()
    {
        // The text is copied as given, %1 included; after advancing 61.5 s the stamp shows
        // 09:06:01, with the half second dropped and not rounded up.
        Clock::set(QDateTime(QDate(2021, 2, 3), QTime(9, 5, 0)));
        station->log_event(QStringLiteral("Switching to phase Done because %1 stays"));
        Clock::advance_ms(61500);
        station->log_event(QStringLiteral("second"));
        QCOMPARE(file_contents(event_path()), QByteArray("2021-02-03 09:05:00 Switching to phase Done because %1 stays\n"
                                                   "2021-02-03 09:06:01 second\n"));
    }

    // Reopening the same path in Append mode keeps the earlier line; deleting the old QFile closes
    // it before the new one opens.
    void event_log_appends_to_what_was_there()
    {
        station->log_event(QStringLiteral("first"));
        delete station->event_log;
        station->event_log = new QFile(event_path());
        QVERIFY(station->event_log->open(QIODevice::Append | QIODevice::Text));
        station->log_event(QStringLiteral("second"));
        QCOMPARE(file_contents(event_path()), QByteArray("2020-04-16 13:05:09 first\n2020-04-16 13:05:09 second\n"));
    }

    void nothing_is_written_without_open_logs()
    {
        // close_log_files leaves both pointers null, and every writer below must then do nothing
        // instead of dereferencing them.
        station->close_log_files();
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        station->log_event(QStringLiteral("lost"));
        station->write_log_header();
        station->write_charge_header();
        station->write_discharge_header();
        station->write_charge_data_line(1, 2);
        station->write_discharge_data_line(1, 2, 3, 4, 5);
        QCOMPARE(data_written(), QByteArray());
        QCOMPARE(file_contents(event_path()), QByteArray());

        // Objects that exist but are closed are not written either.
        station->data_log = new QFile(data_path());
        // These QFile objects were never opened, so the writers also have to check that a file is
        // open, not only that the pointer is set.
        station->event_log = new QFile(event_path());
        station->log_event(QStringLiteral("lost"));
        station->write_charge_data_line(1, 2);
        QCOMPARE(data_written(), QByteArray());
        QCOMPARE(file_contents(event_path()), QByteArray());
    }

    // /dev/full is a Linux device on which every write fails for lack of space. Five failing lines
    // and a later header must raise only one error box, and the event log must still be written.
    void a_failing_data_log_is_reported_once_and_writing_goes_on()
    {
        ModalAnswerer answerer;
        delete station->data_log;
        station->data_log = new QFile(QStringLiteral("/dev/full"));
        QVERIFY(station->data_log->open(QIODevice::ReadWrite | QIODevice::Text));
        for (int i = 0; i < 5; ++i)
            station->write_charge_data_line(i, 25.0);
        station->log_event(QStringLiteral("still written"));
        // The box comes up through the event loop after the writer returns, so the test polls
        // until the answerer has seen it, for up to wait_bound_ms.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen(), 1, wait_bound_ms);
        QCOMPARE(answerer.titles.at(0), QStringLiteral("Error"));
        QVERIFY2(answerer.texts.at(0).contains(QStringLiteral("/dev/full")), qPrintable(answerer.texts.at(0)));
        QVERIFY(answerer.texts.at(0).contains(QStringLiteral("The test goes on")));

        station->write_charge_header();
        // Two rounds of queued events give any second box the chance to appear before the count is
        // checked again.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(answerer.seen(), 1);
        QCOMPARE(file_contents(event_path()), QByteArray("2020-04-16 13:05:09 still written\n"));
    }

    // An event log that fails raises its own box and does not stop the data log: the charge line
    // still reaches the disk in full.
    void a_failing_event_log_is_reported_on_its_own()
    {
        ModalAnswerer answerer;
        delete station->event_log;
        station->event_log = new QFile(QStringLiteral("/dev/full"));
        QVERIFY(station->event_log->open(QIODevice::Append | QIODevice::Text));
        station->log_event(QStringLiteral("one"));
        station->log_event(QStringLiteral("two"));
        station->write_charge_data_line(1, 25.0);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen(), 1, wait_bound_ms);
        QVERIFY(answerer.texts.at(0).contains(QStringLiteral("/dev/full")));
        QCOMPARE(data_written(), QByteArray("1.0,25.00\n"));

        // A new file object is a new file: its first failure is told again.
        delete station->event_log;
        station->event_log = new QFile(QStringLiteral("/dev/full"));
        QVERIFY(station->event_log->open(QIODevice::Append | QIODevice::Text));
        station->log_event(QStringLiteral("three"));
        // A new QFile object on the same failing path raises a second box, so the report-once
        // memory belongs to the file object, not to the path.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen(), 2, wait_bound_ms);
    }

    // When every write succeeds no box appears; the event loop is run twice so that a queued box
    // would have been seen.
    void no_box_while_the_disk_takes_the_lines()
    {
        ModalAnswerer answerer;
        station->write_log_header();
        station->log_event(QStringLiteral("fine"));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(answerer.seen(), 0);
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because a Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestLogWriter)
#include "tst_logwriter.moc"
