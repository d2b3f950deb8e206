/*
 * Tests the station's log reader and its Load Log action. Helpers in the anonymous namespace build
 * log text in two formats: the current comma-separated one (a title, charge and discharge sections
 * with column-aligned header lines, then data lines) and the older tab-separated one. Each case
 * writes that text into the temporary directory and has a fresh TestStation read it or load it
 * through the file dialog, with a ModalAnswerer playing the user. The cases then check the
 * parameters, cycles, series and totals the reader fills in and which inputs make it fail. init
 * builds a new station for every case, and cleanup undoes the file-system faults, default locale
 * and clock override that single cases set. The last cases write logs with live stations on a
 * simulated tester and compare the reloaded figures with the live ones.
 */
#include "settings/clock.h"
#include "station/testcycle.h"
#include "station/teststation.h"

#include "device/kelvane.h"

#include "support/fsfaults.h"
#include "support/localzone.h"
#include "support/modalanswerer.h"
#include "support/stationenvironment.h"
#include "support/readonlypath.h"
#include "support/simulatedtester.h"
#include "support/stationdriver.h"
#include "support/stationlogs.h"
#include "support/testerline.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// A section header as the writers lay it out (values from column 30).
QString header_line(const QString &label, const QString &value)
{
    // Pads "label:" to 29 characters so the value starts in column 30. For example, "Timestamp:"
    // (10 characters) gets 19 blanks, and "Measure Internal Resistance:" (28 characters) gets one.
    // leftJustified does not truncate by default, so a longer label would push its value past
    // column 30.
    return (label + QLatin1Char(':')).leftJustified(29, QLatin1Char(' ')) + value + QLatin1Char('\n');
}

// The parameter block that both section kinds carry. Only the charge variant has the Software
// Version line, placed just before the IR interval line, so the cases can check that the reader
// accepts that key in either position.
QString parameter_lines(bool charge)
{
    QString text = header_line(QStringLiteral("Max Charge Time (h)"), QStringLiteral("6"))
                   + header_line(QStringLiteral("Detect Full Charge"), QStringLiteral("Yes"))
                   + header_line(QStringLiteral("Low Voltage Cutoff (V)"), QStringLiteral("30.5"))
                   + header_line(QStringLiteral("Prompt to Discharge"), QStringLiteral("Yes"))
                   + header_line(QStringLiteral("Final Charge (V)"), QStringLiteral("38"))
                   + header_line(QStringLiteral("Measure Internal Resistance"), QStringLiteral("Yes"));
    if (charge)
        text += header_line(QStringLiteral("Software Version"), QStringLiteral("58751da, Apr 16 2020"));
    return text + header_line(QStringLiteral("IR Test Interval (Ah)"), QStringLiteral("0.25"));
}

QString title()
{
    // The exact title line, then the battery name and serial lines. The first test expects "Pack
    // A" despite the two blanks after "Battery Name:", so blanks before a value are not part of
    // it.
    return QStringLiteral("Kelvane Log\nBattery Name:  Pack A\nSerial Number: SN7\n");
}

QString charge_section(int number)
{
    // A charge section with number, a fixed timestamp, the parameters, the two-column heading and
    // two data lines. No case expects these voltages among a cycle's points, so charge data lines
    // are not stored as points.
    return header_line(QStringLiteral("Charge Number"), QString::number(number))
           + header_line(QStringLiteral("Timestamp"), QStringLiteral("2020-04-16 13:05:09")) + parameter_lines(true)
           + QStringLiteral("Time (s),Voltage (V)\n0.0,38.00\n125.0,38.42\n");
}

QString discharge_header(int number, const QString &timestamp = QStringLiteral("2020-04-16 14:00:00"))
{
    // The discharge header alone (number, timestamp, parameters without Software Version,
    // five-column heading). Cases append their own data lines, and the timestamp can be replaced
    // to test malformed, empty or finer-grained times.
    return header_line(QStringLiteral("Discharge Number"), QString::number(number))
           + header_line(QStringLiteral("Timestamp"), timestamp) + parameter_lines(false)
           + QStringLiteral("Time (s),Amp-Hours (Ah),Voltage (V),Current (A),IR (mOhms)\n");
}

QString discharge_section(int number)
{
    // Three data lines whose amp-hours rise 0.003, 0.006, 0.008. Only the middle line has the
    // fifth IR field, so a cycle read from it gets one IR point at 0.006 Ah of 0.052 * 1000 = 52
    // mOhm.
    return discharge_header(number)
           + QStringLiteral("1.0,0.003,40.00,10.00\n2.0,0.006,39.90,10.00,0.052\n3.0,0.008,39.80,10.00\n");
}

// The log of two complete cycles, every line kind included.
QString two_cycle_log()
{
    // Sections run charge 1, discharge 1, charge 2, discharge 2, charge 3. The tests expect two
    // cycles from this, so the trailing charge with no discharge after it adds no third cycle.
    return title() + charge_section(1) + discharge_section(1) + charge_section(2) + discharge_section(2)
           + charge_section(3);
}

// The older format's head, with the charge seconds and the Autocycle word as parameters so the
// legacy_autocycle cases can vary them. The default 21600.7 is expected to read as 21600 s.
QString legacy_head(const QString &seconds = QStringLiteral("21600.7"),
                    const QString &autocycle = QStringLiteral("True"))
{
    // The parameter line has ten tab-separated fields of alternating labels and values. The date
    // line is month_day_year_hour_minute_second, so it reads back as 13:05:09 on the start day.
    return QStringLiteral("Test Parameters:\n"
                          "Charge Time (s):\t%1\tLV Cutoff\t19.5\t# Cycles:\t3\tFinal Voltage:\t24.5\t"
                          "Autocycle\t%2\n"
                          "Battery Details:\n"
                          "Battery Name:\tPack B\tSerial #:\tSN9\tNominal V:\t25.2\tNominal Ah:\t10\n"
                          "month/day/year/hour/minute/second:\n"
                          "4_16_2020_13_5_9\n"
                          "Time (s)\tAmp-Hours (Ah)\tVoltage (V)\tCurrent (A)\tInternal Resistance (mOhms)\n")
        .arg(seconds, autocycle);
}

QString legacy_body()
{
    // Two charge/discharge pairs, a final charge and "Test Complete". Charge lines carry a
    // negative current. The IR fields are 0.052, -0.004 and, in the second discharge, 0, so the
    // legacy tests can check that only the positive one becomes a point.
    return QStringLiteral("Charge cycle: 1\n"
                          "10\t0\t25.0\t-1.0\n"
                          "Discharge cycle: 1\n"
                          "1.0\t0.003\t40.0\t10.0\n"
                          "2.0\t0.006\t39.9\t10.0\t0.052\n"
                          "3.0\t0.009\t39.8\t10.0\t-0.004\n"
                          "Charge cycle: 2\n"
                          "20\t0\t25.0\t-1.0\n"
                          "Discharge cycle: 2\n"
                          "1.0\t0.003\t40.0\t10.0\t0\n"
                          "Final Charge\n"
                          "30\t0\t25.0\t-1.0\n"
                          "Test Complete\n");
}

} // namespace

// Each private slot is one QtTest case, run in order with init before and cleanup after. Slots
// ending in _data supply rows to the slot of the same name without the suffix.
class TestLogReader : public QObject
{
    Q_OBJECT

private:
    StationEnvironment environment;  // settings and tooltips that building a station reads
    // Created once for the whole test object, not per case, so files and the "link" symlink
    // written by earlier cases are still there in later ones. This is why each case picks its own
    // file names.
    QTemporaryDir dir;
    // Rebuilt in init and released in cleanup, so every case starts from a station with default
    // values and no open logs.
    std::unique_ptr<TestStation> station;

    // Every case that takes the default name shares "fixture.csv" and overwrites it.
    QString path(const QString &name = QStringLiteral("fixture.csv")) const { return dir.filePath(name); }

    // Reads the text as the station's open data log.
    bool read(const QString &text)
    {
        // A failed write returns false before the station is touched, so a row expecting true
        // fails visibly.
        if (!write_test_file(path(), text.toUtf8()))
            return false;
        // A second read in one case gives up the first one's file.
        station->close_log_files();
        // Opened read-write in text mode, as Load Log opens it. The open's result is not checked
        // here; a failed open shows up in what read_log_file returns.
        station->data_log = new QFile(path());
        station->data_log->open(QIODevice::ReadWrite | QIODevice::Text);
        // Returns the reader's verdict on the whole text, which the _failures cases compare
        // against their ok column.
        return station->read_log_file();
    }

    // Dereferences the stored cycle pointer. The index must be below cycles.size(), so cases check
    // the count before calling this.
    TestCycle &cycle(int index) { return *station->cycles.at(index); }

