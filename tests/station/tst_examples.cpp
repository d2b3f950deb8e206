#include "station/testcycle.h"
#include "station/teststation.h"

#include "settings/clock.h"
#include "station/preexistinglogfiledialog.h"

#include "support/localzone.h"
#include "support/modalanswerer.h"
#include "support/stationdriver.h"
#include "support/stationenvironment.h"
#include "support/stationlogs.h"
#include "support/testfiles.h"
#include "support/unshrinkablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// The bytes through the end of the first line that begins with line_start.
QByteArray through_line(const QByteArray &bytes, const QByteArray &line_start)
{
    const int at = bytes.indexOf("\n" + line_start);
    return at < 0 ? QByteArray() : bytes.left(bytes.indexOf('\n', at + 1) + 1);
}

// Where the second-to-last line of whole lines begins.
int last_two_lines_start(const QByteArray &bytes)
{
    return bytes.lastIndexOf('\n', bytes.lastIndexOf('\n', bytes.size() - 2) - 1) + 1;
}

// The bytes up to the last line feed: the whole lines of a cut file.
QByteArray whole_lines(const QByteArray &bytes)
{
    return bytes.left(bytes.lastIndexOf('\n') + 1);
}

// The log with every "Software Version:" line replaced by line (newline
// included).
QByteArray with_version_lines(const QByteArray &log, const QByteArray &line)
{
    QByteArray out;
    for (const QByteArray &each : log.split('\n').mid(0, log.count('\n')))
        out += each.startsWith("Software Version:") ? line : each + '\n';
    return out;
}

// The same text as a Windows editor saves it.
QByteArray with_crlf(QByteArray text)
{
    return text.replace('\n', "\r\n");
}

// A row of the table in text and whole columns: whole is the log as it
// was written before the cut, which reads as text should.
void add_load_row(const QString &name, const QByteArray &text)
{
    QByteArray whole = whole_lines(text);
    while (whole.endsWith("\n\n"))
        whole = whole_lines(whole.left(whole.size() - 1));
    QTest::newRow(qPrintable(name)) << text << whole;
}

// Rows that cut text at every position within its last two lines (and at
// its end), bare and followed by a run of NUL bytes; the row names begin
// with name.
void add_cut_rows(const QString &name, const QByteArray &text)
{
    for (int at = last_two_lines_start(text); at <= text.size(); ++at) {
        for (const bool nul_run : {false, true})
            add_load_row(QStringLiteral("%1, cut at %2%3").arg(name).arg(at).arg(nul_run ? ", NUL run" : ""),
                         text.left(at) + (nul_run ? QByteArray(1024, '\0') : QByteArray()));
    }
}

// What a read leaves in one cycle.
struct CycleFigures
{
    QVector<QPointF> volts, amps, ir;
    double amp_hours = 0;
    double watt_hours = 0;
};

QList<CycleFigures> cycle_figures(const TestStation &station)
{
    QList<CycleFigures> figures;
    for (const TestCycle *cycle : station.cycles)
        figures << CycleFigures{cycle->voltage_series.points, cycle->current_series.points, cycle->ir_series.points,
                                cycle->amp_hours, cycle->watt_hours};
    return figures;
}

// Every point of every series, and the totals, of every cycle.
void compare_figures(const QList<CycleFigures> &read, const QList<CycleFigures> &expected)
{
    QCOMPARE(read.size(), expected.size());
    QVERIFY(!read.isEmpty());
    for (int i = 0; i < read.size(); ++i) {
        QCOMPARE(read.at(i).volts.size(), expected.at(i).volts.size());
        QCOMPARE(read.at(i).volts, expected.at(i).volts);
        QCOMPARE(read.at(i).amps, expected.at(i).amps);
        QCOMPARE(read.at(i).ir, expected.at(i).ir);
        QCOMPARE(read.at(i).amp_hours, expected.at(i).amp_hours);
        QCOMPARE(read.at(i).watt_hours, expected.at(i).watt_hours);
    }
}

// The example's data log through its second discharge, whose last line ends
// in a lone CR (as an old Mac editor ends lines).
QByteArray second_discharge_ending_in_a_lone_cr(const QByteArray &data)
{
    QByteArray text = data.left(data.indexOf("Charge Number:               3\n"));
    if (text.endsWith('\n'))
        text[text.size() - 1] = '\r';
    return text;
}