    // Runs Load Log with the answerer playing the user: each file dialog
    // takes the next of files (cancelled once they run out).
    void load_log(ModalAnswerer &answerer, TestStation &target, QStringList files)
    {
        // The lambda is mutable so takeFirst consumes its own copy of files across the several
        // dialogs one Load Log call may show. For example, a refused file is followed by a new
        // dialog that takes the next name. Any modal the chooser does not accept is rejected.
        answerer.dialog_handler = [this, files](QWidget *modal) mutable {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (dialog) {
                // Records the title, start directory, selected filter and all filters, which
                // load_log_opens_both_logs_and_reads compares with the expected dialog setup.
                dialogs << QStringList{dialog->windowTitle(), dialog->directory().absolutePath(),
                                       dialog->selectedNameFilter(), dialog->nameFilters().join(";;")};
            }
            if (!choose_file(modal, files.isEmpty() ? QString() : files.takeFirst()))
                qobject_cast<QDialog *>(modal)->reject();
        };
        // Calls the private slot by name through the meta-object. Every modal it opens is handled
        // by the answerer before invokeMethod returns, and QVERIFY fails if the slot cannot be
        // invoked.
        QVERIFY(QMetaObject::invokeMethod(&target, "on_pbLoadLog_clicked"));
    }
    QList<QStringList> dialogs;  // title, directory, filter, filters of each file dialog shown

private slots:
    void init()
    {
        // Checked per case because building a station reads the settings and tooltips the
        // environment provides.
        QVERIFY(environment.ok());
        QVERIFY(dir.isValid());
        dialogs.clear();
        // Both constructor arguments are null; the live-station cases pass a device link as the
        // second one. log_directory points at the temporary directory, where the file dialog is
        // expected to open.
        station = std::make_unique<TestStation>(nullptr, nullptr);
        station->log_directory = dir.path();
    }

    void cleanup()
    {
        // Undoes the global state that single cases set: injected flock errors, the station with
        // its open files, a German default locale, and a fixed clock.
        clear_file_system_faults();
        station.reset();
        QLocale::setDefault(QLocale::c());
        Clock::reset();
    }

    // Reads the full current-format log and checks every header key against the station field it
    // sets. For example, "Max Charge Time (h)" of 6 becomes 6 * 3600 = 21600 seconds, and "Yes"
    // becomes true.
    void current_log_reads_cycles_points_and_parameters()
    {
        QVERIFY(read(two_cycle_log()));
        QCOMPARE(station->cycles.size(), 2);
        // The cycle being continued is the last one read.
        QCOMPARE(station->current_cycle, station->cycles.last());
        QCOMPARE(station->profile_name, QStringLiteral("Pack A"));
        QCOMPARE(station->serial_number, QStringLiteral("SN7"));
        QCOMPARE(station->max_charge_time_s, 21600);
        QCOMPARE(station->detect_full_charge, true);
        QCOMPARE(station->low_voltage_cutoff, 30.5);
        QCOMPARE(station->prompt_to_discharge, true);
        QCOMPARE(station->final_voltage, 38.0);
        QCOMPARE(station->measure_internal_resistance, true);
        QCOMPARE(station->ir_test_interval_ah, 0.25);
        for (int i = 0; i < 2; ++i) {
            TestCycle &c = cycle(i);
            // Both cycles carry the discharge header's 14:00:00, not the charge's 13:05:09, so a
            // cycle's start time comes from its discharge section.
            QCOMPARE(c.start_time, QDateTime(QDate(2020, 4, 16), QTime(14, 0, 0)));
            const QVector<QPointF> volts{{0.003, 40.0}, {0.006, 39.9}, {0.008, 39.8}};
            // Points are (amp-hours, voltage) and (amp-hours, current): the x axis is the amp-hour
            // column, not time.
            QCOMPARE(c.voltage_series.points, volts);
            const QVector<QPointF> amps{{0.003, 10.0}, {0.006, 10.0}, {0.008, 10.0}};
            QCOMPARE(c.current_series.points, amps);
            QCOMPARE(c.ir_series.points.size(), 1);
            QCOMPARE(c.ir_series.points.at(0).x(), 0.006);
            // qFuzzyCompare, because 0.052 scaled by 1000 need not be exactly 52 in double
            // arithmetic.
            QVERIFY(qFuzzyCompare(c.ir_series.points.at(0).y(), 52.0));
            // amp_hours is the last line's amp-hour value, not a sum of the lines.
            QCOMPARE(c.amp_hours, 0.008);
            // Each line's voltage over the amp-hours since the line before.
            const double wh = 40.0 * 0.003 + 39.9 * 0.003 + 39.8 * 0.002;
            QVERIFY(qFuzzyCompare(c.watt_hours, wh));
        }
        // The section numbers follow the cycles, so the second discharge is its own cycle.
        QVERIFY(station->cycles.at(0) != station->cycles.at(1));
    }

    void title_only_keeps_the_station_values()
    {
        station->profile_name = QStringLiteral("Kept");
        station->serial_number = QStringLiteral("S1");
        station->max_charge_time_s = 7200;
        station->low_voltage_cutoff = 21.0;
        // A log that is only the title is valid. It yields no cycles, a null current cycle, and
        // leaves every value it does not name as the station had it.
        QVERIFY(read(QStringLiteral("Kelvane Log\n")));
        QVERIFY(station->cycles.isEmpty());
        QVERIFY(!station->current_cycle);
        QCOMPARE(station->profile_name, QStringLiteral("Kept"));
        QCOMPARE(station->serial_number, QStringLiteral("S1"));
        QCOMPARE(station->max_charge_time_s, 7200);
        QCOMPARE(station->low_voltage_cutoff, 21.0);
    }

    void a_read_replaces_the_cycles_held()
    {
        QVERIFY(read(two_cycle_log()));
        // The second read holds one discharge, and the count drops from 2 to 1, so reading
        // replaces the cycles rather than appending to them.
        QVERIFY(read(title() + charge_section(1) + discharge_section(1)));
        QCOMPARE(station->cycles.size(), 1);
    }

    void current_log_failures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        const QString head = title() + charge_section(1);
        QTest::newRow("whole log") << two_cycle_log() << true;
        QTest::newRow("empty file") << QString() << false;
        QTest::newRow("other title") << QStringLiteral("Kelvane log\n") << false;
        QTest::newRow("title with a blank") << QStringLiteral("Kelvane Log \n") << false;
        // Numbering rules: the first charge must be 1, written without a leading zero.
        QTest::newRow("first charge numbered 2") << title() + charge_section(2) << false;
        QTest::newRow("first charge numbered 01") << title() + charge_section(1).replace(
                                                         QStringLiteral(" 1\n"), QStringLiteral(" 01\n"))
                                                  << false;
        // Discharge n must follow charge n, and charge n+1 may only come after discharge n. A
        // discharge may still open a log with no charge before it.
        QTest::newRow("discharge 3 after 1")
            << head + discharge_section(1) + charge_section(2) + discharge_section(3) << false;
        QTest::newRow("first discharge numbered 2") << head + discharge_section(2) << false;
        QTest::newRow("charge 3 after one discharge") << head + discharge_section(1) + charge_section(3) << false;
        QTest::newRow("discharge without a charge") << title() + discharge_section(1) << true;
        // Fractional hours are accepted. A word fails, and so does 1e12 hours, whose seconds
        // exceed the int field.
        QTest::newRow("max charge time 1.5 h") << title() + QStringLiteral("Max Charge Time (h): 1.5\n") << true;
        QTest::newRow("max charge time word") << title() + QStringLiteral("Max Charge Time (h): six\n") << false;
        QTest::newRow("max charge time beyond seconds")
            << title() + QStringLiteral("Max Charge Time (h): 1e12\n") << false;
        // Yes/no keys accept only the exact word "Yes" as written; "yes", "True" and an empty
        // value fail.
        QTest::newRow("detect full charge yes") << title() + QStringLiteral("Detect Full Charge: yes\n") << false;
        QTest::newRow("prompt True") << title() + QStringLiteral("Prompt to Discharge: True\n") << false;
        QTest::newRow("measure IR empty") << title() + QStringLiteral("Measure Internal Resistance:\n") << false;
        // Numbers must be plain: a unit suffix, a decimal comma or an empty value fails, while
        // exponent notation reads.
        QTest::newRow("cutoff not a number") << title() + QStringLiteral("Low Voltage Cutoff (V): 19V\n") << false;
        QTest::newRow("final charge comma") << title() + QStringLiteral("Final Charge (V): 38,5\n") << false;
        QTest::newRow("interval empty") << title() + QStringLiteral("IR Test Interval (Ah):\n") << false;
        QTest::newRow("cutoff exponent") << title() + QStringLiteral("Low Voltage Cutoff (V): 1.95e1\n") << true;
        // Keys are matched exactly, including case, and an unknown key fails the whole read.
        QTest::newRow("unknown key") << title() + QStringLiteral("Nominal Voltage: 25\n") << false;
        QTest::newRow("key in lower case") << title() + QStringLiteral("battery Name: x\n") << false;
        // Software Version is accepted anywhere and with any value, even empty.
        QTest::newRow("software version first")
            << title() + QStringLiteral("Software Version: anything at all\n") + head.mid(title().size()) << true;
        QTest::newRow("software version empty in discharge")
            << head + discharge_section(1) + QStringLiteral("Software Version:\n") << true;
        // Timestamp is only valid inside a section. In a charge section a malformed value is
        // accepted, but in a discharge an impossible day or an empty value fails, since the
        // discharge time becomes the cycle's start.
        QTest::newRow("timestamp before a section")
            << title() + QStringLiteral("Timestamp: 2020-04-16 13:05:09\n") << false;
        QTest::newRow("bad timestamp in a charge")
            << head + QStringLiteral("Timestamp: not a time\n") << true;
        QTest::newRow("bad timestamp in a discharge")
            << head + discharge_header(1, QStringLiteral("2020-02-30 14:00:00")) << false;
        QTest::newRow("empty timestamp in a discharge") << head + discharge_header(1, QString()) << false;
        // An empty line before more content fails in every part of the log.
        QTest::newRow("empty line in the title") << QStringLiteral("Kelvane Log\n\nBattery Name:  A\n") << false;
        QTest::newRow("empty line in a charge") << head + QStringLiteral("\n125.0,38.42\n") << false;
        QTest::newRow("empty line in a discharge")
            << head + discharge_section(1) + QStringLiteral("\n4.0,0.011,39.70,10.00\n") << false;
        // After the last whole line: what an editor or a crash leaves.
        QTest::newRow("empty line at the end") << head + discharge_section(1) + QStringLiteral("\n") << true;
        // Trailing empty lines, including CRLF ones, and NUL padding after the last whole line are
        // accepted.
        QTest::newRow("empty lines at the end") << head + QStringLiteral("\n\r\n\n") << true;
        QTest::newRow("NUL bytes at the end") << head + QString(300, QChar(0)) << true;
        QTest::newRow("NUL line at the end") << head + QString(3, QChar(0)) + QStringLiteral("\n") << true;
        QTest::newRow("line cut short after NUL bytes")
            << head + QString(3, QChar(0)) + QStringLiteral("\n1.0,") << true;
        // The title must be complete and end in a line feed.
        QTest::newRow("cut title") << QStringLiteral("Kelvane Lo") << false;
        QTest::newRow("title without its line feed") << QStringLiteral("Kelvane Log") << false;
        // Data before any section fails. Charge lines must have exactly two fields, yet "x,y"
        // passes, so their values are counted but not parsed.
        QTest::newRow("data line before a section") << title() + QStringLiteral("0.0,38.00\n") << false;
        QTest::newRow("charge line of 3 fields") << head + QStringLiteral("1.0,38.00,1\n") << false;
        QTest::newRow("charge line of 1 field") << head + QStringLiteral("38.00\n") << false;
        QTest::newRow("charge line not read") << head + QStringLiteral("x,y\n") << true;
        // Discharge lines need four or five fields, every field a number and a present IR field
        // non-empty.
        QTest::newRow("discharge line of 3 fields") << head + discharge_header(1) + QStringLiteral("1.0,0.1,40\n")
                                                    << false;
        QTest::newRow("discharge line of 6 fields")
            << head + discharge_header(1) + QStringLiteral("1.0,0.1,40,10,0.05,1\n") << false;
        QTest::newRow("discharge line with a word")
            << head + discharge_header(1) + QStringLiteral("1.0,0.1,forty,10\n") << false;
        QTest::newRow("discharge line with an empty field")
            << head + discharge_header(1) + QStringLiteral("1.0,,40,10\n") << false;
        QTest::newRow("IR field not a number")
            << head + discharge_header(1) + QStringLiteral("1.0,0.1,40,10,low\n") << false;
        QTest::newRow("IR field empty") << head + discharge_header(1) + QStringLiteral("1.0,0.1,40,10,\n") << false;
        // A four-column heading is accepted, and blanks around a number and a leading plus sign
        // are tolerated.
        QTest::newRow("heading of 4 fields")
            << head + discharge_header(1) + QStringLiteral("Time (s),Amp-Hours (Ah),Voltage (V),Current (A)\n")
            << true;
        QTest::newRow("blanks around numbers")
            << head + discharge_header(1) + QStringLiteral(" 1.0,0.1 ,+40,10\n") << true;
        // Accepted because an unterminated last line is left unread:
        // loaded_log_cut_short_is_cut_back_before_more_is_written shows a complete-looking
        // four-field line without its line feed adds no point.
        QTest::newRow("no line feed at the end") << head + discharge_header(1) + QStringLiteral("1.0,0.1,40,10")
                                                 << true;
        // Incomplete, so not read: no field is checked.
        QTest::newRow("cut line of 3 fields at the end")
            << head + discharge_header(1) + QStringLiteral("1.0,0.1,40") << true;
        // A key cut off at the end passes for the same reason as a cut data line.
        QTest::newRow("cut key at the end") << head + QStringLiteral("Detect Full Cha") << true;
        // Not numbers: a cut-off of nan is never reached, a reading of nan
        // poisons every total after it.
        QTest::newRow("cutoff nan") << title() + QStringLiteral("Low Voltage Cutoff (V): nan\n") << false;
        QTest::newRow("final charge inf") << title() + QStringLiteral("Final Charge (V): inf\n") << false;
        QTest::newRow("interval -infinity") << title() + QStringLiteral("IR Test Interval (Ah): -infinity\n")
                                            << false;
        // Non-finite values fail for every numeric field, including the hours of the charge time.
        QTest::newRow("max charge time nan") << title() + QStringLiteral("Max Charge Time (h): nan\n") << false;
        QTest::newRow("max charge time inf") << title() + QStringLiteral("Max Charge Time (h): inf\n") << false;
        QTest::newRow("time nan") << head + discharge_header(1) + QStringLiteral("nan,0.1,40,10\n") << false;
        QTest::newRow("amp-hours inf") << head + discharge_header(1) + QStringLiteral("1.0,inf,40,10\n") << false;
        QTest::newRow("voltage NaN") << head + discharge_header(1) + QStringLiteral("1.0,0.1,NaN,10\n") << false;
        QTest::newRow("current infinity") << head + discharge_header(1) + QStringLiteral("1.0,0.1,40,infinity\n")
                                          << false;
        // 1e999 overflows double to infinity, so it fails like the explicit infinities.
        QTest::newRow("voltage beyond the range") << head + discharge_header(1) + QStringLiteral("1.0,0.1,1e999,10\n")
                                                  << false;
        QTest::newRow("IR field nan") << head + discharge_header(1) + QStringLiteral("1.0,0.1,40,10,nan\n") << false;
        QTest::newRow("IR field -inf") << head + discharge_header(1) + QStringLiteral("1.0,0.1,40,10,-inf\n")
                                       << false;
    }

    void current_log_failures()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        // Every row writes the same fixture file and reads it with the same station, so init's
        // fresh station matters for each row.
        QCOMPARE(read(text), ok);
    }

    void ir_points_keep_their_sign_in_milliohms()
    {
        // IR values of 0.052, -0.004 and 0.000 Ohm all become points, unlike the older format,
        // which drops non-positive resistances.
        QVERIFY(read(title() + discharge_header(1)
                     + QStringLiteral("1.0,0.100,40.00,10.00,0.052\n2.0,0.200,39.90,10.00,-0.004\n"
                                      "3.0,0.300,39.80,10.00,0.000\n")));
        const QVector<QPointF> &ir = cycle(0).ir_series.points;
        QCOMPARE(ir.size(), 3);
        QVERIFY(qFuzzyCompare(ir.at(0).y(), 52.0));
        // The sign is kept: -0.004 becomes -4 mOhm.
        QVERIFY(qFuzzyCompare(ir.at(1).y(), -4.0));
        QCOMPARE(ir.at(2).y(), 0.0);
        // The IR point's x is that line's amp-hours, 0.2.
        QCOMPARE(ir.at(1).x(), 0.2);
    }

    void written_non_numbers_do_not_read()
    {
        // What the number format makes of a division by zero is no
        // resistance: a log that holds one does not read, as any other field
        // that is not a number.
        QVERIFY(!read(title() + discharge_header(1)
                      + QStringLiteral("1.0,0.100,40.00,10.00,nan\n2.0,0.200,39.90,10.00,-inf\n")));
    }

    void numbers_read_to_the_nearest_double_data()
    {
        QTest::addColumn<QString>("text");
        // Rows cover rounding-sensitive text (17 significant digits, long leading zeros, a
        // 20-digit integer) and the short forms "3." and ".25".
        QTest::newRow("tenth") << "0.1";
        QTest::newRow("negative zero") << "-0.00";
        QTest::newRow("fifteen digits") << "12345678901.2345";
        QTest::newRow("sixteen digits") << "1234567890123.456";
        QTest::newRow("seventeen digits") << "0.30000000000000004";
        QTest::newRow("many leading zeros") << "0.0000000000000000001";
        QTest::newRow("exponent") << "1.5e-05";
        QTest::newRow("trailing point") << "3.";
        QTest::newRow("leading point") << ".25";
        QTest::newRow("big") << "98765432109876543210";
    }

    void numbers_read_to_the_nearest_double()
    {
        QFETCH(QString, text);
        bool ok = false;
        const double expected = text.toDouble(&ok);
        QVERIFY(ok);
        // The same number fills all five fields: field 2 becomes the point's x, field 3 its y, and
        // field 5 the IR value times 1000.
        QVERIFY(read(title() + discharge_header(1) + QStringLiteral("%1,%1,%1,%1,%1\n").arg(text)));
        const QPointF v = cycle(0).voltage_series.points.value(0);
        // A float distance of 0 means the very same double, not merely a close one.
        QCOMPARE(qint64(qFloatDistance(v.x(), expected)), qint64(0));
        // Checked apart from QCOMPARE because -0.0 == 0.0 compares equal, so a lost minus sign on
        // "-0.00" would slip through otherwise.
        QCOMPARE(std::signbit(v.y()), std::signbit(expected));
        QCOMPARE(v.y(), expected);
        // Exact comparison: the reader is expected to scale the parsed double by 1000 the same way
        // the test does.
        QCOMPARE(cycle(0).ir_series.points.value(0).y(), expected * 1000);
    }

    void watt_hours_start_from_zero_in_every_discharge()
    {
        // Each discharge has one line at 0.003 Ah and 40 V, with a charge section between them.
        QVERIFY(read(title() + discharge_header(1) + QStringLiteral("1.0,0.003,40.00,10.00\n")
                     + charge_section(2) + discharge_header(2) + QStringLiteral("1.0,0.003,40.00,10.00\n")));
        QCOMPARE(station->cycles.size(), 2);
        // 40.0 * 0.003 = 0.12 Wh in both cycles, so the second discharge measures its amp-hour
        // step from zero, not from the first cycle's 0.003.
        const double first_line = 40.0 * 0.003;
        QVERIFY(qFuzzyCompare(cycle(0).watt_hours, first_line));
        QVERIFY(qFuzzyCompare(cycle(1).watt_hours, first_line));
    }

    void max_charge_time_reads_hours_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("seconds");
        // Hours become whole seconds, cut toward zero. For example, 1.5 h gives 5400 s, and 0.0001
        // h gives 0.36 s, which becomes 0.
        QTest::newRow("1") << "1" << 3600;
        QTest::newRow("1.5") << "1.5" << 5400;
        QTest::newRow("6") << "6" << 21600;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("truncated") << "0.0001" << 0;
    }

    void max_charge_time_reads_hours()
    {
        QFETCH(QString, value);
        QFETCH(int, seconds);
        QVERIFY(read(title() + header_line(QStringLiteral("Max Charge Time (h)"), value)));
        QCOMPARE(station->max_charge_time_s, seconds);
    }

    void timestamps_are_brought_to_the_format_length_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time");
        const QDate day(2020, 4, 16);
        QTest::newRow("seconds") << "2020-04-16 13:05:09" << QDateTime(day, QTime(13, 5, 9));
        // Milliseconds are dropped and a minute-only time gets seconds of 0.
        QTest::newRow("milliseconds") << "2020-04-16 13:05:09.876" << QDateTime(day, QTime(13, 5, 9));
        QTest::newRow("minutes") << "2020-04-16 13:05" << QDateTime(day, QTime(13, 5));
    }

    void timestamps_are_brought_to_the_format_length()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        QVERIFY(read(title() + discharge_header(1, text)));
        QCOMPARE(cycle(0).start_time, time);
    }

    void numbers_ignore_the_locale()
    {
        // The German locale uses a decimal comma. Reading "19.5" and "40.25" correctly and
        // rejecting "19,5" shows the reader ignores the default locale; cleanup restores the C
        // locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QVERIFY(read(title() + discharge_header(1) + QStringLiteral("1.5,0.125,40.25,10.50,0.052\n")
                     + QStringLiteral("Low Voltage Cutoff (V): 19.5\n")));
        QCOMPARE(station->low_voltage_cutoff, 19.5);
        QCOMPARE(cycle(0).voltage_series.points.value(0), QPointF(0.125, 40.25));
        QVERIFY(!read(title() + QStringLiteral("Low Voltage Cutoff (V): 19,5\n")));
    }

    void crlf_line_ends_read_alike()
    {
        QString text = two_cycle_log();
        // Every line feed gets a carriage return before it, including the one after the title.
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        QVERIFY(read(text));
        QCOMPARE(station->cycles.size(), 2);
        QCOMPARE(cycle(1).voltage_series.points.size(), 3);
    }

    void legacy_log_reads_parameters_and_cycles()
    {
        // Preset to values the log will overwrite (charge time) or must keep (IR measurement).
        station->max_charge_time_s = 1;
        station->measure_internal_resistance = false;
        QVERIFY(read(legacy_head() + legacy_body()));
        // 21600.7 seconds is cut to 21600, not rounded.
        QCOMPARE(station->max_charge_time_s, 21600);
        QCOMPARE(station->low_voltage_cutoff, 19.5);
        QCOMPARE(station->number_of_cycles, 3);
        QCOMPARE(station->final_voltage, 24.5);
        // Autocycle "True" makes prompt_to_discharge false: the two are inverse.
        QCOMPARE(station->prompt_to_discharge, false);
        QCOMPARE(station->profile_name, QStringLiteral("Pack B"));
        QCOMPARE(station->serial_number, QStringLiteral("SN9"));
        // Not named by the older format: kept.
        QCOMPARE(station->measure_internal_resistance, false);

        QCOMPARE(station->cycles.size(), 2);
        // Both cycles take the one start time from the head's date line.
        const QDateTime start(QDate(2020, 4, 16), QTime(13, 5, 9));
        QCOMPARE(cycle(0).start_time, start);
        QCOMPARE(cycle(1).start_time, start);
        const QVector<QPointF> volts{{0.003, 40.0}, {0.006, 39.9}, {0.009, 39.8}};
        QCOMPARE(cycle(0).voltage_series.points, volts);
        // The current series has one point per discharge line, the same count as the voltage
        // series.
        QCOMPARE(cycle(0).current_series.points.size(), 3);
        QCOMPARE(cycle(0).amp_hours, 0.009);
        // Only positive internal resistances are points.
        QCOMPARE(cycle(0).ir_series.points.size(), 1);
        QVERIFY(qFuzzyCompare(cycle(0).ir_series.points.at(0).y(), 52.0));
        QVERIFY(cycle(1).ir_series.points.isEmpty());
        // The older format integrates time by the trapezoid rule from a zero sample: the first
        // line spans 1 s at an average of (0 + 40) / 2 = 20 V and (0 + 10) / 2 = 5 A, and each
        // later line spans 1 s at the mean of its and the previous reading.
        const double wh = 1.0 / 3600 * 20 * 5 + 1.0 / 3600 * 39.95 * 10 + 1.0 / 3600 * 39.85 * 10;
        QVERIFY(qFuzzyCompare(cycle(0).watt_hours, wh));
        QVERIFY(qFuzzyCompare(cycle(1).watt_hours, 1.0 / 3600 * 20 * 5));
        // The final charge stores nothing.
        QCOMPARE(cycle(1).voltage_series.points.size(), 1);
    }

    void legacy_autocycle_and_charge_time_data()
    {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("autocycle");
        QTest::addColumn<int>("charge_time");
        QTest::addColumn<bool>("prompt");
        // Seconds are read as an integer with the decimals cut off. "0x10" reads as 16, while ".5"
        // (no whole part) and 2^32 fail. Autocycle is case-sensitive; a charge_time of -1 marks
        // rows whose read must fail.
        QTest::newRow("True, 21600.7 s") << "21600.7" << "True" << 21600 << false;
        QTest::newRow("False, 3600 s") << "3600" << "False" << 3600 << true;
        QTest::newRow("hexadecimal seconds") << "0x10" << "True" << 16 << false;
        QTest::newRow("only decimals") << ".5" << "True" << -1 << false;
        QTest::newRow("true in lower case") << "3600" << "true" << -1 << false;
        QTest::newRow("seconds beyond 32 bits") << "4294967296" << "True" << -1 << false;
    }

    void legacy_autocycle_and_charge_time()
    {
        QFETCH(QString, seconds);
        QFETCH(QString, autocycle);
        QFETCH(int, charge_time);
        QFETCH(bool, prompt);
        // Preset opposite to the expected value so the check shows the reader wrote it.
        station->prompt_to_discharge = !prompt;
        const bool ok = read(legacy_head(seconds, autocycle) + legacy_body());
        QCOMPARE(ok, charge_time >= 0);
        if (!ok)
            return;
        QCOMPARE(station->max_charge_time_s, charge_time);
        QCOMPARE(station->prompt_to_discharge, prompt);
    }

    void legacy_log_failures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        const QString head = legacy_head();
        // Copies the head before replacing, so each row changes only the default head text.
        auto changed = [&](const QString &from, const QString &to) { return QString(head).replace(from, to); };
        QTest::newRow("head only") << head << true;
        QTest::newRow("head and body") << head + legacy_body() << true;
        // "Test Parameters:" alone fails, but the complete head with no body reads.
        QTest::newRow("title only") << QStringLiteral("Test Parameters:\n") << false;
        // Dropping the Autocycle value leaves nine fields instead of ten, which fails.
        QTest::newRow("parameters of 9 fields") << changed(QStringLiteral("\tAutocycle\tTrue"),
                                                           QStringLiteral("\tAutocycle")) << false;
        QTest::newRow("parameter label changed") << changed(QStringLiteral("LV Cutoff"), QStringLiteral("LV cutoff"))
                                                 << false;
        QTest::newRow("cutoff not a number") << changed(QStringLiteral("19.5"), QStringLiteral("low")) << false;
        // The cycle count must be an integer: "3.0" fails while "0o3" reads.
        QTest::newRow("cycles with decimals") << changed(QStringLiteral("\t3\t"), QStringLiteral("\t3.0\t"))
                                              << false;
        QTest::newRow("cycles in octal") << changed(QStringLiteral("\t3\t"), QStringLiteral("\t0o3\t")) << true;
        QTest::newRow("details line missing") << changed(QStringLiteral("Battery Details:\n"), QString()) << false;
        QTest::newRow("nominal voltage not a number") << changed(QStringLiteral("25.2"), QStringLiteral("x"))
                                                      << false;
        QTest::newRow("serial label changed") << changed(QStringLiteral("Serial #:"), QStringLiteral("Serial:"))
                                              << false;
        QTest::newRow("date label changed")
            << changed(QStringLiteral("minute/second:"), QStringLiteral("minute/sec:")) << false;
        // The date needs six fields, each non-negative and small enough; 256 seconds fails. A date
        // that does not exist, such as day 30 of month 2, still reads.
        QTest::newRow("date of 5 fields") << changed(QStringLiteral("4_16_2020_13_5_9"),
                                                     QStringLiteral("4_16_2020_13_5")) << false;
        QTest::newRow("date field too big") << changed(QStringLiteral("4_16_2020_13_5_9"),
                                                       QStringLiteral("4_16_2020_13_5_256")) << false;
        QTest::newRow("negative month") << changed(QStringLiteral("4_16_2020_13_5_9"),
                                                   QStringLiteral("-4_16_2020_13_5_9")) << false;
        QTest::newRow("impossible date") << changed(QStringLiteral("4_16_2020_13_5_9"),
                                                    QStringLiteral("2_30_2020_13_5_9")) << true;
        // The IR column may be absent, but when present its heading must be exactly "Internal
        // Resistance (mOhms)".
        QTest::newRow("heading of 4 fields")
            << changed(QStringLiteral("\tInternal Resistance (mOhms)"), QString()) << true;
        QTest::newRow("fifth heading other")
            << changed(QStringLiteral("Internal Resistance (mOhms)"), QStringLiteral("IR (mOhms)")) << false;
        QTest::newRow("heading changed") << changed(QStringLiteral("Voltage (V)"), QStringLiteral("Volts")) << false;
        // As in the current format, an empty line inside the body fails.
        QTest::newRow("empty line in the body")
            << head + QStringLiteral("Charge cycle: 1\n\n10\t0\t25.0\t-1.0\n") << false;
        // After the last whole line, as in the current format.
        QTest::newRow("empty line at the end") << head + QStringLiteral("Charge cycle: 1\n\n") << true;
        QTest::newRow("body line cut short") << head + QStringLiteral("Charge cycle: 1\n10\t0\t2") << true;
        QTest::newRow("NUL bytes at the end") << head + QStringLiteral("Charge cycle: 1\n") + QString(64, QChar(0))
                                              << true;
        QTest::newRow("empty line in the head") << changed(QStringLiteral("Battery Details:\n"),
                                                           QStringLiteral("\nBattery Details:\n")) << false;
        // One-field lines must be a known marker. "Charge cycle:" needs a blank or a tab before
        // its number, and a two-field line with another label fails.
        QTest::newRow("unknown one-field line") << head + QStringLiteral("Pause\n") << false;
        QTest::newRow("charge cycle without blank") << head + QStringLiteral("Charge cycle:1\n") << false;
        QTest::newRow("charge cycle with tab") << head + QStringLiteral("Charge cycle:\t1\n") << true;
        QTest::newRow("unknown two-field line") << head + QStringLiteral("Rest cycle: 1\n") << false;
        QTest::newRow("three fields") << head + QStringLiteral("1\t2\t3\n") << false;
        QTest::newRow("data word") << head + QStringLiteral("Discharge cycle: 1\n1\tx\t40\t10\n") << false;
        QTest::newRow("IR word") << head + QStringLiteral("Discharge cycle: 1\n1\t0.1\t40\t10\tx\n") << false;
        // Data before a section or after "Test Complete" still reads.
        QTest::newRow("data before a section") << head + QStringLiteral("1\t0.1\t40\t10\n") << true;
        QTest::newRow("data after test complete")
            << head + QStringLiteral("Test Complete\n1\t0.1\t40\t10\n") << true;
        QTest::newRow("cutoff nan") << changed(QStringLiteral("19.5"), QStringLiteral("nan")) << false;
        QTest::newRow("final voltage inf") << changed(QStringLiteral("24.5"), QStringLiteral("inf")) << false;
        QTest::newRow("nominal voltage nan") << changed(QStringLiteral("25.2"), QStringLiteral("nan")) << false;
        QTest::newRow("nominal amp-hours -inf") << changed(QStringLiteral("\t10\n"), QStringLiteral("\t-inf\n"))
                                                << false;
        QTest::newRow("data nan") << head + QStringLiteral("Discharge cycle: 1\n1\t0.1\tnan\t10\n") << false;
        // Unlike in the current format, charge lines here are parsed: a non-finite current fails.
        QTest::newRow("data nan outside a discharge") << head + QStringLiteral("Charge cycle: 1\n1\t0\t25\tinf\n")
                                                      << false;
        QTest::newRow("IR inf") << head + QStringLiteral("Discharge cycle: 1\n1\t0.1\t40\t10\tinf\n") << false;
    }

    void legacy_log_failures()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(read(text), ok);
    }

    void legacy_impossible_date_is_taken()
    {
        QString text = legacy_head() + legacy_body();
        text.replace(QStringLiteral("4_16_2020_13_5_9"), QStringLiteral("2_30_2020_13_5_9"));
        QVERIFY(read(text));
        // The impossible date is accepted but leaves the start time invalid rather than shifted to
        // a real day.
        QVERIFY(!cycle(0).start_time.isValid());
    }

    void legacy_start_in_a_skipped_hour_is_the_nearest_time()
    {
        // The local time zone is switched for this case only; the test needs zone data to be
        // installed.
        const LocalZone berlin("Europe/Berlin");
        QVERIFY2(berlin.ok(), "time zone Europe/Berlin missing: install tzdata");
        QString text = legacy_head() + legacy_body();
        // The replacement date line gives a local time of 02:40 inside the hour the zone skips.
        text.replace(QStringLiteral("4_16_2020_13_5_9"), QStringLiteral("3_29_2026_2_40_0"));
        QVERIFY(read(text));
        // Expected to move forward to 03:00 at UTC+2 (7200 s), the first valid time after the gap.
        QCOMPARE(cycle(0).start_time, QDateTime(QDate(2026, 3, 29), QTime(3, 0, 0)));
        QCOMPARE(cycle(0).start_time.offsetFromUtc(), 7200);
    }

    void legacy_watt_hours_run_on_in_the_section()
    {
        // A charge section between discharges moves the previous time only.
        QVERIFY(read(legacy_head() + QStringLiteral("Discharge cycle: 1\n1.0\t0.003\t40.0\t10.0\n"
                                                    "Charge cycle: 2\n3600\t0\t25.0\t-1.0\n")));
        QVERIFY(qFuzzyCompare(cycle(0).watt_hours, 1.0 / 3600 * 20 * 5));
    }

    void load_log_opens_both_logs_and_reads()
    {
        // The name before the extension is kept and the extension swapped, so the event log
        // expected is "Pack A_SN7.txt" in the same folder.
        const QString data = path(QStringLiteral("Pack A_SN7.csv"));
        QVERIFY(write_test_file(data, two_cycle_log().toUtf8()));
        QSignalSpy cycles_changed(station.get(), &TestStation::sig_max_cycle_change);
        QList<int> cycles_at_change;
        const QObject receiver;  // the connection goes with it
        connect(station.get(), &TestStation::sig_max_cycle_change, &receiver,
                [&] { cycles_at_change << station->cycles.size(); });
        QSignalSpy repaint(station.get(), &TestStation::sig_repaint_chart_request);
        ModalAnswerer answerer;
        load_log(answerer, *station, {data});
        // A successful load shows no message box; the file dialog goes through dialog_handler and
        // is not counted here.
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(dialogs.size(), 1);
        // The dialog starts in the station's log directory with the CSV filter selected out of
        // two.
        QCOMPARE(dialogs.at(0), (QStringList{QStringLiteral("Select Log File"), dir.path(),
                                             QStringLiteral("CSV Files (*.csv)"),
                                             QStringLiteral("All Files (*.*);;CSV Files (*.csv)")}));
        QCOMPARE(station->cycles.size(), 2);
        QVERIFY(station->data_log && station->data_log->isOpen());
        QVERIFY(station->data_log->isWritable());
        QCOMPARE(station->data_log->fileName(), data);
        QVERIFY(station->event_log && station->event_log->isOpen());
        QCOMPARE(station->event_log->fileName(), path(QStringLiteral("Pack A_SN7.txt")));
        // After loading, the data log's position is at its end, so later writes append to it.
        QCOMPARE(station->data_log->pos(), station->data_log->size());
        QCOMPARE(station->serial_number_label.text(), QStringLiteral("SN7"));
        QCOMPARE(station->phase(), int(TestStation::ConfigureTest));
        // The configure phase is named "Preview" while a loaded log is shown.
        QCOMPARE(station->phase_name(TestStation::ConfigureTest), QStringLiteral("Preview"));
        QVERIFY(cycles_changed.count() >= 1);
        QCOMPARE(repaint.count(), 1);
        // The last cycle read announced itself; the load says it once more,
        // not twice.
        QCOMPARE(cycles_at_change.mid(cycles_at_change.indexOf(2)), (QList<int>{2, 2}));
        // Loading changes nothing on disk.
        QCOMPARE(test_file_content(data), two_cycle_log().toUtf8());
    }

    void load_log_of_a_running_test_asks_first_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("asked");
        QTest::newRow("configure test") << int(TestStation::ConfigureTest) << false;
        QTest::newRow("discharging") << int(TestStation::Discharging) << true;
        QTest::newRow("done") << int(TestStation::Done) << true;
    }

    void load_log_of_a_running_test_asks_first()
    {
        QFETCH(int, phase);
        QFETCH(bool, asked);
        // One cycle is in progress, so an unchanged cycle count afterwards shows nothing was
        // unloaded.
        station->start_new_cycle();
        station->current_phase = phase;
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::No);
        // With no files given, any file dialog is cancelled; a confirmation answered No stops
        // before the dialog.
        load_log(answerer, *station, {});
        QCOMPARE(answerer.seen(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(answerer.titles.value(0), QStringLiteral("Confirmation"));
            QCOMPARE(answerer.texts.value(0),
                     QStringLiteral("Loading a log file will terminate the current test. Continue anyway?"));
        }
        // No, or a cancelled dialog: the test goes on untouched.
        QCOMPARE(dialogs.size(), asked ? 0 : 1);
        QCOMPARE(station->phase(), phase);
        QCOMPARE(station->cycles.size(), 1);
    }

    void load_log_of_a_file_in_use_is_refused_and_asks_again()
    {
        const QString in_use = path(QStringLiteral("A_1.csv"));
        const QString free = path(QStringLiteral("B_2.csv"));
        QVERIFY(write_test_file(in_use, two_cycle_log().toUtf8()));
        QVERIFY(write_test_file(free, (title() + charge_section(1) + discharge_section(1)).toUtf8()));
        TestStation other(nullptr, nullptr);
        other.data_log = new QFile(in_use);
        other.event_log = new QFile(path(QStringLiteral("A_1.txt")));
        // The other station holds the first file open as its data log with its event log, so Load
        // Log must treat it as in use.
        QVERIFY(other.open_log_files());

        ModalAnswerer answerer;
        // The same file by another spelling is still the same file.
        const QString other_spelling = dir.path() + QStringLiteral("/./A_1.csv");
        const QString link = path(QStringLiteral("link"));
        // Creates the symlink to the temporary directory unless an earlier run of this case
        // already left it there, since dir outlives single cases.
        QVERIFY(QFileInfo(link).isSymLink() || QFile::link(dir.path(), link));
        const QString linked_folder = link + QStringLiteral("/A_1.csv");
        // The four dialogs get, in turn, the held file by its plain path, by a "/./" path and
        // through the symlinked folder, then the free file. Each refusal leads to a new dialog.
        load_log(answerer, *station, {in_use, other_spelling, linked_folder, free});
        const QString refused = QStringLiteral("That log file is currently in use.");
        QCOMPARE(answerer.texts, (QStringList{refused, refused, refused}));
        QCOMPARE(answerer.titles.value(0), QStringLiteral("Error"));
        QCOMPARE(dialogs.size(), 4);
        QCOMPARE(station->data_log->fileName(), free);
        // The free file holds one discharge; the other station's cycles stay untouched at 0.
        QCOMPARE(station->cycles.size(), 1);
        QCOMPARE(other.cycles.size(), 0);

        // Its own open log is in use as well; cancelling keeps the station as it was.
        load_log(answerer, *station, {free});
        QCOMPARE(answerer.texts.size(), 4);
        QCOMPARE(station->data_log->fileName(), free);
        QCOMPARE(station->cycles.size(), 1);
    }

    // A copy of a log under another extension has the same event log: while
    // another station runs a test on the original, Load Log of the copy
    // refuses that event log as held by the station, also where the file
    // system gives no locks, and both logs stay as they are.
    void load_log_of_a_copy_whose_event_log_another_station_holds_data()
    {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<int>("flock_error");
        // Both copies map to the event log "A_1.txt": one by a different extension, one by the
        // same extension in other case. Each runs with and without file-system locks.
        for (const char *copy : {"A_1.dat", "A_1.CSV"}) {
            QTest::addRow("%s, file-system locks", copy) << copy << 0;
            QTest::addRow("%s, no file-system locks", copy) << copy << ENOLCK;
        }
    }

    void load_log_of_a_copy_whose_event_log_another_station_holds()
    {
        QFETCH(QString, copy);
        QFETCH(int, flock_error);
        // ENOLCK makes the lock calls report that the file system gives no locks, so refusal must
        // come from the station's own record of held logs.
        set_flock_error(flock_error);
        // The fixed clock makes the timestamp of the other station's next event line predictable.
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
        const QByteArray log = two_cycle_log().toUtf8();
        const QByteArray events = "2026-03-01 11:00:00 Switching to phase Charging because User clicked 'Start'.\n";
        const QString event_name = path(QStringLiteral("A_1.txt"));
        QVERIFY(write_test_file(path(QStringLiteral("A_1.csv")), log));
        QVERIFY(write_test_file(path(copy), log));
        QVERIFY(write_test_file(event_name, events));
        TestStation other(nullptr, nullptr);
        other.data_log = new QFile(path(QStringLiteral("A_1.csv")));
        other.event_log = new QFile(event_name);
        QVERIFY(other.open_log_files());

        ModalAnswerer answerer;
        load_log(answerer, *station, {path(copy)});
        // The message names the event log in native separators, not the chosen copy.
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("The log file '%1' is currently in use by another station.")
                                                 .arg(QDir::toNativeSeparators(event_name))});
        QCOMPARE(answerer.titles, QStringList{QStringLiteral("Error")});
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        QVERIFY(station->cycles.isEmpty());
        QCOMPARE(test_file_content(path(copy)), log);
        // The other station's test writes on into its event log alone.
        other.log_event(QStringLiteral("next"));
        // Only the other station's line is appended: the refused load wrote nothing into the
        // shared event log.
        QCOMPARE(test_file_content(event_name), events + "2026-03-01 12:00:00 next\n");
    }

    void load_log_without_an_extension_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain folder") << "logs";
        // The folder's full stop must not be taken as the file's extension, so no "logs.txt" may
        // appear beside the folder.
        QTest::newRow("folder with a full stop") << "logs.old";
    }

    void load_log_without_an_extension()
    {
        QFETCH(QString, folder);
        QVERIFY(QDir(dir.path()).mkpath(folder));
        const QString data = dir.filePath(folder + QStringLiteral("/datalog"));
        QVERIFY(write_test_file(data, two_cycle_log().toUtf8()));
        ModalAnswerer answerer;
        load_log(answerer, *station, {data});
        QCOMPARE(answerer.texts, QStringList{QStringLiteral(
                                     "Could not create new filename by changing extension of '%1' to '.txt'.")
                                                 .arg(data)});
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        QVERIFY(station->cycles.isEmpty());
        // No event log appeared anywhere.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("logs.txt"))));
    }

    void load_log_that_does_not_read_unloads()
    {
        const QString data = path(QStringLiteral("bad.csv"));
        // The extra empty line and charge 4 make the read fail, with the whole log read before
        // that point.
        const QByteArray text = (two_cycle_log() + QStringLiteral("\n") + charge_section(4)).toUtf8();
        QVERIFY(write_test_file(data, text));
        station->profile_name = QStringLiteral("Before");
        ModalAnswerer answerer;
        load_log(answerer, *station, {data});
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Unable to read log file.")});
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        QVERIFY(station->cycles.isEmpty());
        QVERIFY(!station->current_cycle);
        // After a failed read the station is back in the configure phase with no logs open, and
        // the file on disk is unchanged.
        QCOMPARE(station->phase(), int(TestStation::ConfigureTest));
        QCOMPARE(test_file_content(data), text);
    }

    // Everything a log can name, with every field the widgets show.
    QStringList parameters_shown() const
    {
        const TestStation &s = *station;
        // Doubles are formatted with 17 significant digits so any change to them shows in the
        // comparison. The list ends with the texts the named input widgets display.
        return {s.profile_name,
                s.serial_number,
                QString::number(s.serial_number_edited),
                QString::number(s.number_of_cycles),
                QString::number(s.max_charge_time_s),
                QString::number(s.low_voltage_cutoff, 'g', 17),
                QString::number(s.final_voltage, 'g', 17),
                QString::number(s.detect_full_charge),
                QString::number(s.prompt_to_discharge),
                QString::number(s.measure_internal_resistance),
                QString::number(s.ir_test_interval_ah, 'g', 17),
                station->findChild<QLineEdit *>(QStringLiteral("leProfileName"))->text(),
                station->findChild<QLineEdit *>(QStringLiteral("leSerialNumber"))->text(),
                station->findChild<QLineEdit *>(QStringLiteral("leLowVoltageCutoff"))->text(),
                station->findChild<QLineEdit *>(QStringLiteral("leMaxChargeTime"))->text(),
                station->findChild<QSpinBox *>(QStringLiteral("sbNumberOfCycles"))->text()};
    }

    // A log that names other values and then turns out not to read leaves
    // the station's own values in place, fields and widgets alike.
    void rejected_log_leaves_the_parameters_as_they_were_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("current format, bad line after the values")
            << title() + charge_section(1) + discharge_section(1) + QStringLiteral("not a line of a log\n");
        QTest::newRow("current format, empty line inside")
            << title() + charge_section(1) + QStringLiteral("\n") + discharge_section(1);
        QTest::newRow("older format, bad body line")
            << legacy_head() + legacy_body() + QStringLiteral("1\t2\t3\n");
    }

    void rejected_log_leaves_the_parameters_as_they_were()
    {
        QFETCH(QString, text);
        station->profile_name = QStringLiteral("Before");
        station->serial_number = QStringLiteral("SN-1");
        station->serial_number_edited = true;
        station->number_of_cycles = 7;
        station->max_charge_time_s = 3 * 3600;
        station->low_voltage_cutoff = 11.25;
        station->final_voltage = 13.5;
        station->detect_full_charge = false;
        station->prompt_to_discharge = false;
        station->measure_internal_resistance = false;
        station->ir_test_interval_ah = 0.75;
        // Pushes the preset values into the widgets so the before snapshot covers both fields and
        // widgets.
        station->parameters_to_widgets();
        const QStringList before = parameters_shown();

        QVERIFY(write_test_file(path(), text.toUtf8()));
        station->data_log = new QFile(path());
        station->event_log = new QFile(path(QStringLiteral("fixture.txt")));
        QVERIFY(station->open_log_files());
        ModalAnswerer answerer;
        // Called directly on logs opened by open_log_files, without the file dialog. The answerer
        // still records the error message box.
        QVERIFY(!station->load_log_file());
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Unable to read log file.")});
        QVERIFY(!station->data_log);
        QVERIFY(station->cycles.isEmpty());
        // Every field and widget text matches the snapshot, although each log first named other
        // values before failing.
        QCOMPARE(parameters_shown(), before);
    }

    // The older format is only read: a test that went on in it would append
    // sections that no reader reads, so Start refuses and the file stays.
    void start_on_a_loaded_log_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("goes_on");
        QTest::newRow("current format") << two_cycle_log() << true;
        QTest::newRow("older format") << legacy_head() + legacy_body() << false;
    }

    void start_on_a_loaded_log()
    {
        QFETCH(QString, text);
        QFETCH(bool, goes_on);
        const QString data = path(QStringLiteral("Pack B_SN9.csv"));
        QVERIFY(write_test_file(data, text.toUtf8()));
        ModalAnswerer answerer;
        load_log(answerer, *station, {data});
        QCOMPARE(answerer.seen(), 0);
        QVERIFY(station->data_log);
        // Start on the loaded log either continues the test or refuses the older format.
        QVERIFY(QMetaObject::invokeMethod(station.get(), "on_pbStartSkip_clicked"));
        if (goes_on) {
            QCOMPARE(station->phase(), int(TestStation::Charging));
            // The new charge section is appended right after the old content, which stays byte for
            // byte.
            QVERIFY(test_file_content(data).startsWith(text.toUtf8() + "Charge Number:"));
            return;
        }
        QCOMPARE(answerer.texts,
                 QStringList{QStringLiteral("The log file '%1' is in the older tab-separated format: it can be "
                                            "viewed, but no test can go on in it. Start the test in a new log "
                                            "instead.")
                                 .arg(QDir::toNativeSeparators(data))});
        QCOMPARE(answerer.titles, QStringList{QStringLiteral("Error")});
        QCOMPARE(station->phase(), int(TestStation::ConfigureTest));
        QVERIFY(station->data_log && station->data_log->isOpen());
        // The refused log stays open and unchanged, with the station still in the configure phase.
        QCOMPARE(test_file_content(data), text.toUtf8());
    }

    void load_log_of_a_read_only_file_reports()
    {
        const QString data = path(QStringLiteral("locked.csv"));
        QVERIFY(write_test_file(data, two_cycle_log().toUtf8()));
        ReadOnlyPath lock(data);
        // The case is skipped where read-only permissions cannot be set.
        if (!lock.ok())
            QSKIP("cannot make a file read-only here");
        ModalAnswerer answerer;
        load_log(answerer, *station, {data});
        // Opening without write permission fails the load, and no log stays held.
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Could not open log file with write permission.")});
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
    }

    void loaded_log_cut_short_is_cut_back_before_more_is_written()
    {
        // The power failed mid-write: "1" of "1.30" is left of the last line,
        // and the event log's last line lost its end too.
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
        const QString data = path(QStringLiteral("Pack A_SN7.csv"));
        const QString events = path(QStringLiteral("Pack A_SN7.txt"));
        // The whole part ends at one discharge line of 840 s, 0.303 Ah, 23.84 V and 1.30 A.
        const QByteArray whole = (title() + discharge_header(1) + QStringLiteral("840.0,0.303,23.84,1.30\n")).toUtf8();
        const QByteArray whole_events = "2026-03-01 10:00:00 Switching to phase Discharging because User clicked 'Skip'\n";
        QVERIFY(write_test_file(data, whole + "900.0,0.325,23.75,1"));
        QVERIFY(write_test_file(events, whole_events + "2026-03-01 10:1"));
        ModalAnswerer answerer;
        load_log(answerer, *station, {data});
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(station->cycles.size(), 1);
        // The cut line, though it has four fields, is not read, so the cycle keeps only the 0.303
        // Ah point.
        QCOMPARE(cycle(0).current_series.points, (QVector<QPointF>{{0.303, 1.30}}));
        QCOMPARE(cycle(0).amp_hours, 0.303);
        // Viewing leaves the files as they are.
        QCOMPARE(test_file_content(data), whole + "900.0,0.325,23.75,1");
        QCOMPARE(test_file_content(events), whole_events + "2026-03-01 10:1");

        // Continuing cuts both back to their whole lines first.
        QVERIFY(QMetaObject::invokeMethod(station.get(), "on_pbStartSkip_clicked"));
        // Start after viewing switches to Charging, which needs the cut-back first.
        QCOMPARE(station->phase(), int(TestStation::Charging));
        const QByteArray after = test_file_content(data);
        QCOMPARE(after.left(whole.size()), whole);
        // The next charge is numbered 2, following discharge 1, with its value in column 30.
        QVERIFY(after.mid(whole.size()).startsWith("Charge Number:               2\n"));
        // The event log is cut back before it gets notes, first about itself, then about the data
        // log, then the phase switch. Each note is stamped 12:00:00 by the fixed clock.
        QCOMPARE(test_file_content(events),
                 whole_events + "2026-03-01 12:00:00 incomplete last line dropped from the event log\n"
                                "2026-03-01 12:00:00 incomplete last line dropped from the data log\n"
                                "2026-03-01 12:00:00 Switching to phase Charging because User clicked 'Skip'\n");
        // Reading again after the new charge section still gives one cycle, since charge 2 has no
        // discharge yet.
        QVERIFY(station->read_log_file());
        QCOMPARE(station->cycles.size(), 1);
        QCOMPARE(cycle(0).current_series.points, (QVector<QPointF>{{0.303, 1.30}}));
    }

    // A station on the simulated tester discharging at 24 V, one line every
    // 10 s: each number of runs is the current of 10 minutes, 0 for a pause
    // (whose lines are not logged); "|" ends the run, and the next one
    // continues the test in the same log, 3 hours later. Load Log of those
    // files must give the watt-hours that the stations counted live.
    void reloaded_watt_hours_agree_with_the_live_figures_data()
    {
        QTest::addColumn<QString>("runs");
        QTest::newRow("steady") << "2,2,2";
        QTest::newRow("pause") << "2,0,2";
        QTest::newRow("pause first") << "0,2,0,2";
        QTest::newRow("continued test") << "2|2,0,2";
    }

    void reloaded_watt_hours_agree_with_the_live_figures()
    {
        QFETCH(QString, runs);
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
        const QString data = path(QStringLiteral("Pack A_SN7.csv"));
        // One entry per cycle, taken from the live station at the end of each run.
        QList<double> live_watt_hours;  // per cycle
        for (const QString &run : runs.split(QLatin1Char('|'))) {
            // A fresh simulator per run, set to keep fixed readings in the discharge state
            // whatever commands the station sends.
            SimulatedTester sim;
            QVERIFY(sim.is_open());
            sim.ignore_commands = true;
            sim.fixed_readings = true;
            sim.state_letter = 'D';
            sim.fixed_voltage = 24.0;
            // The device link on the simulator's slave side, passed as the station's second
            // constructor argument.
            auto *link = new Kelvane(sim.slave_name());
            TestStation live(nullptr, link);
            live.log_directory = dir.path();
            live.measure_internal_resistance = false;
            live.low_voltage_cutoff = 19.0;
            // The first run opens new logs and starts the test. Later runs continue in the same
            // log through Load Log and Start, with the cycle count read back equal to the runs so
            // far.
            if (live_watt_hours.isEmpty()) {
                live.profile_name = QStringLiteral("Pack A");
                live.serial_number = QStringLiteral("SN7");
                QVERIFY(open_fresh_logs(live, data, path(QStringLiteral("Pack A_SN7.txt"))));
                live.write_log_header();
                live.switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
            } else {
                ModalAnswerer answerer;
                load_log(answerer, live, {data});
                QCOMPARE(answerer.seen(), 0);
                QCOMPARE(live.cycles.size(), live_watt_hours.size());
                QVERIFY(QMetaObject::invokeMethod(&live, "on_pbStartSkip_clicked"));
                QCOMPARE(live.phase(), int(TestStation::Charging));
            }
            // One tester line while Charging, before the switch to Discharging.
            QVERIFY(send_tester_line(sim, *link, 1000));
            live.switch_phase(TestStation::Discharging, QStringLiteral("User clicked 'Skip'"));
            for (const QString &amps : run.split(QLatin1Char(','))) {
                // Each value in the run holds for 60 lines of 10 s, that is 10 minutes.
                sim.fixed_current = amps.toDouble();
                for (int i = 0; i < 60; ++i)
                    QVERIFY(send_tester_line(sim, *link, 10000));
            }
            QCOMPARE(live.phase(), int(TestStation::Discharging));
            live_watt_hours << live.current_cycle->watt_hours;
            // Three hours pass before the next run continues the test.
            Clock::advance_ms(3 * 3600 * 1000);
        }

        ModalAnswerer answerer;
        load_log(answerer, *station, {data});
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(station->cycles.size(), live_watt_hours.size());
        for (int i = 0; i < live_watt_hours.size(); ++i) {
            const double live = live_watt_hours.at(i);
            // Every cycle here has at least one 10-minute stretch at 2 A: 24 V * 2 A * 1/6 h = 8
            // Wh, above 7.5.
            QVERIFY(live > 7.5);
            // The reloaded figure must be within 1% of the live one.
            QVERIFY2(std::fabs(cycle(i).watt_hours - live) <= 0.01 * live,
                     qPrintable(QStringLiteral("cycle %1: %2 Wh live, %3 Wh reloaded")
                                    .arg(i + 1)
                                    .arg(live)
                                    .arg(cycle(i).watt_hours)));
        }
    }

    void engine_written_test_reads_back_whole()
    {
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
        SimulatedTester sim;
        QVERIFY(sim.is_open());
        // Starts the simulator with 0.5 Ah already discharged.
        sim.discharged_ah = 0.5;
        auto *link = new Kelvane(sim.slave_name());
        TestStation live(nullptr, link);
        live.log_directory = dir.path();
        live.profile_name = QStringLiteral("Pack A");
        live.serial_number = QStringLiteral("RT1");
        live.serial_number_edited = true;
        live.number_of_cycles = 2;
        live.max_charge_time_s = 3600;
        live.low_voltage_cutoff = 19.25;
        live.final_voltage = 24.5;
        live.ir_test_interval_ah = 0.4;
        live.prompt_to_discharge = false;
        ModalAnswerer answerer;
        // Start with no log loaded and a serial number set begins a new test without any message
        // box.
        QVERIFY(QMetaObject::invokeMethod(&live, "on_pbStartSkip_clicked"));
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(live.phase(), int(TestStation::Charging));
        // Feeds tester lines until the station reaches Done, with limits passed to the helper.
        QVERIFY(run_lines_until(sim, *link, [&] { return live.phase() == TestStation::Done; }, 30000, 3000));
        QCOMPARE(live.cycles.size(), 2);

        // Opens the log that the live station wrote, named from its profile name and serial
        // number.
        station->data_log = new QFile(path(QStringLiteral("Pack A_RT1.csv")));
        QVERIFY(station->data_log->open(QIODevice::ReadWrite | QIODevice::Text));
        QVERIFY(station->read_log_file());
        QCOMPARE(station->profile_name, live.profile_name);
        QCOMPARE(station->serial_number, live.serial_number);
        QCOMPARE(station->max_charge_time_s, live.max_charge_time_s);
        QCOMPARE(station->low_voltage_cutoff, live.low_voltage_cutoff);
        QCOMPARE(station->final_voltage, live.final_voltage);
        QCOMPARE(station->detect_full_charge, live.detect_full_charge);
        QCOMPARE(station->prompt_to_discharge, live.prompt_to_discharge);
        QCOMPARE(station->measure_internal_resistance, live.measure_internal_resistance);
        QCOMPARE(station->ir_test_interval_ah, live.ir_test_interval_ah);
        QCOMPARE(station->cycles.size(), 2);
        for (int c = 0; c < 2; ++c) {
            const TestCycle &written = *live.cycles.at(c);
            const TestCycle &read_back = *station->cycles.at(c);
            QCOMPARE(read_back.start_time, written.start_time);
            QVERIFY(written.voltage_series.points.size() > 100);
            QCOMPARE(read_back.voltage_series.points.size(), written.voltage_series.points.size());
            QCOMPARE(read_back.current_series.points.size(), written.current_series.points.size());
            for (int i = 0; i < written.voltage_series.points.size(); ++i) {
                const QPointF w = written.voltage_series.points.at(i);
                const QPointF r = read_back.voltage_series.points.at(i);
                // Tolerances match rounding to three decimals for amp-hours and two for voltage
                // and current, plus 1e-9 for binary error.
                QVERIFY(std::fabs(w.x() - r.x()) <= 0.0005 + 1e-9);
                QVERIFY(std::fabs(w.y() - r.y()) <= 0.005 + 1e-9);
                const QPointF wi = written.current_series.points.at(i);
                const QPointF ri = read_back.current_series.points.at(i);
                QVERIFY(std::fabs(wi.y() - ri.y()) <= 0.005 + 1e-9);
            }
            // The amp-hour total agrees to within the same three-decimal rounding.
            QVERIFY(std::fabs(read_back.amp_hours - written.amp_hours) <= 0.0005 + 1e-9);
            // The reader integrates the rounded samples by the trapezoid rule
            // from a zero sample; the engine each line over its interval.
            QVERIFY2(std::fabs(read_back.watt_hours - written.watt_hours) <= 0.01 * written.watt_hours,
                     qPrintable(QStringLiteral("%1 %2").arg(read_back.watt_hours).arg(written.watt_hours)));
            QVERIFY(written.ir_series.points.size() >= 1);
            QCOMPARE(read_back.ir_series.points.size(), written.ir_series.points.size());
            for (int i = 0; i < written.ir_series.points.size(); ++i) {
                const QPointF w = written.ir_series.points.at(i);
                const QPointF r = read_back.ir_series.points.at(i);
                // The data line carries the amp-hours after the completing line.
                QVERIFY(r.x() >= w.x() - 0.0005 && r.x() <= w.x() + 0.01);
                // Resistances agree to within 0.5 mOhm.
                QVERIFY(std::fabs(w.y() - r.y()) <= 0.5 + 1e-9);
            }
        }
    }
};

QTEST_MAIN(TestLogReader)
#include "tst_logreader.moc"