// The setup widgets, enabled or not.
QList<bool> setup_widgets_enabled(const TestStation &station)
{
    QList<bool> enabled;
    for (const char *name : {"cbProfile", "pbDirectory", "leProfileName", "leSerialNumber"})
        enabled << station.findChild<QWidget *>(QLatin1String(name))->isEnabled();
    return enabled;
}

} // namespace

// The sample logs in examples/ are what a newcomer loads into a Preview Only
// station: they must load as the application's own logs do and hold a whole
// two-cycle test. make_examples writes them again as they are, but for the
// build named on the data log's "Software Version:" lines.
class TestExamples : public QObject
{
    Q_OBJECT

private:
    StationEnvironment environment;  // settings and tooltips that building a station reads
    QTemporaryDir dir;
    QString data_path;   // the sample data log in examples/
    QString event_path;  // its event log
    QByteArray data_bytes;    // the sample data log
    QByteArray event_bytes;   // its event log
    // One station for the many rows, emptied before each: building one is
    // slow under the sanitizers.
    std::unique_ptr<TestStation> reused;

    // Loads the data log at path (with its event log beside it) into the
    // station by Load Log, answering every box.
    void load(TestStation &station, const QString &path, ModalAnswerer &answerer)
    {
        station.log_directory = dir.path();
        answer_file_dialogs(answerer, {path});
        QVERIFY(QMetaObject::invokeMethod(&station, "on_pbLoadLog_clicked"));
    }

    // Opens the data log at path and its event log as Load Log does, and
    // reads them in (without the file dialog, which many rows would wait on).
    void open_and_load(TestStation &station, const QString &path)
    {
        station.data_log = new QFile(path);
        station.event_log = new QFile(event_copy());
        QVERIFY(station.open_log_files());
        station.load_log_file();
    }

    // The copies in dir that the cases load, continue or change.
    QString data_copy() const { return dir.filePath(QFileInfo(data_path).fileName()); }
    QString event_copy() const { return dir.filePath(QFileInfo(event_path).fileName()); }

private slots:
    void initTestCase()
    {
        QVERIFY(environment.ok());
        QVERIFY(dir.isValid());
        const QDir examples(QStringLiteral(BT_EXAMPLES_DIR));
        const QStringList logs = examples.entryList({QStringLiteral("*.csv")}, QDir::Files);
        QCOMPARE(logs.size(), 1);
        data_path = examples.filePath(logs.first());
        event_path = examples.filePath(QFileInfo(data_path).completeBaseName() + QStringLiteral(".txt"));
        QVERIFY2(QFile::exists(event_path), qPrintable(event_path));
        data_bytes = test_file_content(data_path);
        event_bytes = test_file_content(event_path);
        QVERIFY(data_bytes.endsWith('\n') && event_bytes.endsWith('\n'));
        reused = std::make_unique<TestStation>(nullptr, nullptr);
    }

    void cleanupTestCase() { reused.reset(); }

    void init()
    {
        reused->unload_test_data();
        reused->log_directory = dir.path();
    }

    void cleanup()
    {
        QFile::remove(data_copy());
        QFile::remove(event_copy());
        Clock::reset();
    }

    void loads_into_a_preview_station_with_load_log()
    {
        // Load Log opens the files for writing: a copy keeps the sources as
        // they are.
        const QString data = data_copy();
        const QString events = event_copy();
        QVERIFY(QFile::copy(data_path, data));
        QVERIFY(QFile::copy(event_path, events));

        TestStation station(nullptr, nullptr);
        station.log_directory = dir.path();
        ModalAnswerer answerer;
        answer_file_dialogs(answerer, {data});
        QVERIFY(QMetaObject::invokeMethod(&station, "on_pbLoadLog_clicked"));
        QVERIFY2(answerer.seen() == 0, qPrintable(answerer.texts.join(QStringLiteral(" / "))));

        QCOMPARE(station.phase_name(station.phase()), QStringLiteral("Preview"));
        QVERIFY(station.data_log && station.data_log->isOpen());
        QVERIFY(station.event_log && station.event_log->isOpen());
        QCOMPARE(station.event_log->fileName(), events);
        // Named as the application names its logs.
        QCOMPARE(QFileInfo(data).completeBaseName(), station.profile_name + QLatin1Char('_') + station.serial_number);
        QVERIFY(station.measure_internal_resistance);

        QCOMPARE(station.cycles.size(), 2);
        for (const TestCycle *cycle : qAsConst(station.cycles)) {
            QVERIFY(cycle->start_time.isValid());
            QVERIFY(cycle->voltage_series.points.size() >= 10);
            QCOMPARE(cycle->current_series.points.size(), cycle->voltage_series.points.size());
            QVERIFY(!cycle->ir_series.points.isEmpty());
            QVERIFY(cycle->amp_hours > 0);
            QVERIFY(cycle->watt_hours > 0);
            // The last point is the one at the cut-off that ended the discharge.
            QVERIFY(cycle->voltage_series.points.last().y() <= station.low_voltage_cutoff);
        }
        QVERIFY(station.cycles.at(0)->start_time < station.cycles.at(1)->start_time);
        // Viewing a log leaves it as it was.
        QCOMPARE(test_file_content(data), test_file_content(data_path));
    }

    // A power failure cuts the last line anywhere, and a crash can leave NUL
    // bytes after it: every whole line before the cut loads, the cut line
    // does not (not even as a shorter number: "...,1" of "...,1.30"), and
    // viewing leaves the file as it is. The example ends in the final
    // charge; the same cuts at the end of a discharge section hit numbers
    // that the cycles hold.
    void every_cut_of_the_last_lines_loads_the_lines_before_it_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("whole");  // what text holds, as a whole log
        add_cut_rows(QStringLiteral("final charge"), data_bytes);
        const QByteArray discharge = through_line(data_bytes, "840.0,0.303,");
        QVERIFY(discharge.endsWith(",1.30\n"));
        add_cut_rows(QStringLiteral("discharge"), discharge);
        add_load_row(QStringLiteral("empty line at the end"), data_bytes + '\n');
        // A lone CR ends a line: the line before NUL bytes or a line cut
        // short is whole, though text mode drops the CR.
        const QByteArray lone_cr = second_discharge_ending_in_a_lone_cr(data_bytes);
        QVERIFY(lone_cr.endsWith(",1.30\r"));
        QTest::newRow("discharge ending in a lone CR, NUL run") << lone_cr + QByteArray(1024, '\0') << lone_cr;
        QTest::newRow("discharge ending in a lone CR, then a line cut short") << lone_cr + "1270.0,0.4" << lone_cr;
        // Cut between CR and LF: the CR ends the line, the number is whole.
        const QByteArray crlf_discharge = with_crlf(discharge);
        QTest::newRow("discharge with CRLF, cut between CR and LF")
            << crlf_discharge.left(crlf_discharge.size() - 1) << crlf_discharge;
    }

    void every_cut_of_the_last_lines_loads_the_lines_before_it()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, whole);
        TestStation &station = *reused;
        ModalAnswerer answerer;
        QVERIFY(write_test_file(data_copy(), whole));
        open_and_load(station, data_copy());
        QCOMPARE(answerer.seen(), 0);
        const QList<CycleFigures> expected = cycle_figures(station);
        station.unload_test_data();

        QVERIFY(write_test_file(data_copy(), text));
        open_and_load(station, data_copy());
        QVERIFY2(answerer.seen() == 0, qPrintable(answerer.texts.join(QStringLiteral(" / "))));
        const QList<CycleFigures> read = cycle_figures(station);
        compare_figures(read, expected);
        // The example discharges at 1.30 A throughout.
        for (const CycleFigures &figures : read) {
            for (const QPointF &point : figures.amps)
                QCOMPARE(point.y(), 1.30);
        }
        QCOMPARE(test_file_content(data_copy()), text);
    }

    // Continuing the test (Append at Start, or Start on a loaded log) cuts
    // each log back to its last whole line first and notes a cut line in the
    // event log, so that no broken line stays between whole ones. A line with
    // its own line end stays, and so does one that cannot be cut off (an
    // event log that refuses to be shortened, or the line is all the log
    // holds): the test goes on after a LF. The station then shows what a
    // reload of the log reads.
    void continuing_cuts_the_logs_back_to_their_whole_lines_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("events");
        QTest::addColumn<bool>("append");        // else Load Log, then Start
        QTest::addColumn<bool>("unshrinkable");  // both logs refuse to be shortened
        QTest::addColumn<QByteArray>("data_kept");    // the data log once cut back
        QTest::addColumn<QByteArray>("events_kept");  // the event log once cut back, with its notes
        // Cuts of the example's logs: what a cut leaves whole, and a note
        // where something besides NUL bytes goes after the last line feed.
        const auto whole_part = [](const QByteArray &full, const QByteArray &cut) {
            return cut.startsWith(full) ? full : whole_lines(cut);
        };
        const auto cut_inside_a_line = [](const QByteArray &cut) {
            return cut.mid(whole_lines(cut).size()).count('\0') < cut.size() - whole_lines(cut).size();
        };
        const auto add_cut_row = [&](const QString &name, const QByteArray &data, const QByteArray &events,
                                     bool append) {
            QByteArray notes;
            if (cut_inside_a_line(events))
                notes += "2026-03-03 08:00:00 incomplete last line dropped from the event log\n";
            if (cut_inside_a_line(data))
                notes += "2026-03-03 08:00:00 incomplete last line dropped from the data log\n";
            QTest::newRow(qPrintable(name)) << data << events << append << false << whole_part(data_bytes, data)
                                            << whole_part(event_bytes, events) + notes;
        };
        const QByteArray data_crlf = with_crlf(data_bytes);
        const QByteArray events_crlf = with_crlf(event_bytes);
        const QByteArray events_cr = QByteArray(event_bytes).replace('\n', '\r');
        const QByteArray data_cut_crlf = data_crlf.left(data_crlf.size() - 1);
        const QByteArray events_cut_crlf = events_crlf.left(events_crlf.size() - 1);
        const QByteArray events_cut = event_bytes.left(event_bytes.size() - 30);
        const QByteArray first_event = event_bytes.left(30);
        const QByteArray lone_cr = second_discharge_ending_in_a_lone_cr(data_bytes);
        for (const bool append : {true, false}) {
            const QString way = append ? QStringLiteral("append") : QStringLiteral("load and start");
            const int from = last_two_lines_start(data_bytes);
            for (int at = from; at <= data_bytes.size(); ++at)
                add_cut_row(QStringLiteral("%1, data log cut at %2").arg(way).arg(at), data_bytes.left(at),
                            event_bytes, append);
            // The event log is cut by the same code either way: every cut of
            // its last line once.
            const int events_from = append ? event_bytes.lastIndexOf('\n', event_bytes.size() - 2) + 1
                                           : event_bytes.size();
            for (int at = events_from; at < event_bytes.size(); ++at)
                add_cut_row(QStringLiteral("%1, event log cut at %2").arg(way).arg(at), data_bytes,
                            event_bytes.left(at), append);
            add_cut_row(way + QStringLiteral(", both cut, NUL runs"),
                        data_bytes.left(data_bytes.size() - 4) + QByteArray(4096, '\0'),
                        event_bytes.left(event_bytes.size() - 30) + QByteArray(512, '\0'), append);
            add_cut_row(way + QStringLiteral(", empty lines at the end"), data_bytes + '\n', event_bytes + '\n',
                        append);
            // The scan goes back from the end in blocks of 4 KiB: here the
            // last line feed is the first byte of one.
            add_cut_row(way + QStringLiteral(", line feed first in a block"), data_bytes + QByteArray(4095, '\0'),
                        event_bytes + QByteArray(4095, '\0'), append);
            // Other editors' line ends.
            QTest::newRow(qPrintable(way + QStringLiteral(", event log with lone CRs")))
                << data_bytes << events_cr << append << false << data_bytes << events_cr + '\n';
            QTest::newRow(qPrintable(way + QStringLiteral(", CRLF logs")))
                << data_crlf << events_crlf << append << false << data_crlf << events_crlf;
            QTest::newRow(qPrintable(way + QStringLiteral(", CRLF logs with an empty line at the end")))
                << data_crlf + "\r\n" << events_crlf + "\r\n" << append << false << data_crlf << events_crlf;
            QTest::newRow(qPrintable(way + QStringLiteral(", CRLF logs cut between CR and LF")))
                << data_cut_crlf << events_cut_crlf << append << false << data_cut_crlf + '\n'
                << events_cut_crlf + '\n';
            QTest::newRow(qPrintable(way + QStringLiteral(", event log of one line cut short")))
                << data_bytes << first_event << append << false << data_bytes << first_event + '\n';
            QTest::newRow(qPrintable(way + QStringLiteral(", event log cut, unshrinkable")))
                << data_bytes << events_cut << append << true << data_bytes << events_cut + '\n';
            // Nothing to cut off: a LF is all the data log takes.
            QTest::newRow(qPrintable(way + QStringLiteral(", data log ending in a lone CR, unshrinkable")))
                << lone_cr << event_bytes << append << true << lone_cr + '\n' << event_bytes;
            QTest::newRow(qPrintable(way + QStringLiteral(", data log ending in a lone CR, NUL run")))
                << lone_cr + QByteArray(1024, '\0') << event_bytes << append << false << lone_cr + '\n'
                << event_bytes;
            QTest::newRow(qPrintable(way + QStringLiteral(", data log ending in a lone CR, then a line cut short")))
                << lone_cr + "1270.0,0.4" << event_bytes << append << false << lone_cr + '\n'
                << event_bytes + "2026-03-03 08:00:00 incomplete last line dropped from the data log\n";
        }
    }

    void continuing_cuts_the_logs_back_to_their_whole_lines()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, events);
        QFETCH(bool, append);
        QFETCH(bool, unshrinkable);
        QFETCH(QByteArray, data_kept);
        QFETCH(QByteArray, events_kept);
        Clock::set(QDateTime(QDate(2026, 3, 3), QTime(8, 0, 0)));
        std::unique_ptr<UnshrinkableFile> data_file, events_file;
        if (unshrinkable) {
            data_file = std::make_unique<UnshrinkableFile>(data_copy(), data);
            events_file = std::make_unique<UnshrinkableFile>(event_copy(), events);
            if (!data_file->ok() || !events_file->ok())
                QSKIP("no file here refuses to be shortened");
        } else {
            QVERIFY(write_test_file(data_copy(), data));
            QVERIFY(write_test_file(event_copy(), events));
        }

        TestStation &station = *reused;
        ModalAnswerer answerer;
        if (append) {
            station.profile_name = QStringLiteral("LiPo 6S 1300");
            station.serial_number = QStringLiteral("SN0417");
            answerer.dialog_handler = [](QWidget *modal) {
                QVERIFY(choose_log_option(modal, PreexistingLogFileDialog::Append));
            };
            QVERIFY(station.begin_log());
            QCOMPARE(answerer.seen(), 0);
            QCOMPARE(test_file_content(data_copy()), data_kept);
            QCOMPARE(test_file_content(event_copy()), events_kept);
            station.switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
        } else {
            load(station, data_copy(), answerer);
            QCOMPARE(answerer.seen(), 0);
            // Viewing alone changes nothing.
            QCOMPARE(test_file_content(data_copy()), data);
            QCOMPARE(test_file_content(event_copy()), events);
            QVERIFY(QMetaObject::invokeMethod(&station, "on_pbStartSkip_clicked"));
        }
        QCOMPARE(station.phase(), int(TestStation::Charging));
        const QByteArray after = test_file_content(data_copy());
        QCOMPARE(after.left(data_kept.size()), data_kept);
        QVERIFY(after.mid(data_kept.size()).startsWith("Charge Number:               3\n"));
        const QByteArray reason = append ? "User clicked 'Start'." : "User clicked 'Skip'";
        QCOMPARE(test_file_content(event_copy()),
                 events_kept + "2026-03-03 08:00:00 Switching to phase Charging because " + reason + '\n');
        // And the log reads back whole, with the new section: every point
        // the station shows, and no other.
        const QList<CycleFigures> shown = cycle_figures(station);
        QCOMPARE(shown.size(), 2);
        station.unload_test_data();
        open_and_load(station, data_copy());
        QCOMPARE(answerer.seen(), 0);
        compare_figures(cycle_figures(station), shown);
    }

    // A data log that cannot be shortened (here a sealed memory file) keeps
    // any line cut short, which would read as a measurement, or not read at
    // all, once the test went on in it: the test does not go on, and neither
    // log changes, not even by a note. Append unloads the station as a log
    // that does not read does; Start on a loaded log leaves it loaded.
    void continuing_a_data_log_that_cannot_be_shortened_is_refused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("append");  // else Load Log, then Start
        const QByteArray discharge = through_line(data_bytes, "840.0,0.303,");
        QVERIFY(discharge.endsWith(",1.30\n"));
        const QByteArray lone_cr = second_discharge_ending_in_a_lone_cr(data_bytes);
        for (const bool append : {true, false}) {
            const QString way = append ? QStringLiteral("append") : QStringLiteral("load and start");
            const int from = data_bytes.lastIndexOf('\n', data_bytes.size() - 2) + 1;
            for (int at = from + 1; at < data_bytes.size(); ++at)
                QTest::newRow(qPrintable(QStringLiteral("%1, cut at %2").arg(way).arg(at)))
                    << data_bytes.left(at) << append;
            QTest::newRow(qPrintable(way + QStringLiteral(", current cut to 1 A")))
                << discharge.left(discharge.size() - 4) << append;
            QTest::newRow(qPrintable(way + QStringLiteral(", NUL run")))
                << data_bytes + QByteArray(700, '\0') << append;
            QTest::newRow(qPrintable(way + QStringLiteral(", empty line at the end"))) << data_bytes + '\n' << append;
            QTest::newRow(qPrintable(way + QStringLiteral(", lone CR, then a line cut short")))
                << lone_cr + "1270.0,0.4" << append;
        }
    }

    void continuing_a_data_log_that_cannot_be_shortened_is_refused()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, append);
        Clock::set(QDateTime(QDate(2026, 3, 3), QTime(8, 0, 0)));
        const UnshrinkableFile data_file(data_copy(), data);
        if (!data_file.ok())
            QSKIP("no file here refuses to be shortened");
        // An event log that could be cut back, and is not.
        const QByteArray events = event_bytes.left(event_bytes.size() - 30);
        QVERIFY(write_test_file(event_copy(), events));
        const QString refusal = QStringLiteral("The data log '%1' cannot be shortened to its last whole line, so no "
                                               "test can go on in it. Start the test in a new log instead.")
                                    .arg(QDir::toNativeSeparators(data_copy()));

        TestStation &station = *reused;
        ModalAnswerer answerer;
        if (append) {
            station.profile_name = QStringLiteral("LiPo 6S 1300");
            station.serial_number = QStringLiteral("SN0417");
            station.serial_number_edited = true;
            station.low_voltage_cutoff = 5.5;  // the log names 21
            int dialogs = 0;
            answerer.dialog_handler = [&dialogs](QWidget *modal) {
                ++dialogs;
                QVERIFY(choose_log_option(modal, PreexistingLogFileDialog::Append));
            };
            QVERIFY(QMetaObject::invokeMethod(&station, "on_pbStartSkip_clicked"));
            QCOMPARE(dialogs, 1);
            QCOMPARE(answerer.texts, (QStringList{refusal, QStringLiteral("Unable to create log file.")}));
            QCOMPARE(answerer.titles, (QStringList{QStringLiteral("Error"), QStringLiteral("Error")}));
            QVERIFY(!station.data_log);
            QVERIFY(!station.event_log);
            QVERIFY(station.cycles.isEmpty());
            // The station's own values, as before the log was read.
            QCOMPARE(station.serial_number, QStringLiteral("SN0417"));
            QVERIFY(station.serial_number_edited);
            QCOMPARE(station.low_voltage_cutoff, 5.5);
        } else {
            load(station, data_copy(), answerer);
            QCOMPARE(answerer.seen(), 0);
            const QList<CycleFigures> loaded = cycle_figures(station);
            const QList<bool> widgets = setup_widgets_enabled(station);
            QVERIFY(QMetaObject::invokeMethod(&station, "on_pbStartSkip_clicked"));
            QCOMPARE(answerer.texts, QStringList{refusal});
            QCOMPARE(answerer.titles, QStringList{QStringLiteral("Error")});
            // Still loaded and viewable, as before Start.
            QVERIFY(station.data_log && station.data_log->isOpen());
            QVERIFY(station.event_log && station.event_log->isOpen());
            compare_figures(cycle_figures(station), loaded);
            QCOMPARE(setup_widgets_enabled(station), widgets);
        }
        QCOMPARE(station.phase(), int(TestStation::ConfigureTest));
        QCOMPARE(test_file_content(data_copy()), data);
        QCOMPARE(test_file_content(event_copy()), events);
    }

    // What the example's stations counted live: each line's voltage and
    // current over the time since the line before, as the engine counts.
    // Load Log gives the same watt-hours.
    void watt_hours_read_as_the_engine_counted_them()
    {
        QVERIFY(QFile::copy(data_path, data_copy()));
        QVERIFY(QFile::copy(event_path, event_copy()));
        TestStation station(nullptr, nullptr);
        ModalAnswerer answerer;
        load(station, data_copy(), answerer);
        QCOMPARE(answerer.seen(), 0);
        QList<double> counted;
        bool discharge = false;
        double previous_time = 0;
        for (const QString &line : test_file_lines(data_path)) {
            if (line.startsWith(QLatin1String("Discharge Number:"))) {
                discharge = true;
                previous_time = 0;
                counted << 0;
            } else if (line.startsWith(QLatin1String("Charge Number:"))) {
                discharge = false;
            } else if (discharge && !line.contains(QLatin1Char(':')) && !line.startsWith(QLatin1String("Time"))) {
                const QStringList fields = line.split(QLatin1Char(','));
                const double time = fields.at(0).toDouble();
                counted.last() += (time - previous_time) / 3600 * fields.at(2).toDouble() * fields.at(3).toDouble();
                previous_time = time;
            }
        }
        QCOMPARE(station.cycles.size(), counted.size());
        for (int i = 0; i < counted.size(); ++i) {
            const double read = station.cycles.at(i)->watt_hours;
            QVERIFY2(std::fabs(read - counted.at(i)) <= 0.01 * counted.at(i),
                     qPrintable(QStringLiteral("cycle %1: %2 Wh counted, %3 Wh read").arg(i + 1).arg(counted.at(i)).arg(read)));
        }
    }

    // A discharge timestamp in the hour that the local clock skips in spring
    // (the log written in another zone) reads as the nearest time the local
    // clock shows, and the log loads.
    void timestamp_in_a_skipped_hour_loads_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("start");
        QTest::newRow("Europe/Berlin") << QByteArray("Europe/Berlin")
                                       << QDateTime(QDate(2026, 3, 29), QTime(3, 0, 0), Qt::OffsetFromUTC, 7200);
        QTest::newRow("UTC") << QByteArray("UTC") << QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0), Qt::UTC);
    }

    void timestamp_in_a_skipped_hour_loads()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, start);
        const LocalZone local(zone);
        QVERIFY2(local.ok(), qPrintable(QStringLiteral("time zone %1 missing: install tzdata")
                                            .arg(QString::fromLatin1(zone))));
        QByteArray text = data_bytes;
        const QByteArray first = "Timestamp:                   2026-03-02 10:01:00\n";
        QVERIFY(text.contains(first));
        text.replace(first, "Timestamp:                   2026-03-29 02:30:00\n");
        QVERIFY(write_test_file(data_copy(), text));
        TestStation station(nullptr, nullptr);
        ModalAnswerer answerer;
        load(station, data_copy(), answerer);
        QVERIFY2(answerer.seen() == 0, qPrintable(answerer.texts.join(QStringLiteral(" / "))));
        QCOMPARE(station.cycles.size(), 2);
        QCOMPARE(station.cycles.at(0)->start_time.toUTC(), start.toUTC());
    }

    // make_examples as the README runs it, into a folder that holds the logs
    // of the row before: what differs from the new logs only in the build on
    // the "Software Version:" lines is kept as it is, so that the tracked
    // examples stay unchanged; anything else is written over. The new logs
    // are the tracked ones with this build on those lines (if that fails,
    // the examples are out of date: run make_examples on examples/).
    void make_examples_keeps_logs_that_differ_only_in_the_build_data()
    {
        QTest::addColumn<QByteArray>("data");    // the data log there before
        QTest::addColumn<QByteArray>("events");  // the event log there before; null: none
        QTest::addColumn<QByteArray>("data_after");
        QTest::addColumn<QByteArray>("events_after");
        const QByteArray fresh = with_version_lines(data_bytes, software_version_line().toUtf8());
        const QByteArray other_build =
            with_version_lines(data_bytes, "Software Version:            0123abc+, Jan 1 2030\n");
        const QByteArray reading_changed = QByteArray(data_bytes).replace("\n840.0,0.303,", "\n840.0,0.304,");
        QVERIFY(reading_changed != data_bytes);
        QByteArray version_line_gone = data_bytes;
        const int version_at = version_line_gone.indexOf("\nSoftware Version:") + 1;
        QVERIFY(version_at > 0);
        version_line_gone.remove(version_at, version_line_gone.indexOf('\n', version_at) + 1 - version_at);
        QTest::newRow("the tracked logs") << data_bytes << event_bytes << data_bytes << event_bytes;
        QTest::newRow("another build") << other_build << event_bytes << other_build << event_bytes;
        QTest::newRow("this build") << fresh << event_bytes << fresh << event_bytes;
        QTest::newRow("a reading changed") << reading_changed << event_bytes << fresh << event_bytes;
        QTest::newRow("a version line gone") << version_line_gone << event_bytes << fresh << event_bytes;
        QTest::newRow("CRLF line ends") << with_crlf(data_bytes) << with_crlf(event_bytes) << fresh << event_bytes;
        QTest::newRow("no event log") << data_bytes << QByteArray() << data_bytes << event_bytes;
        QTest::newRow("event log cut short") << data_bytes << event_bytes.left(event_bytes.size() - 10) << data_bytes
                                             << event_bytes;
    }

    void make_examples_keeps_logs_that_differ_only_in_the_build()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, events);
        QFETCH(QByteArray, data_after);
        QFETCH(QByteArray, events_after);
        QTemporaryDir output;
        QVERIFY(output.isValid());
        const QString data_file = output.filePath(QFileInfo(data_path).fileName());
        const QString event_file = output.filePath(QFileInfo(event_path).fileName());
        QVERIFY(write_test_file(data_file, data));
        if (!events.isNull())
            QVERIFY(write_test_file(event_file, events));
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(BT_MAKE_EXAMPLES), {output.path()});
        QVERIFY2(tool.waitForFinished(120000), qPrintable(tool.errorString()));
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0, tool.readAll().constData());
        QCOMPARE(test_file_content(data_file), data_after);
        QCOMPARE(test_file_content(event_file), events_after);
    }

    void data_log_holds_two_discharges_with_ir_points()
    {
        const QStringList lines = test_file_lines(data_path);
        QVERIFY(lines.size() > 3);
        QCOMPARE(lines.first(), QStringLiteral("Kelvane Log"));
        QStringList sections;           // "C" or "D", in file order
        QList<int> data_lines, ir_lines;  // per section
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("Charge Number:")) || line.startsWith(QLatin1String("Discharge Number:"))) {
                sections << line.left(1);
                data_lines << 0;
                ir_lines << 0;
            } else if (!sections.isEmpty() && !line.contains(QLatin1Char(':'))
                       && !line.startsWith(QLatin1String("Time (s),"))) {
                ++data_lines.last();
                if (line.count(QLatin1Char(',')) == 4)
                    ++ir_lines.last();
            }
        }
        // Two cycles, then the final charge.
        QCOMPARE(sections, (QStringList{"C", "D", "C", "D", "C"}));
        for (int i = 0; i < sections.size(); ++i) {
            QVERIFY(data_lines.at(i) >= 10);
            if (sections.at(i) == QLatin1String("D"))
                QVERIFY(ir_lines.at(i) >= 1);
            else
                QCOMPARE(ir_lines.at(i), 0);
        }
        // Short enough to read through.
        QVERIFY(lines.size() <= 400);
    }

    void event_log_tells_the_phases_of_the_test()
    {
        const QStringList lines = test_file_lines(event_path);
        QVERIFY(!lines.isEmpty());
        const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.+)$"));
        QStringList messages;
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = stamped.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            messages << match.captured(1);
        }
        QCOMPARE(messages.first(), QStringLiteral("Switching to phase Charging because User clicked 'Start'."));
        QVERIFY(messages.last().startsWith(QLatin1String("Switching to phase Done because ")));
        QCOMPARE(messages.filter(QStringLiteral("Switching to phase Discharging because max charge time")).size(), 2);
        QVERIFY(messages.filter(QStringLiteral("Completed IR Test, IR = ")).size() >= 2);
    }
};

QTEST_MAIN(TestExamples)
#include "tst_examples.moc"
