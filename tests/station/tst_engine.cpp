/*
 * Qt Test suite for TestStation's engine. It checks how each tester line, sent by a
 * SimulatedTester through the station's Kelvane link, switches phases, writes the data and event
 * logs, integrates a cycle's amp-hours and watt-hours, and runs the internal-resistance test. init
 * pins Clock, builds a station named "Pack A" with serial "SN7" and fresh logs in a temporary
 * directory, and sends one line so that every later line has an interval before it. Short cases
 * set station fields, fix the simulator's readings and send one line. Long ones run a simulated
 * pack through whole sections, keep a record per line and compare the logs with those records
 * afterwards.
 */
#include "charts/linechart.h"
#include "charts/processcharts.h"
#include "device/kelvane.h"
#include "settings/clock.h"
#include "settings/datetimeformats.h"
#include "settings/numberformat.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_teststation.h"

#include "support/modalanswerer.h"
#include "support/stationenvironment.h"
#include "support/simulatedtester.h"
#include "support/stationlogs.h"
#include "support/testerline.h"
#include "support/waitbound.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// One line handed to the engine in a transition case, and what must follow.
struct TransitionCase
{
    // The phase the station is put in before the line; the one-argument constructor also makes it
    // the expected end phase.
    int phase = TestStation::ConfigureTest;
    // How many times start_new_cycle runs before the line. Zero means the first cycle, where a
    // charge that ends goes straight to discharge.
    int cycles = 0;
    bool prompt = false;
    bool detect = false;
    bool measure_ir = true;
    // True puts the section origin 3600 s back, so the line, one second later, is past the 3600 s
    // maximum; false leaves the origin 10 s back.
    bool max_time = false;
    // True gives 599 charge points, so the line adds the 600th and completes the level-off window;
    // false gives 10.
    bool leveled = false;
    // True makes the next charge test due now, so the line arrives past the deadline; false puts
    // the deadline an hour away.
    bool test_due = false;
    // The tester line's state letter, voltage and current; the default is a charging line at 25 V
    // and -1 A.
    char letter = 'C';
    double volts = 25.0;
    double amps = -1.0;
    // The current cycle's amp-hours and the next_ir_check_ah they are compared with; both matter
    // only in the discharge.
    double amp_hours = 0.0;
    double next_ir = 0.5;
    // The voltage a full-charge test began at, which the line's voltage is compared with.
    double full_charge_v = 0.0;
    double final_v = 25.0;
    int number_of_cycles = 2;
    // The phase-switch reasons the line must leave in the event log, in order; empty when nothing
    // switches.
    QStringList reasons;
    int end_phase = TestStation::ConfigureTest;
    int cycles_after = -1;  // -1: as many as before

    TransitionCase() = default;
    // The end phase starts equal to the phase, so a case without expect checks that nothing
    // switched.
    explicit TransitionCase(int p) : phase(p), end_phase(p) {}
    TransitionCase &with_cycles(int n) { cycles = n; return *this; }
    TransitionCase &with_prompt() { prompt = true; return *this; }
    TransitionCase &with_detect() { detect = true; return *this; }
    TransitionCase &without_ir() { measure_ir = false; return *this; }
    TransitionCase &at_max_time() { max_time = true; return *this; }
    TransitionCase &with_leveled() { leveled = true; return *this; }
    TransitionCase &with_test_due() { test_due = true; return *this; }
    TransitionCase &reading(char l, double v, double a) { letter = l; volts = v; amps = a; return *this; }
    TransitionCase &with_amp_hours(double ah, double next) { amp_hours = ah; next_ir = next; return *this; }
    TransitionCase &with_full_charge_v(double v) { full_charge_v = v; return *this; }
    TransitionCase &with_final(double v) { final_v = v; return *this; }
    TransitionCase &of_cycles(int n) { number_of_cycles = n; return *this; }
    // Sets what the case must lead to; cycles_afterwards stays -1 when the cycle count must not
    // change.
    TransitionCase &expect(const QStringList &r, int phase_after, int cycles_afterwards = -1)
    {
        reasons = r;
        end_phase = phase_after;
        cycles_after = cycles_afterwards;
        return *this;
    }
};

// What one tester line left behind, for checking the data log afterwards.
struct LineRecord
{
    // check_data_log needs the phases on both sides of the line. The phase before picks the
    // section the line was written in; the one after tells whether the line completed an IR test.
    int phase_before;
    int phase_after;
    QDateTime time;
    // The station's time_origin after the line; a change from the previous record means a new
    // section header follows this line.
    QDateTime origin_after;
    // check_data_log numbers a new discharge header by this count and a charge header by one more.
    int cycles_after;
    double volts;  // as the engine left them (substituted during the IR test)
    double amps;
    // The interval of the line, over which check_data_log integrates the logged current.
    qint64 dt_ms;
};

// One line at a boundary of the engine's rules: the station set up in phase,
// then a line of the given readings ms after the previous one.
struct BoundaryCase
{
    // The phase the station is put in before the line.
    int phase = TestStation::Discharging;
    double saved_volts = 24.0;  // ir_saved_voltage and ir_saved_current
    double saved_amps = 2.0;
    qint64 origin_ms_before = 10000;  // time_origin this long before the line
    char letter = 'D';
    double volts = 24.0;
    double amps = 2.0;
    // The interval between this line and the previous one.
    qint64 ms = 1000;
    // The phase the station must be in after the line.
    int end_phase = TestStation::Discharging;
    double amp_hours = -1;  // the cycle's amp-hours afterwards; -1: not checked
    int ir_points = -1;     // -1: not checked
    qint64 wall_step_ms = 0;  // the wall clock alone is stepped by this just before the line
};

// One hour in milliseconds, the size of the wall-clock steps; it is qint64 to match step_wall_ms
// and the boundary fields.
constexpr qint64 hour_ms = 3600 * 1000;

// The phases whose lines check_data_log expects in the two-column charge format.
bool is_charge_phase(int phase)
{
    return phase == TestStation::Charging || phase == TestStation::ChargingLeveledOff
           || phase == TestStation::FullChargeTest || phase == TestStation::FinalCharging
           || phase == TestStation::FinalChargeTest;
}

// The phases whose lines check_data_log expects in the discharge format, with amp-hours.
bool is_discharge_phase(int phase)
{
    return phase == TestStation::Discharging || phase == TestStation::IrTest
           || phase == TestStation::RecoveringFromIrTest;
}

} // namespace

// Registers both structs with the meta-type system so that QTest columns and QFETCH can carry
// them.
Q_DECLARE_METATYPE(TransitionCase)
Q_DECLARE_METATYPE(BoundaryCase)

class TestEngine : public QObject
{
    Q_OBJECT

private:
    StationEnvironment environment;  // settings and tooltips that building a station reads
    // One directory for the whole run; each make_station opens fresh logs at the same two paths in
    // it.
    QTemporaryDir dir;
    std::unique_ptr<SimulatedTester> sim;
    Kelvane *link = nullptr;  // owned by the station
    std::unique_ptr<TestStation> station;

    // Named after the profile name and serial number that make_station sets.
    QString data_path() const { return dir.filePath(QStringLiteral("Pack A_SN7.csv")); }
    QString event_path() const { return dir.filePath(QStringLiteral("Pack A_SN7.txt")); }

    QStringList data_lines() const
    {
        // Splitting leaves an empty piece after the final newline, which is dropped so the list
        // holds exactly the lines written and last() is the latest one.
        QStringList lines = QString::fromUtf8(file_contents(data_path())).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Event-log lines as (timestamp, message).
    QList<QPair<QString, QString>> event_lines() const
    {
        QList<QPair<QString, QString>> out;
        for (const QString &line : QString::fromUtf8(file_contents(event_path())).split(QLatin1Char('\n'))) {
            if (line.isEmpty())
                continue;
            // The first 19 characters hold the timestamp in the form yyyy-MM-dd hh:mm:ss, and the
            // message starts after the space at index 19. Blank lines, such as the piece after the
            // final newline, are skipped.
            out.append({line.left(19), line.mid(20)});
        }
        return out;
    }

    // The messages alone, in the order they were written.
    QStringList events() const
    {
        QStringList out;
        for (const auto &line : event_lines())
            out << line.second;
        return out;
    }

    // The reasons of the phase switches, in order.
    QStringList reasons() const
    {
        QStringList out;
        for (const QString &message : events()) {
            // The reason is what follows the first " because ", whose nine characters are skipped.
            // Lines that are not phase switches, such as the note on a botched IR test, are left
            // out.
            const int at = message.indexOf(QStringLiteral(" because "));
            if (message.startsWith(QStringLiteral("Switching to phase ")) && at >= 0)
                out << message.mid(at + 9);
        }
        return out;
    }

    // Every later line from the simulator carries these fixed values until they change; the letter
    // is the tester state the engine sees.
    void readings(char letter, double volts, double amps)
    {
        sim->fixed_readings = true;
        sim->state_letter = letter;
        sim->fixed_voltage = volts;
        sim->fixed_current = amps;
    }

    // Sends one tester line, ms after the previous one, as the cases' interval arithmetic shows;
    // returns false when the line did not make the round trip to the station.
    bool line(qint64 ms = 1000) { return send_tester_line(*sim, *link, ms); }

    // The section began ms ago on both clocks.
    void set_origin_ms_ago(qint64 ms)
    {
        // Both origins move together; the wall-step cases show that intervals are taken from the
        // monotonic one.
        station->time_origin = Clock::now().addMSecs(-ms);
        station->time_origin_ms = Clock::monotonic_ms() - ms;
    }

    // The next full-charge or final-charge test is due ms from now.
    void set_charge_test_due_in_ms(qint64 ms)
    {
        // Both deadlines are measured from the current reading of each clock.
        station->next_charge_test_timeout = Clock::now().addMSecs(ms);
        station->next_charge_test_timeout_ms = Clock::monotonic_ms() + ms;
    }

    // Enters the discharge the way a test does, with fixed readings from then on.
    void begin_discharge(double volts, double amps)
    {
        // Set before the switch sends its Discharge command, so the simulator keeps the fixed
        // readings below.
        sim->ignore_commands = true;
        readings('D', volts, amps);
        // The same reason text a user's Skip leaves, so reasons() lists it first.
        station->switch_phase(TestStation::Discharging, QStringLiteral("User clicked 'Skip'"));
    }

    // A station with fresh logs on a new tester that has sent no line yet,
    // in place of any station before. False when the tester's port or the
    // logs cannot be opened.
    bool make_station()
    {
        // The old station goes first, with the link it owns, before the simulator its port uses is
        // replaced.
        station.reset();
        sim = std::make_unique<SimulatedTester>();
        if (!sim->is_open())
            return false;
        link = new Kelvane(sim->slave_name());
        station = std::make_unique<TestStation>(nullptr, link);
        station->profile_name = QStringLiteral("Pack A");
        station->serial_number = QStringLiteral("SN7");
        // Also false when the link did not open the simulator's port, so a station without a
        // working link never reaches a test.
        return link->port.isOpen() && open_fresh_logs(*station, data_path(), event_path());
    }

    // One full-charge test through the tester: begun at before_v, it sees
    // after_v on the tester's Off line. 1 when it found the pack full (the
    // station then waits for the discharge), 0 when charging resumed, -1 when
    // the line did not come or anything else happened.
    int full_charge_test_finds_full(double before_v, double after_v)
    {
        // Put straight into the test, skipping ChargingLeveledOff, with the voltage the test began
        // at.
        station->current_phase = TestStation::FullChargeTest;
        station->full_charge_test_voltage = before_v;
        // An Off line with no current, the tester's state during the test, carrying the voltage
        // after the pause.
        readings('O', after_v, 0);
        link->stuck_count = 0;  // a tester that stays off after the charge resumed: not the case here
        if (!line())
            return -1;
        // With a cycle begun and prompt_to_discharge on, a pack found full waits for the user
        // instead of discharging.
        if (station->phase() == TestStation::ReadyForDischarge)
            return 1;
        return station->phase() == TestStation::ChargingLeveledOff ? 0 : -1;
    }

    // One level-off test through the tester: a charge at before_v ten minutes
    // ago gets a line at after_v. 1 when it counts as levelled off, 0 when
    // it charges on, -1 when the line did not come.
    int charge_levels_off(double before_v, double after_v)
    {
        // The series holds 599 points from set_up_tenth_of_a_volt_cases. resize drops any point
        // the previous call's line added, so this line is always the 600th.
        QVector<QPointF> &points = station->charge_series.points;
        points.resize(599);
        // Only point 0, 599 places before the coming line, takes part in the comparison.
        points[0].setY(before_v);
        station->current_phase = TestStation::Charging;
        readings('C', after_v, -1.0);
        if (!line())
            return -1;
        if (station->phase() == TestStation::ChargingLeveledOff)
            return 1;
        return station->phase() == TestStation::Charging ? 0 : -1;
    }

    // For the two tests above: a cycle begun, so that a full pack waits for
    // the user, and a charge far from its maximum time.
    void set_up_tenth_of_a_volt_cases()
    {
        // A cycle is begun so the station is past its first cycle, where a full pack would
        // discharge at once.
        station->start_new_cycle();
        station->prompt_to_discharge = true;
        station->detect_full_charge = true;
        // A thousand hours, far beyond any line's time, like the charge-test deadline below, so
        // neither ends a case.
        station->max_charge_time_s = 1000 * 3600;
        set_origin_ms_ago(0);
        set_charge_test_due_in_ms(1000 * 3600);
        // The simulator keeps the fixed readings whatever the switches command.
        sim->ignore_commands = true;
        for (int i = 0; i < 599; ++i)
            station->charge_series.add_point(i, 99.0);  // only the first counts
    }

private slots:
    void init()
    {
        // The temporary directory must exist before any log opens in it.
        QVERIFY(dir.isValid());
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
        QVERIFY(make_station());
        // A first line, so that every line of a case has an interval.
        QVERIFY(line());
    }

    void cleanup()
    {
        // The directory is not emptied: the next make_station opens fresh logs in place.
        station.reset();
        sim.reset();
        Clock::reset();
    }

    void station_joins_and_leaves_the_station_list()
    {
        // Constructing a station registers it in the global test_stations list, and destroying it
        // removes it.
        QVERIFY(test_stations.contains(station.get()));
        TestStation *raw = station.get();
        // One more line, so the tester has a known state that the Off must change.
        QVERIFY(line());  // the tester has a state before the station goes
        station.reset();
        QVERIFY(!test_stations.contains(raw));
        // Off was sent before the tester object went.
        QTRY_VERIFY_WITH_TIMEOUT(sim->received.endsWith('O'), wait_bound_ms);
    }

    // A closing station commands its tester Off, and the letter reaches it
    // although the port cannot take it at once. A line that comes meanwhile
    // is read while the link waits, and must reach no one: the station is
    // half torn down.
    void closing_a_station_stops_the_tester_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<char>("letter");
        QTest::addColumn<bool>("line_waiting");
        QTest::newRow("charging") << int(TestStation::Charging) << 'C' << false;
        QTest::newRow("discharging") << int(TestStation::Discharging) << 'D' << false;
        QTest::newRow("charging, a line waiting") << int(TestStation::Charging) << 'C' << true;
        QTest::newRow("discharging, a line waiting") << int(TestStation::Discharging) << 'D' << true;
    }

    void closing_a_station_stops_the_tester()
    {
        QFETCH(int, phase);
        QFETCH(char, letter);
        QFETCH(bool, line_waiting);
        // The phase switch commands Charge or Discharge, and the test waits until the simulator
        // has taken the letter.
        station->switch_phase(phase, QStringLiteral("User clicked 'Start'."));
        QTRY_COMPARE_WITH_TIMEOUT(sim->state_letter, letter, wait_bound_ms);
        // A snapshot of the data log, which must not grow while the station closes.
        const QStringList data_log = data_lines();
        // Counts any measurement the link still emits during the teardown.
        QSignalSpy measurements(link, &Kelvane::sig_measurement);
        // More than the pseudo-terminal holds: the Off letter queues behind it.
        sim->stop_reading();
        // 256 KiB of filler fills the port, so the Off written by the closing station cannot go
        // out at once.
        link->send_command(QByteArray(256 * 1024, '.'));
        if (line_waiting)
            sim->send_status();
        // The simulator starts reading on its own thread, so the blocked write can drain while the
        // main thread is inside the station's destructor.
        sim->read_on_thread(50);
        station.reset();
        // Once the station is gone the simulator stops reading; its state must then be Off, with
        // the Off as its last byte.
        sim->finish_reading();
        QCOMPARE(sim->state_letter, 'O');
        QVERIFY(sim->received.endsWith('O'));
        // The station's slot would have written the line to the data log.
        QCOMPARE(data_lines(), data_log);
        QCOMPARE(measurements.count(), 0);
    }

    // With the logs closed, a charging line far past a 60 s maximum records no point, switches no
    // phase and sends no command, so the link keeps the Unknown state. A discharging line then
    // integrates nothing and plots nothing.
    void without_a_data_log_nothing_is_recorded_or_switched()
    {
        station->close_log_files();
        station->current_phase = TestStation::Charging;
        station->max_charge_time_s = 60;
        set_origin_ms_ago(3600 * 1000);
        readings('C', 25.0, -1.0);
        QVERIFY(line());
        QCOMPARE(station->phase(), int(TestStation::Charging));
        QVERIFY(station->charge_series.points.isEmpty());
        QCOMPARE(link->commanded_state, int(Kelvane::Unknown));

        station->current_phase = TestStation::Discharging;
        station->start_new_cycle();
        readings('D', 24.0, 2.0);
        QVERIFY(line());
        QCOMPARE(station->current_cycle->amp_hours, 0.0);
        QVERIFY(station->current_cycle->voltage_series.points.isEmpty());
    }

    // ChargingLeveledOff has the same name as Charging. ReadyForDischarge names the coming
    // discharge by its ordinal, here the first. Any value outside 0 to 10 reads "?".
    void phase_names_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << int(TestStation::ConfigureTest) << "Configure Test";
        QTest::newRow("1") << int(TestStation::Charging) << "Charging";
        QTest::newRow("2") << int(TestStation::ChargingLeveledOff) << "Charging";
        QTest::newRow("3") << int(TestStation::FullChargeTest) << "Full Charge Test";
        QTest::newRow("4") << int(TestStation::ReadyForDischarge) << "Ready for 1st Discharge";
        QTest::newRow("5") << int(TestStation::Discharging) << "Discharging";
        QTest::newRow("6") << int(TestStation::IrTest) << "IR Test";
        QTest::newRow("7") << int(TestStation::RecoveringFromIrTest) << "Recovering from IR Test";
        QTest::newRow("8") << int(TestStation::FinalCharging) << "Charging (final)";
        QTest::newRow("9") << int(TestStation::FinalChargeTest) << "Final Charge Test";
        QTest::newRow("10") << int(TestStation::Done) << "Done";
        QTest::newRow("11") << 11 << "?";
        QTest::newRow("-1") << -1 << "?";
    }

    void phase_names()
    {
        QFETCH(int, phase);
        QFETCH(QString, name);
        QCOMPARE(station->phase_name(phase), name);
    }

    void phase_0_name_of_a_preview_station()
    {
        // A station without a link is a preview. Its phase 0 reads "Preview" only once its data
        // log is open; a merely assigned QFile is not enough.
        TestStation preview(nullptr, nullptr);
        QCOMPARE(preview.phase_name(TestStation::ConfigureTest), QStringLiteral("Load Log File"));
        preview.data_log = new QFile(dir.filePath(QStringLiteral("preview.csv")));
        QCOMPARE(preview.phase_name(TestStation::ConfigureTest), QStringLiteral("Load Log File"));  // not open yet
        QVERIFY(preview.data_log->open(QIODevice::ReadWrite | QIODevice::Text));
        QCOMPARE(preview.phase_name(TestStation::ConfigureTest), QStringLiteral("Preview"));
    }

    // English ordinals: st, nd and rd after 1, 2 and 3, except th for 11, 12 and 13, including
    // inside 111 and 112, while 21 and 101 take st.
    void ordinal_of_the_coming_discharge_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "Ready for 1st Discharge";
        QTest::newRow("2") << 2 << "Ready for 2nd Discharge";
        QTest::newRow("3") << 3 << "Ready for 3rd Discharge";
        QTest::newRow("4") << 4 << "Ready for 4th Discharge";
        QTest::newRow("11") << 11 << "Ready for 11th Discharge";
        QTest::newRow("12") << 12 << "Ready for 12th Discharge";
        QTest::newRow("13") << 13 << "Ready for 13th Discharge";
        QTest::newRow("21") << 21 << "Ready for 21st Discharge";
        QTest::newRow("22") << 22 << "Ready for 22nd Discharge";
        QTest::newRow("101") << 101 << "Ready for 101st Discharge";
        QTest::newRow("111") << 111 << "Ready for 111th Discharge";
        QTest::newRow("112") << 112 << "Ready for 112th Discharge";
    }

    void ordinal_of_the_coming_discharge()
    {
        QFETCH(int, n);
        QFETCH(QString, name);
        // With n - 1 cycles and the current one at index n - 2, the coming discharge is the n-th.
        // For n = 1, value(-1, nullptr) leaves no current cycle and the name reads "1st".
        for (int i = 1; i < n; ++i)
            station->cycles.append(new TestCycle);
        station->current_cycle = station->cycles.value(n - 2, nullptr);
        QCOMPARE(station->phase_name(TestStation::ReadyForDischarge), name);
    }

    void ordinal_follows_the_current_cycle()
    {
        // The ordinal counts from the current cycle's position, not from the size of the list: the
        // first of three cycles gives "2nd".
        for (int i = 0; i < 3; ++i)
            station->cycles.append(new TestCycle);
        station->current_cycle = station->cycles.at(0);
        QCOMPARE(station->phase_name(TestStation::ReadyForDischarge), QStringLiteral("Ready for 2nd Discharge"));
    }

    // "(kept)" and false mean the switch left the button as the test set it; none means no command
    // reached the link. FullChargeTest and IrTest command Off and disable the button.
    // RecoveringFromIrTest commands Discharge with the button disabled. FinalChargeTest sends no
    // command, and the unknown phase 11 touches neither the button nor the link.
    void switch_sets_button_and_tester_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("command");
        const QString keep = QStringLiteral("(kept)");
        const int none = Kelvane::Unknown;
        QTest::newRow("0") << int(TestStation::ConfigureTest) << "Start" << true << int(Kelvane::Off);
        QTest::newRow("1") << int(TestStation::Charging) << "Skip" << true << int(Kelvane::Charge);
        QTest::newRow("2") << int(TestStation::ChargingLeveledOff) << "Skip" << true << int(Kelvane::Charge);
        QTest::newRow("3") << int(TestStation::FullChargeTest) << keep << false << int(Kelvane::Off);
        QTest::newRow("4") << int(TestStation::ReadyForDischarge) << "Start" << true << int(Kelvane::Off);
        QTest::newRow("5") << int(TestStation::Discharging) << "Skip" << true << int(Kelvane::Discharge);
        QTest::newRow("6") << int(TestStation::IrTest) << keep << false << int(Kelvane::Off);
        QTest::newRow("7") << int(TestStation::RecoveringFromIrTest) << keep << false << int(Kelvane::Discharge);
        QTest::newRow("8") << int(TestStation::FinalCharging) << "Skip" << true << int(Kelvane::Charge);
        QTest::newRow("9") << int(TestStation::FinalChargeTest) << keep << false << none;
        QTest::newRow("10") << int(TestStation::Done) << "Start" << true << int(Kelvane::Off);
        QTest::newRow("11") << 11 << keep << false << none;
    }

    void switch_sets_button_and_tester()
    {
        QFETCH(int, phase);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        QFETCH(int, command);
        // Marker values that a switch touching neither the button nor the tester leaves in place.
        station->ui->pbStartSkip->setText(QStringLiteral("(kept)"));
        station->ui->pbStartSkip->setEnabled(false);
        link->commanded_state = Kelvane::Unknown;
        station->switch_phase(phase, QStringLiteral("test"));
        QCOMPARE(station->phase(), phase);
        QCOMPARE(station->ui->pbStartSkip->text(), label);
        QCOMPARE(station->ui->pbStartSkip->isEnabled(), enabled);
        QCOMPARE(link->commanded_state, command);
        const QString name = station->phase_name(phase);
        // Every switch, including to an unknown phase, writes exactly one event line in the same
        // form.
        QCOMPARE(events(), QStringList{QStringLiteral("Switching to phase %1 because test").arg(name)});
    }

    // With the logs closed, Done leaves Start disabled while Charging still enables its Skip. A
    // preview with an open log never enables the button, in Charging or in ConfigureTest.
    void start_needs_an_open_log_and_skip_a_tester()
    {
        station->close_log_files();
        station->switch_phase(TestStation::Done, QStringLiteral("x"));
        QVERIFY(!station->ui->pbStartSkip->isEnabled());
        station->switch_phase(TestStation::Charging, QStringLiteral("x"));
        QVERIFY(station->ui->pbStartSkip->isEnabled());

        TestStation preview(nullptr, nullptr);
        preview.data_log = new QFile(dir.filePath(QStringLiteral("preview.csv")));
        QVERIFY(preview.data_log->open(QIODevice::ReadWrite | QIODevice::Text));
        preview.switch_phase(TestStation::Charging, QStringLiteral("x"));
        QVERIFY(!preview.ui->pbStartSkip->isEnabled());
        preview.switch_phase(TestStation::ConfigureTest, QStringLiteral("x"));
        QVERIFY(!preview.ui->pbStartSkip->isEnabled());
    }

    // Entering the charge clears the charge series, sets the origin to now and writes a charge
    // section header numbered 1. Its timestamp is one second after the start because init's line
    // advanced the clock.
    void entering_charge_begins_a_section()
    {
        station->charge_series.add_point(1, 2);
        station->switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
        QVERIFY(station->charge_series.points.isEmpty());
        QCOMPARE(station->time_origin, Clock::now());
        const QStringList lines = data_lines();
        QCOMPARE(lines.value(0), QStringLiteral("Charge Number:               1"));
        QCOMPARE(lines.value(1), QStringLiteral("Timestamp:                   2026-03-01 12:00:01"));
        QCOMPARE(events(), QStringList{QStringLiteral("Switching to phase Charging because User clicked 'Start'.")});
    }

    void entering_discharge_begins_a_cycle()
    {
        QSignalSpy cycle_changes(station.get(), &TestStation::sig_max_cycle_change);
        // Three cycles for the label, an IR interval for next_ir_check_ah, and a colour the new
        // cycle's pens must take.
        station->number_of_cycles = 3;
        station->ir_test_interval_ah = 0.25;
        station->color = QColor(255, 127, 0);
        // Five seconds plus init's one-second line put the header timestamp six seconds after the
        // start.
        Clock::advance_ms(5000);
        station->switch_phase(TestStation::Discharging, QStringLiteral("User clicked 'Skip'"));
        QCOMPARE(station->cycles.size(), 1);
        TestCycle *cycle = station->current_cycle;
        QCOMPARE(cycle, station->cycles.at(0));
        QCOMPARE(cycle->start_time, Clock::now());
        QCOMPARE(station->time_origin, Clock::now());
        QCOMPARE(station->next_ir_check_ah, 0.25);
        QCOMPARE(cycle_changes.count(), 1);  // once for the new cycle, not again for the switch
        QCOMPARE(station->ui->laCycleNumber->text(), QStringLiteral("Cycle 1/3"));
        // Each of the cycle's three series takes the station's colour as a solid pen one pixel
        // wide and is bound to the axes of its own global chart.
        for (const Series *series : {&cycle->voltage_series, &cycle->current_series, &cycle->ir_series}) {
            QCOMPARE(series->pen.color(), QColor(255, 127, 0));
            QCOMPARE(series->pen.style(), Qt::SolidLine);
            QCOMPARE(series->pen.width(), 1);
        }
        QCOMPARE(cycle->voltage_series.x_axis, &voltage_chart.bottom_axis);
        QCOMPARE(cycle->voltage_series.y_axis, &voltage_chart.left_axis);
        QCOMPARE(cycle->current_series.x_axis, &current_chart.bottom_axis);
        QCOMPARE(cycle->current_series.y_axis, &current_chart.left_axis);
        QCOMPARE(cycle->ir_series.x_axis, &ir_chart.bottom_axis);
        QCOMPARE(cycle->ir_series.y_axis, &ir_chart.left_axis);
        QCOMPARE(data_lines().value(0), QStringLiteral("Discharge Number:            1"));
        QCOMPARE(data_lines().value(1), QStringLiteral("Timestamp:                   2026-03-01 12:00:06"));

        // Back from the IR recovery: the same cycle, no new section.
        station->current_phase = TestStation::RecoveringFromIrTest;
        // A value that is not the interval, to show the return path leaves it alone rather than
        // starting a new cycle's count.
        station->next_ir_check_ah = 0.75;
        const int lines_before = data_lines().size();
        station->switch_phase(TestStation::Discharging, QStringLiteral("Finished recovering from IR test"));
        QCOMPARE(station->cycles.size(), 1);
        QCOMPARE(station->next_ir_check_ah, 0.75);
        QCOMPARE(data_lines().size(), lines_before);
        QCOMPARE(cycle_changes.count(), 1);
    }

    // A rise of at most 0.1 V over the 600-point window counts as levelled off, and 0.1000001 V
    // still does. 0.101 V does not, nor does any fall, however small. 599 points are too few; with
    // 601 points the window starts at the second point.
    void leveled_off_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<bool>("leveled");
        QTest::newRow("599 points") << 599 << 25.0 << 25.0 << false;
        QTest::newRow("600 flat") << 600 << 25.0 << 25.0 << true;
        QTest::newRow("600 rising 0.1") << 600 << 0.0 << 0.1 << true;
        QTest::newRow("600 rising 0.1000001: 100 mV") << 600 << 0.0 << 0.1000001 << true;
        QTest::newRow("600 rising 0.101") << 600 << 0.0 << 0.101 << false;
        QTest::newRow("600 falling") << 600 << 25.0 << 24.99 << false;
        QTest::newRow("601 rising 0.05") << 601 << 25.0 << 25.05 << true;
    }

    void leveled_off()
    {
        QFETCH(int, points);
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(bool, leveled);
        // Only the last point and the one 599 places before it count; the
        // rest are wild, and a point before the window is far off too.
        for (int i = 0; i < points; ++i) {
            // Each point differs from its neighbours by 1 V, far more than any rise that counts,
            // so only the two chosen points can decide the result.
            double y = 100.0 + i;
            if (i == points - 600)
                y = first;
            if (i == points - 1)
                y = last;
            station->charge_series.add_point(i, y);
        }
        QCOMPARE(station->voltage_leveled_off(), leveled);
        double change = -1;
        // The change is reported only once 600 points exist, as the last voltage minus the one 599
        // places before it.
        QCOMPARE(station->charge_voltage_change(10, change), points >= 600);
        if (points >= 600)
            QCOMPARE(change, last - first);
    }

    // An exact tenth of a volt, as the tester sends it (two decimals), decides
    // the same at every voltage: a drop of 0.10 V resumes charging, a rise of
    // 0.10 V has levelled off.
    void tenth_of_a_volt_data()
    {
        QTest::addColumn<bool>("rise");  // the level-off test; else the full-charge test's drop
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("yes");  // full after the drop; levelled off after the rise
        // Each pair is an exact 0.10 V drop, which resumes charging. The rows beside it drop 0.11
        // V, which also resumes, and 0.09 V, which finds the pack full.
        for (const auto &pair : QVector<QPair<double, double>>{
                 {10.10, 10.00}, {12.60, 12.50}, {25.20, 25.10}, {20.30, 20.20}, {36.50, 36.40}, {3.10, 3.00},
                 {60.00, 59.90}}) {
            QTest::addRow("drop %.2f to %.2f", pair.first, pair.second) << false << pair.first << pair.second << false;
            QTest::addRow("drop %.2f to %.2f", pair.first, pair.second - 0.01)
                << false << pair.first << pair.second - 0.01 << false;
            QTest::addRow("drop %.2f to %.2f", pair.first, pair.second + 0.01)
                << false << pair.first << pair.second + 0.01 << true;
        }
        // Exact rises of 0.10 V and of 0.09 V count as levelled; 0.11 V does not.
        for (const auto &pair : QVector<QPair<double, double>>{
                 {10.00, 10.10}, {25.10, 25.20}, {20.20, 20.30}, {36.40, 36.50}, {12.50, 12.60}}) {
            QTest::addRow("rise %.2f to %.2f", pair.first, pair.second) << true << pair.first << pair.second << true;
            QTest::addRow("rise %.2f to %.2f", pair.first, pair.second - 0.01)
                << true << pair.first << pair.second - 0.01 << true;
            QTest::addRow("rise %.2f to %.2f", pair.first, pair.second + 0.01)
                << true << pair.first << pair.second + 0.01 << false;
        }
    }

    void tenth_of_a_volt()
    {
        QFETCH(bool, rise);
        QFETCH(double, before);
        QFETCH(double, after);
        QFETCH(bool, yes);
        set_up_tenth_of_a_volt_cases();
        // Both helpers return 1 for yes and 0 for no. -1, a missing line or an unexpected phase,
        // matches neither.
        QCOMPARE(rise ? charge_levels_off(before, after) : full_charge_test_finds_full(before, after), int(yes));
        // The first 30 characters hold "charging voltage drop < 0.1v, " up to and including the
        // comma and space, leaving out the suffix that tells where the station went. The other
        // reason is only 29 characters long and has no suffix.
        if (!rise)
            QCOMPARE(reasons().value(0).left(30), yes ? QStringLiteral("charging voltage drop < 0.1v, ")
                                          : QStringLiteral("charging voltage drop >= 0.1v"));
    }

    // Drops of 0.10 V from 3.00 V to 60.00 V through the tester, every seventh
    // hundredth (each line is a round trip, slow under the sanitizers; seven is
    // prime to ten, so every last digit comes round), and every rise of 0.09,
    // 0.10 and 0.11 V over the same range in steps of 0.01 V.
    void tenth_of_a_volt_at_every_voltage()
    {
        set_up_tenth_of_a_volt_cases();
        QStringList wrong;
        // Starts are in hundredths of a volt, from 3.00 V to 60.00 V in steps of 0.07 V. Each
        // exact 0.10 V drop must resume charging, so the helper must return 0.
        for (int start = 300; start <= 6000; start += 7) {
            const double high = start / 100.0;
            const double low = (start - 10) / 100.0;
            if (full_charge_test_finds_full(high, low) != 0)
                wrong << QStringLiteral("drop %1 to %2").arg(high, 0, 'f', 2).arg(low, 0, 'f', 2);
        }
        QVector<QPointF> &points = station->charge_series.points;
        // The rises are checked on the series alone, without the tester, by setting the first and
        // last of 600 points directly.
        points.resize(600);
        for (int start = 300; start <= 6000; ++start) {
            for (int step = 9; step <= 11; ++step) {
                points.first().setY(start / 100.0);
                points.last().setY((start + step) / 100.0);
                // Rises of 0.09 and 0.10 V must count as levelled; 0.11 V must not.
                if (station->voltage_leveled_off() != (step <= 10))
                    wrong << QStringLiteral("rise %1 to %2").arg(points.first().y(), 0, 'f', 2).arg(points.last().y(), 0, 'f', 2);
            }
        }
        // Failures are gathered instead of stopping at the first, and the message gives their
        // count and the first eight.
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 wrong, among them: %2")
                                                 .arg(wrong.size()).arg(wrong.mid(0, 8).join(QStringLiteral(", ")))));
    }

    // Row names start with the number of the starting phase. The expected texts show the number
    // formats: amp-hours and final-charge voltages at three decimals, while next_ir_check_ah and
    // cutoff voltages take a field of width three in the shortest form, so 1.0 becomes "  1", 5.0
    // "  5" and 18.5 "18.5".
    void transitions_data()
    {
        QTest::addColumn<TransitionCase>("c");
        using C = TransitionCase;
        const QString max = QStringLiteral("max charge time reached");
        const QString drop = QStringLiteral("charging voltage drop < 0.1v");
        // Suffixes of the max-time and full-charge reasons. With no cycle begun the station
        // discharges whatever prompt_to_discharge says; after a cycle, the suffix names the
        // setting that decided.
        const QString first = QStringLiteral(", first cycle");
        const QString yes = QStringLiteral(", prompt_to_discharge = true");
        const QString no = QStringLiteral(", prompt_to_discharge = false");
        const QString leveled = QStringLiteral("voltage has leveled off");
        const QString due = QStringLiteral("next_charge_test_timeout reached");
        const QString ir05 = QStringLiteral("amp_hours (0.500) >= next_ir_check_ah (0.5)");
        const QString cutoff = QStringLiteral("voltage (18.5) < low_voltage_cutoff (19)");

        QTest::newRow("1 nothing") << C(TestStation::Charging).expect({}, TestStation::Charging);
        // With no cycle begun, the prompt does not hold the station: it goes to Discharging and
        // begins cycle 1.
        QTest::newRow("1 max, first cycle despite prompt") << C(TestStation::Charging).at_max_time().with_prompt().expect({max + first}, TestStation::Discharging, 1);
        QTest::newRow("1 max, prompt") << C(TestStation::Charging).with_cycles(1).at_max_time().with_prompt().expect({max + yes}, TestStation::ReadyForDischarge, 1);
        // Without the prompt, a charge that ends after cycle 1 goes straight to Discharging and
        // begins cycle 2.
        QTest::newRow("1 max, no prompt") << C(TestStation::Charging).with_cycles(1).at_max_time().expect({max + no}, TestStation::Discharging, 2);
        QTest::newRow("1 leveled") << C(TestStation::Charging).with_detect().with_leveled().expect({leveled}, TestStation::ChargingLeveledOff);
        QTest::newRow("1 leveled, no detection") << C(TestStation::Charging).with_leveled().expect({}, TestStation::Charging);
        // Both rules fire on the same line, in this order: the max-time switch begins cycle 1, and
        // the level-off switch after it leaves the phase at ChargingLeveledOff.
        QTest::newRow("1 max then leveled") << C(TestStation::Charging).with_detect().with_leveled().at_max_time().expect({max + first, leveled}, TestStation::ChargingLeveledOff, 1);

        QTest::newRow("2 nothing") << C(TestStation::ChargingLeveledOff).with_detect().expect({}, TestStation::ChargingLeveledOff);
        QTest::newRow("2 max") << C(TestStation::ChargingLeveledOff).with_cycles(1).at_max_time().expect({max + no}, TestStation::Discharging, 2);
        QTest::newRow("2 test due") << C(TestStation::ChargingLeveledOff).with_detect().with_test_due().expect({due}, TestStation::FullChargeTest);
        QTest::newRow("2 test due, no detection") << C(TestStation::ChargingLeveledOff).with_test_due().expect({}, TestStation::ChargingLeveledOff);
        // The same in phase 2 with the prompt on: the full-charge test that falls due after the
        // max-time switch is where the line ends.
        QTest::newRow("2 max then test due") << C(TestStation::ChargingLeveledOff).with_cycles(1).with_prompt().with_detect().at_max_time().with_test_due().expect({max + yes, due}, TestStation::FullChargeTest);

        // The default line is still a charging one, and the full-charge test decides only on an
        // Off line.
        QTest::newRow("3 tester still charging") << C(TestStation::FullChargeTest).with_full_charge_v(25.05).expect({}, TestStation::FullChargeTest);
        QTest::newRow("3 small drop, first cycle") << C(TestStation::FullChargeTest).reading('O', 25.0, 0).with_full_charge_v(25.05).expect({drop + first}, TestStation::Discharging, 1);
        QTest::newRow("3 small drop, prompt") << C(TestStation::FullChargeTest).with_cycles(1).with_prompt().reading('O', 25.0, 0).with_full_charge_v(25.05).expect({drop + yes}, TestStation::ReadyForDischarge);
        QTest::newRow("3 small drop, no prompt") << C(TestStation::FullChargeTest).with_cycles(1).reading('O', 25.0, 0).with_full_charge_v(25.05).expect({drop + no}, TestStation::Discharging, 2);
        // A voltage that rose during the pause counts as a drop below 0.1 V.
        QTest::newRow("3 a rise is a small drop") << C(TestStation::FullChargeTest).reading('O', 25.0, 0).with_full_charge_v(24.9).expect({drop + first}, TestStation::Discharging, 1);
        // 25.499 V to 25.4 V is a 0.099 V drop and finds the pack full. 25.5 V to 25.4 V is a full
        // 0.1 V drop and resumes charging, levelled off.
        QTest::newRow("3 drop 0.099") << C(TestStation::FullChargeTest).reading('O', 25.4, 0).with_full_charge_v(25.499).expect({drop + first}, TestStation::Discharging, 1);
        QTest::newRow("3 drop 0.1") << C(TestStation::FullChargeTest).reading('O', 25.4, 0).with_full_charge_v(25.5).expect({QStringLiteral("charging voltage drop >= 0.1v")}, TestStation::ChargingLeveledOff);

        // ReadyForDischarge waits for the user, even past the maximum time and the test deadline.
        QTest::newRow("4 waits for the user") << C(TestStation::ReadyForDischarge).with_cycles(1).at_max_time().with_test_due().expect({}, TestStation::ReadyForDischarge);

        QTest::newRow("5 nothing") << C(TestStation::Discharging).with_cycles(1).reading('D', 24.0, 0.5).with_amp_hours(0.2, 0.5).expect({}, TestStation::Discharging);
        QTest::newRow("5 IR due") << C(TestStation::Discharging).with_cycles(1).reading('D', 24.0, 0.5).with_amp_hours(0.5, 0.5).expect({ir05}, TestStation::IrTest);
        QTest::newRow("5 IR due, wide field") << C(TestStation::Discharging).with_cycles(1).reading('D', 24.0, 0.5).with_amp_hours(1.2, 1.0).expect({QStringLiteral("amp_hours (1.200) >= next_ir_check_ah (  1)")}, TestStation::IrTest);
        // At exactly the next check's amp-hours the test is due, even with no current flowing.
        QTest::newRow("5 IR due exactly") << C(TestStation::Discharging).with_cycles(1).reading('D', 24.0, 0).with_amp_hours(0.5, 0.5).expect({ir05}, TestStation::IrTest);
        QTest::newRow("5 IR not measured") << C(TestStation::Discharging).with_cycles(1).without_ir().reading('D', 24.0, 0.5).with_amp_hours(0.5, 0.5).expect({}, TestStation::Discharging);
        // After the cutoff the station charges for the next cycle while cycles remain, the second
        // of three included, and goes to the final charge after the last one.
        QTest::newRow("5 cutoff, cycles remain") << C(TestStation::Discharging).with_cycles(1).reading('D', 18.5, 0.5).of_cycles(2).expect({cutoff}, TestStation::Charging);
        QTest::newRow("5 cutoff, last cycle") << C(TestStation::Discharging).with_cycles(1).reading('D', 18.5, 0.5).of_cycles(1).expect({cutoff}, TestStation::FinalCharging);
        QTest::newRow("5 cutoff of the second of three") << C(TestStation::Discharging).with_cycles(2).reading('D', 18.5, 0.5).of_cycles(3).expect({cutoff}, TestStation::Charging);
        QTest::newRow("5 cutoff, narrow voltage") << C(TestStation::Discharging).with_cycles(1).reading('D', 5.0, 0.5).expect({QStringLiteral("voltage (  5) < low_voltage_cutoff (19)")}, TestStation::Charging);
        // 19.0 V equals the cutoff and is not below it.
        QTest::newRow("5 at the cutoff") << C(TestStation::Discharging).with_cycles(1).reading('D', 19.0, 0.5).expect({}, TestStation::Discharging);
        QTest::newRow("5 IR due and cutoff") << C(TestStation::Discharging).with_cycles(1).reading('D', 18.5, 0.5).with_amp_hours(0.5, 0.5).of_cycles(1).expect({ir05, cutoff}, TestStation::FinalCharging);

        QTest::newRow("8 nothing") << C(TestStation::FinalCharging).with_cycles(1).expect({}, TestStation::FinalCharging);
        QTest::newRow("8 max") << C(TestStation::FinalCharging).with_cycles(1).at_max_time().expect({max}, TestStation::Done);
        // The final charge tests its voltage when the deadline comes, even without full-charge
        // detection. When the maximum time is also reached, both reasons are logged and the test
        // is where the line ends.
        QTest::newRow("8 test due without detection") << C(TestStation::FinalCharging).with_cycles(1).with_test_due().expect({due}, TestStation::FinalChargeTest);
        QTest::newRow("8 max and test due") << C(TestStation::FinalCharging).with_cycles(1).at_max_time().with_test_due().expect({max, due}, TestStation::FinalChargeTest);

        // The final test compares the line's voltage with final_voltage: equal or above ends in
        // Done, below sends the station back to the final charge.
        QTest::newRow("9 exactly the final voltage") << C(TestStation::FinalChargeTest).with_cycles(1).reading('C', 25.0, -1).with_final(25.0).expect({QStringLiteral("voltage (25.000) >= final_voltage (25.000)")}, TestStation::Done);
        QTest::newRow("9 above") << C(TestStation::FinalChargeTest).with_cycles(1).reading('C', 25.123, -1).with_final(25.0).expect({QStringLiteral("voltage (25.123) >= final_voltage (25.000)")}, TestStation::Done);
        QTest::newRow("9 below") << C(TestStation::FinalChargeTest).with_cycles(1).reading('C', 24.9, -1).with_final(25.0).expect({QStringLiteral("voltage (24.900) < final_voltage (25.000)")}, TestStation::FinalCharging);

        // Done and ConfigureTest ignore both the maximum time and the deadline.
        QTest::newRow("10 nothing") << C(TestStation::Done).with_cycles(1).at_max_time().with_test_due().expect({}, TestStation::Done);
        QTest::newRow("0 nothing") << C(TestStation::ConfigureTest).at_max_time().with_test_due().expect({}, TestStation::ConfigureTest);
    }

    void transitions()
    {
        QFETCH(TransitionCase, c);
        station->number_of_cycles = c.number_of_cycles;
        station->prompt_to_discharge = c.prompt;
        station->detect_full_charge = c.detect;
        station->measure_internal_resistance = c.measure_ir;
        station->final_voltage = c.final_v;
        for (int i = 0; i < c.cycles; ++i)
            station->start_new_cycle();
        // Only a case with a cycle has amp-hours to set.
        if (station->current_cycle)
            station->current_cycle->amp_hours = c.amp_hours;
        station->next_ir_check_ah = c.next_ir;
        station->full_charge_test_voltage = c.full_charge_v;
        station->max_charge_time_s = 3600;
        // The line comes one second later: past the limit or well within it.
        set_origin_ms_ago((c.max_time ? 3600 : 10) * 1000);
        // Due in 0 ms means the line, one second later, arrives past the deadline.
        set_charge_test_due_in_ms((c.test_due ? 0 : 3600) * 1000);
        // The points rise evenly by 0.05 V, from volts - 0.05 to volts. With 599 of them the line
        // adds the 600th at volts, so the window's rise is 0.05 V and counts as levelled. Ten
        // points are too few for a window.
        const int points = c.leveled ? 599 : 10;
        for (int i = 0; i < points; ++i)
            station->charge_series.add_point(i, c.volts - 0.05 + 0.05 * i / (points - 1));
        station->current_phase = c.phase;
        const int cycles_before = station->cycles.size();

        // The simulator keeps the fixed letter and readings whatever the switches command.
        sim->ignore_commands = true;
        readings(c.letter, c.volts, c.amps);
        QVERIFY(line());
        QCOMPARE(reasons(), c.reasons);
        QCOMPARE(station->phase(), c.end_phase);
        QCOMPARE(station->cycles.size(), c.cycles_after < 0 ? cycles_before : c.cycles_after);
        // A full-charge test begun by the deadline records the line's voltage as the voltage it
        // starts from.
        if (c.reasons.contains(QStringLiteral("next_charge_test_timeout reached"))
            && c.end_phase == TestStation::FullChargeTest)
            QCOMPARE(station->full_charge_test_voltage, c.volts);
        // Entering the IR test saves the readings of the line that made it due.
        if (c.end_phase == TestStation::IrTest) {
            QCOMPARE(station->ir_saved_voltage, c.volts);
            QCOMPARE(station->ir_saved_current, c.amps);
        }
    }

    // After one cycle the event message names the coming discharge "2nd", the same ordinal
    // phase_name gives.
    void phase_names_in_the_event_log()
    {
        station->prompt_to_discharge = true;
        station->max_charge_time_s = 60;
        station->start_new_cycle();
        station->current_phase = TestStation::Charging;
        set_origin_ms_ago(60 * 1000);
        sim->ignore_commands = true;
        readings('C', 25.0, -1.0);
        QVERIFY(line());
        QCOMPARE(events(), QStringList{QStringLiteral("Switching to phase Ready for 2nd Discharge because "
                                                      "max charge time reached, prompt_to_discharge = true")});
    }

    // The charge section begun by Start gets one data line, with time and voltage, for each line
    // in the five charge phases. The settings keep each phase where it is, except that the final
    // test's line goes back to the final charge because 25 V is below 99 V.
    void charge_lines_are_recorded_in_every_charge_phase()
    {
        sim->ignore_commands = true;
        station->switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
        const int header = data_lines().size();
        station->detect_full_charge = true;
        const QList<int> phases{TestStation::Charging, TestStation::ChargingLeveledOff,
                                TestStation::FullChargeTest, TestStation::FinalCharging,
                                TestStation::FinalChargeTest, TestStation::ConfigureTest,
                                TestStation::ReadyForDischarge, TestStation::Done};
        for (int phase : phases) {
            station->current_phase = phase;
            // A deadline an hour away, no drop for the full-charge test and an unreachable final
            // voltage keep each phase from switching.
            set_charge_test_due_in_ms(3600 * 1000);
            station->full_charge_test_voltage = 25.0;
            station->final_voltage = 99;
            readings('C', 25.0, -1.0);
            QVERIFY(line(1500));
        }
        // The final charge test's line went back to the final charge; Configure
        // Test, Ready for Discharge and Done record nothing.
        QCOMPARE(data_lines().mid(header),
                 QStringList({"1.5,25.00", "3.0,25.00", "4.5,25.00", "6.0,25.00", "7.5,25.00"}));
        // Each recorded line also becomes a charge point, at the section time and voltage.
        QCOMPARE(station->charge_series.points.size(), 5);
        QCOMPARE(station->charge_series.points.last(), QPointF(7.5, 25.0));
    }

    // Only a current above 0.01 A, strictly, makes a data line and chart
    // points; every current is integrated.
    void small_current_data()
    {
        QTest::addColumn<double>("amps");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("0.005 A") << 0.005 << false;
        QTest::newRow("0.01 A") << 0.01 << false;
        QTest::newRow("0.011 A") << 0.011 << true;
        QTest::newRow("0.09 A") << 0.09 << true;
        QTest::newRow("0.1 A") << 0.1 << true;
    }

    void small_current()
    {
        QFETCH(double, amps);
        QFETCH(bool, recorded);
        // The first discharge line, at 2 A, records the cycle's first point.
        begin_discharge(24.0, 2.0);
        QVERIFY(line(1000));
        const QStringList before = data_lines();
        const TestCycle *cycle = station->current_cycle;
        const double ah = cycle->amp_hours;
        const double wh = cycle->watt_hours;
        readings('D', 24.0, amps);
        // A line an hour later adds amps times 1 h to the amp-hours and amps times 24 V to the
        // watt-hours, recorded or not: at 0.005 A, that is 0.005 Ah and 0.12 Wh.
        QVERIFY(line(3600 * 1000));
        QCOMPARE(cycle->amp_hours, ah + amps);
        QCOMPARE(cycle->watt_hours, wh + amps * 24.0);
        // The first point stays; a recorded line adds a second.
        const int points = recorded ? 2 : 1;
        QCOMPARE(cycle->voltage_series.points.size(), points);
        QCOMPARE(cycle->current_series.points.size(), points);
        QStringList expected = before;
        if (recorded) {
            // Time 3601.0 s from the discharge origin, amp-hours at three decimals, voltage and
            // current at two.
            expected << QStringLiteral("3601.0,%1,24.00,%2").arg(format_fixed(ah + amps, 3), format_fixed(amps, 2));
            QCOMPARE(cycle->voltage_series.points.last(), QPointF(ah + amps, 24.0));
            QCOMPARE(cycle->current_series.points.last(), QPointF(ah + amps, amps));
        }
        QCOMPARE(data_lines(), expected);
    }

    // -0.5 A for 360 s takes 0.5 times 0.1 h = 0.05 Ah off, so 0.2 becomes 0.15. The current is
    // not above 0.01 A, so nothing is plotted.
    void negative_current_lowers_the_amp_hours()
    {
        begin_discharge(24.0, -0.5);
        station->current_cycle->amp_hours = 0.2;
        QVERIFY(line(360 * 1000));
        QVERIFY(std::fabs(station->current_cycle->amp_hours - 0.15) < 1e-12);
        QVERIFY(station->current_cycle->voltage_series.points.isEmpty());
    }

    // The first discharge line counts the 600 s since the last charge line: 2 A for a sixth of an
    // hour is 0.333 Ah, and 24 V at 2 A over the same time is 8 Wh. The line is written 600.0 s
    // into the new section and plotted at the amp-hours it reached.
    void first_discharge_line_covers_the_interval_since_the_charge_line()
    {
        station->switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
        sim->ignore_commands = true;
        readings('C', 25.1, -1.0);
        QVERIFY(line(1000));
        station->switch_phase(TestStation::Discharging, QStringLiteral("User clicked 'Skip'"));
        readings('D', 24.0, 2.0);
        QVERIFY(line(600 * 1000));
        TestCycle *cycle = station->current_cycle;
        QVERIFY(std::fabs(cycle->amp_hours - 2.0 / 6) < 1e-12);
        QVERIFY(std::fabs(cycle->watt_hours - 48.0 / 6) < 1e-12);
        QCOMPARE(data_lines().last(), QStringLiteral("600.0,0.333,24.00,2.00"));
        QCOMPARE(cycle->voltage_series.points, QVector<QPointF>{QPointF(cycle->amp_hours, 24.0)});
        QCOMPARE(cycle->current_series.points, QVector<QPointF>{QPointF(cycle->amp_hours, 2.0)});
    }

    // Start, then Skip before the tester has said anything: the first line
    // of all comes in the discharge. It has no interval before it and counts
    // nothing; the next one counts its own.
    void first_line_of_all_while_discharging()
    {
        // A new station, so no line at all came before the discharge.
        QVERIFY(make_station());
        station->switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
        begin_discharge(24.0, 2.0);
        QVERIFY(line(1000));
        const TestCycle *cycle = station->current_cycle;
        QCOMPARE(cycle->amp_hours, 0.0);
        QCOMPARE(cycle->watt_hours, 0.0);
        // The next line, 900 s later at 2 A and 24 V, counts 0.5 Ah and 12 Wh.
        QVERIFY(line(900 * 1000));
        QVERIFY(std::fabs(cycle->amp_hours - 0.5) < 1e-12);
        QVERIFY(std::fabs(cycle->watt_hours - 12.0) < 1e-12);
    }

    void ir_test_over_several_off_lines()
    {
        station->ir_test_interval_ah = 0.5;
        begin_discharge(24.0, 2.0);
        // 900 s at 2 A is exactly the 0.5 Ah interval, so the test falls due on this line and
        // saves 24 V and 2 A.
        QVERIFY(line(900 * 1000));  // 0.5 Ah: the test is due
        QCOMPARE(station->phase(), int(TestStation::IrTest));
        QCOMPARE(station->ir_saved_voltage, 24.0);
        QCOMPARE(station->ir_saved_current, 2.0);
        const int start = data_lines().size();

        // The tester takes three lines to switch off and settle.
        readings('D', 24.05, 1.9);
        QVERIFY(line());
        QCOMPARE(link->voltage, 24.0);  // the panel shows the saved readings too
        QCOMPARE(link->current, 2.0);
        QCOMPARE(link->last_valid_voltage, 24.0);
        QCOMPARE(link->last_valid_current, 2.0);
        // An Off line still at 0.3 A does not complete the test.
        readings('O', 24.06, 0.3);
        QVERIFY(line());
        QCOMPARE(station->phase(), int(TestStation::IrTest));
        const double ah_before_completion = station->current_cycle->amp_hours;
        // At 0 A the test completes: (24.06 - 24.0) / 2.0 = 0.03 ohm, plotted as 30 mOhm at the
        // amp-hours before this line. The next check moves on by the interval to 1.0 Ah.
        readings('O', 24.06, 0.0);
        QVERIFY(line());
        QCOMPARE(station->phase(), int(TestStation::RecoveringFromIrTest));
        QCOMPARE(station->next_ir_check_ah, 1.0);
        const QVector<QPointF> ir = station->current_cycle->ir_series.points;
        QCOMPARE(ir.size(), 1);
        QCOMPARE(ir.at(0).x(), ah_before_completion);
        QVERIFY(std::fabs(ir.at(0).y() - 30.0) < 1e-6);

        // Not yet recovered: still the saved readings.
        readings('D', 24.2, 2.0);
        QVERIFY(line());
        QCOMPARE(station->phase(), int(TestStation::RecoveringFromIrTest));
        // Recovered: this line counts with its own readings.
        readings('D', 23.95, 2.01);
        QVERIFY(line());
        QCOMPARE(station->phase(), int(TestStation::Discharging));

        // Every line from the test until recovery is logged with the saved 24.00 V and 2.00 A.
        // Only the completing line carries the result, 0.030, in ohms.
        QCOMPARE(data_lines().mid(start), QStringList({
                                              "901.0,0.501,24.00,2.00",
                                              "902.0,0.501,24.00,2.00",
                                              "903.0,0.502,24.00,2.00,0.030",
                                              "904.0,0.502,24.00,2.00",
                                              "905.0,0.503,23.95,2.01",
                                          }));
        // Four lines counted at the saved 2.0 A and the last at its own 2.01 A, one second each.
        QVERIFY(std::fabs(station->current_cycle->amp_hours - (0.5 + 4 * 2.0 / 3600 + 2.01 / 3600)) < 1e-12);
        QCOMPARE(reasons(), QStringList({"User clicked 'Skip'",
                                         "amp_hours (0.500) >= next_ir_check_ah (0.5)",
                                         "Completed IR Test, IR = 30.000",
                                         "Finished recovering from IR test"}));
    }

    // An open-circuit voltage below the closed-circuit one gives a negative resistance: (23.9 -
    // 24.0) / 2 A = -50 mOhm. Nothing is plotted, the next check stays at 0.5 Ah, and the data
    // line still carries -0.050.
    void botched_ir_test_is_repeated_after_recovery()
    {
        begin_discharge(24.0, 2.0);
        QVERIFY(line(900 * 1000));
        QCOMPARE(station->phase(), int(TestStation::IrTest));
        readings('O', 23.9, 0.0);  // below the closed-circuit voltage
        QVERIFY(line());
        QCOMPARE(station->phase(), int(TestStation::RecoveringFromIrTest));
        QVERIFY(station->current_cycle->ir_series.points.isEmpty());
        QCOMPARE(station->next_ir_check_ah, 0.5);
        QCOMPARE(data_lines().last(), QStringLiteral("901.0,0.501,24.00,2.00,-0.050"));

        // 23.99 V is not above the saved 24 V, so the station recovers. The amp-hours have already
        // reached 0.501, which is at least 0.5, so the same line starts a new test and saves its
        // own voltage.
        readings('D', 23.99, 2.0);
        QVERIFY(line());
        QCOMPARE(station->phase(), int(TestStation::IrTest));  // recovered, and the test is due again at once
        QCOMPARE(station->ir_saved_voltage, 23.99);
        QCOMPARE(events().mid(1), QStringList({
                                      "Switching to phase IR Test because amp_hours (0.500) >= next_ir_check_ah (0.5)",
                                      "botched IR test, open circuit voltage = 23.9 V, closed circuit voltage = 24 V, "
                                      "I = 2 A, ir = -50 mOhm",
                                      "Switching to phase Recovering from IR Test because Completed IR Test, IR = -50.000",
                                      "Switching to phase Discharging because Finished recovering from IR test",
                                      "Switching to phase IR Test because amp_hours (0.501) >= next_ir_check_ah (0.5)",
                                  }));
    }

    // With no current the resistance divides by zero and comes out infinite. The test is botched,
    // and the event log prints "inf".
    void ir_test_without_current_is_botched()
    {
        begin_discharge(24.0, 0.0);
        // Set straight to the interval, so the first line makes the test due.
        station->current_cycle->amp_hours = 0.5;
        QVERIFY(line());
        QCOMPARE(station->phase(), int(TestStation::IrTest));
        QCOMPARE(station->ir_saved_current, 0.0);
        readings('O', 24.1, 0.0);
        QVERIFY(line());
        QCOMPARE(station->phase(), int(TestStation::RecoveringFromIrTest));
        QVERIFY(station->current_cycle->ir_series.points.isEmpty());
        QCOMPARE(station->next_ir_check_ah, 0.5);
        const QStringList messages = events();
        QCOMPARE(messages.value(2), QStringLiteral("botched IR test, open circuit voltage = 24.1 V, closed circuit "
                                                   "voltage = 24 V, I = 0 A, ir = inf mOhm"));
        QCOMPARE(messages.value(3), QStringLiteral("Switching to phase Recovering from IR Test because Completed "
                                                   "IR Test, IR = inf"));
        // No resistance reaches the data log or the panel's readings.
        const QByteArray data = file_contents(data_path());
        QVERIFY(!data.contains("inf"));
        QVERIFY(!data.contains("nan"));
        // The saved readings the link shows stay finite too.
        QVERIFY(std::isfinite(link->voltage));
    }

    // With one cycle, a line below the cutoff goes to the final charge. The final charge then
    // alternates with tests until the 1000 s maximum, always measured from the first entry: no
    // test turn moves time_origin, and only one charge section header, numbered 2, is written. The
    // line at 1100 s ends it in Done with the tester commanded off.
    void final_charge_turns_keep_the_first_entry_time()
    {
        station->number_of_cycles = 1;
        station->max_charge_time_s = 1000;
        station->final_voltage = 30.0;
        begin_discharge(24.0, 1.0);
        // 18 V is below the 19 V cutoff.
        readings('D', 18.0, 1.0);
        QVERIFY(line(100 * 1000));
        QCOMPARE(station->phase(), int(TestStation::FinalCharging));
        const QDateTime entry = Clock::now();
        QCOMPARE(station->time_origin, entry);
        readings('C', 25.0, -1.0);
        QList<int> phases;
        // Capped at 50 lines, so a station that never reaches Done fails the test instead of
        // looping forever.
        while (station->phase() != TestStation::Done && phases.size() < 50) {
            QVERIFY(line(100 * 1000));
            phases << station->phase();
            QCOMPARE(station->time_origin, entry);
        }
        const int charge = TestStation::FinalCharging;
        const int test = TestStation::FinalChargeTest;
        QCOMPARE(phases, QList<int>({charge, charge, charge, test, charge, charge, charge, charge, test, charge,
                                     TestStation::Done}));
        QCOMPARE(reasons().mid(1), QStringList({
                                       "voltage ( 18) < low_voltage_cutoff (19)",
                                       "next_charge_test_timeout reached",
                                       "voltage (25.000) < final_voltage (30.000)",
                                       "next_charge_test_timeout reached",
                                       "voltage (25.000) < final_voltage (30.000)",
                                       "max charge time reached",
                                   }));
        // One charge section for the whole final charge, every line in it.
        const QStringList lines = data_lines();
        QCOMPARE(lines.filter(QStringLiteral("Charge Number:")).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("Charge Number:")).at(0), QStringLiteral("Charge Number:               2"));
        QCOMPARE(lines.last(), QStringLiteral("1100.0,25.00"));
        QCOMPARE(link->commanded_state, int(Kelvane::Off));
    }

    // The voltage rises 0.0001 V per line. At the 600th point the window spans 25.0001 V to 25.06
    // V, a rise of about 0.06 V, so the charge levels off, and the next charge test falls due 300
    // s later.
    void level_off_through_the_tester_at_600_lines()
    {
        station->detect_full_charge = true;
        station->switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
        sim->ignore_commands = true;
        readings('C', 25.0, -1.0);
        for (int i = 1; i < 600; ++i) {
            sim->fixed_voltage = 25.0 + 0.0001 * i;
            QVERIFY(line());
        }
        QCOMPARE(station->phase(), int(TestStation::Charging));
        sim->fixed_voltage = 25.0 + 0.0001 * 600;
        QVERIFY(line());
        QCOMPARE(station->phase(), int(TestStation::ChargingLeveledOff));
        QCOMPARE(reasons().last(), QStringLiteral("voltage has leveled off"));
        QCOMPARE(station->next_charge_test_timeout, Clock::now().addSecs(300));
    }

    void a_failing_data_log_does_not_stop_the_test()
    {
        // Answers the modal dialog that the failing log raises and counts how many appeared.
        ModalAnswerer answerer;
        delete station->data_log;
        // Every write to /dev/full fails, so every data line the station writes fails.
        station->data_log = new QFile(QStringLiteral("/dev/full"));
        QVERIFY(station->data_log->open(QIODevice::ReadWrite | QIODevice::Text));
        station->max_charge_time_s = 5;
        station->switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
        readings('C', 25.0, -1.0);
        // Six one-second lines pass the 5 s maximum, so the charge ends in the discharge despite
        // the failing log.
        for (int i = 0; i < 6; ++i)
            QVERIFY(line());
        QCOMPARE(station->phase(), int(TestStation::Discharging));
        QCOMPARE(link->commanded_state, int(Kelvane::Discharge));
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen(), 1, wait_bound_ms);
        // The dialog names the failing file.
        QVERIFY(answerer.texts.at(0).contains(QStringLiteral("/dev/full")));
        QCOMPARE(reasons(), QStringList({"User clicked 'Start'.", "max charge time reached, first cycle"}));
        QVERIFY(line());
        // Pending events are processed before the count is read again, so a second dialog raised
        // by the last line would be counted.
        QCoreApplication::processEvents();
        QCOMPARE(answerer.seen(), 1);
    }

    void boundaries_data()
    {
        QTest::addColumn<BoundaryCase>("c");
        BoundaryCase ir;  // the IR test completes on an Off line without current
        ir.phase = TestStation::IrTest;
        ir.letter = 'O';
        ir.amps = 0.0;
        ir.end_phase = TestStation::RecoveringFromIrTest;
        // An open-circuit voltage equal to the saved 24 V gives 0 ohm, still a valid result.
        BoundaryCase zero_ir = ir;
        zero_ir.volts = 24.0;  // open circuit at the closed-circuit voltage: R = 0
        zero_ir.ir_points = 1;
        QTest::newRow("IR result of exactly 0 is a result") << zero_ir;
        BoundaryCase negative_ir = ir;
        // 0.001 V below the saved voltage gives a negative result, which is botched.
        negative_ir.volts = 23.999;
        negative_ir.ir_points = 0;
        QTest::newRow("IR result below 0 is botched") << negative_ir;
        BoundaryCase still_flowing = ir;
        still_flowing.amps = 0.01;  // not below 0.01 A: the tester is not off yet
        still_flowing.end_phase = TestStation::IrTest;
        QTest::newRow("IR test goes on at 0.01 A") << still_flowing;
        BoundaryCase just_off = ir;
        // 0.009 A is below 0.01 A, so the tester counts as off and the test completes.
        just_off.amps = 0.009;
        just_off.ir_points = 1;
        QTest::newRow("IR test completes at 0.009 A") << just_off;

        // At 2 A, a 1500 ms line counts 2 * 1500 / 3 600 000 = about 0.000833 Ah; intervals
        // shorter and longer than 1000 ms are counted as they come.
        for (const qint64 ms : {1500, 250, 999, 2001}) {
            BoundaryCase interval;
            interval.ms = ms;
            interval.amp_hours = 2.0 * ms / 3.6e6;
            QTest::addRow("interval of %lld ms", ms) << interval;
        }
        // A one-hour wall step just before the line must leave the 1000 ms interval at 2 A, about
        // 0.000556 Ah.
        for (const qint64 step_ms : {-hour_ms, hour_ms}) {
            BoundaryCase interval;
            interval.amp_hours = 2.0 * interval.ms / 3.6e6;
            interval.wall_step_ms = step_ms;
            QTest::addRow("interval of 1000 ms, wall clock stepped by %lld ms", step_ms) << interval;
        }

        BoundaryCase charge;
        charge.phase = TestStation::FinalCharging;
        charge.letter = 'C';
        charge.amps = -1.0;
        charge.origin_ms_before = 3600 * 1000;  // the maximum charge time of the case
        charge.end_phase = TestStation::FinalCharging;
        // A line arriving exactly at the 3600 s maximum does not end the final charge; one ms
        // later it does, as the next rows show.
        QTest::newRow("max charge time reached at the line: not yet") << charge;
        charge.wall_step_ms = hour_ms;
        QTest::newRow("max charge time reached at the line, wall clock an hour on: not yet") << charge;
        charge.wall_step_ms = 0;
        charge.origin_ms_before += 1;
        charge.end_phase = TestStation::Done;
        QTest::newRow("max charge time 1 ms before the line") << charge;
        charge.wall_step_ms = -hour_ms;
        QTest::newRow("max charge time 1 ms before the line, wall clock an hour back") << charge;

        // Recovery from the IR test needs a discharging line at or below the saved voltage; 24.001
        // V is too high, and an Off line at 24 V does not count.
        BoundaryCase recovery;
        recovery.phase = TestStation::RecoveringFromIrTest;
        recovery.volts = 24.0;  // back at the saved voltage
        recovery.end_phase = TestStation::Discharging;
        QTest::newRow("recovered at the saved voltage") << recovery;
        recovery.volts = 24.001;
        recovery.end_phase = TestStation::RecoveringFromIrTest;
        QTest::newRow("not recovered above it") << recovery;
        recovery.volts = 24.0;
        recovery.letter = 'O';
        QTest::newRow("not recovered while off") << recovery;
    }

    void boundaries()
    {
        QFETCH(BoundaryCase, c);
        station->start_new_cycle();
        // IR tests off and the cutoff at 1 V, so that no other rule switches phase on the line.
        station->measure_internal_resistance = false;
        station->low_voltage_cutoff = 1.0;
        station->max_charge_time_s = 3600;
        set_charge_test_due_in_ms(24 * 3600 * 1000);
        station->ir_saved_voltage = c.saved_volts;
        station->ir_saved_current = c.saved_amps;
        station->next_ir_check_ah = 0.5;
        // The origin goes back c.ms less than origin_ms_before, so the line, c.ms later, arrives
        // exactly origin_ms_before after it. For example, 3 600 000 - 1000 ms back plus a 1000 ms
        // line lands at 3600 s.
        set_origin_ms_ago(c.origin_ms_before - c.ms);
        station->current_phase = c.phase;
        sim->ignore_commands = true;
        readings(c.letter, c.volts, c.amps);
        // The wall clock alone is stepped, right before the line.
        Clock::step_wall_ms(c.wall_step_ms);
        QVERIFY(line(c.ms));
        QCOMPARE(station->phase(), c.end_phase);
        const TestCycle *cycle = station->current_cycle;
        if (c.amp_hours >= 0)
            QVERIFY2(std::fabs(cycle->amp_hours - c.amp_hours) < 1e-12, qPrintable(QString::number(cycle->amp_hours)));
        if (c.ir_points >= 0) {
            QCOMPARE(cycle->ir_series.points.size(), c.ir_points);
            // A valid result moves the next check from 0.5 to 1.0 Ah; a botched one leaves it and
            // writes one botched note.
            QCOMPARE(station->next_ir_check_ah, c.ir_points ? 1.0 : 0.5);
            QCOMPARE(events().filter(QStringLiteral("botched")).size(), c.ir_points ? 0 : 1);
        }
    }

    // The wall clock stepped an hour back or on (a time synchronisation, a
    // technician correcting it) in the middle of a section: the monotonic
    // clock alone measures every interval.
    void wall_clock_steps_change_no_interval_data()
    {
        QTest::addColumn<int>("phase");  // the section: discharge, charge or final charge
        QTest::addColumn<int>("back_at_line");  // the wall clock goes back an hour before this line; 0: never
        QTest::addColumn<int>("on_at_line");    // and an hour on before this one
        QTest::newRow("discharge, no step") << int(TestStation::Discharging) << 0 << 0;
        QTest::newRow("discharge, back and later on") << int(TestStation::Discharging) << 120 << 480;
        QTest::newRow("discharge, on and later back") << int(TestStation::Discharging) << 480 << 120;
        QTest::newRow("charge, no step") << int(TestStation::Charging) << 0 << 0;
        QTest::newRow("charge, back") << int(TestStation::Charging) << 60 << 0;
        QTest::newRow("charge, on") << int(TestStation::Charging) << 0 << 60;
        QTest::newRow("final charge, no step") << int(TestStation::FinalCharging) << 0 << 0;
        QTest::newRow("final charge, back") << int(TestStation::FinalCharging) << 60 << 0;
        QTest::newRow("final charge, on") << int(TestStation::FinalCharging) << 0 << 60;
    }

    void wall_clock_steps_change_no_interval()
    {
        QFETCH(int, phase);
        QFETCH(int, back_at_line);
        QFETCH(int, on_at_line);
        // Ten seconds per line.
        const qint64 step_ms = 10 * 1000;
        station->number_of_cycles = 1;
        station->measure_internal_resistance = false;
        station->low_voltage_cutoff = 1.0;
        station->max_charge_time_s = 3600;
        station->final_voltage = 99.0;  // never reached: the final charge runs to its maximum time
        sim->capacity_ah = 100.0;
        sim->discharge_current_a = 36.0;
        sim->internal_resistance_ohm = 0.01;
        station->switch_phase(phase, QStringLiteral("User clicked 'Skip'"));
        // Waits until the simulator has taken the commanded state, so the pack model runs in the
        // right direction from the first line.
        QTRY_COMPARE_WITH_TIMEOUT(sim->state_letter, phase == TestStation::Discharging ? 'D' : 'C', wait_bound_ms);

        // A discharge runs for two hours, a charge until it ends.
        int lines = 0;
        // A discharge ends after 720 lines, that is two hours. A charge goes on while the phase is
        // unchanged or is a final charge test, which returns to the final charge.
        const auto section_goes_on = [&] {
            if (phase == TestStation::Discharging)
                return lines < 720;
            return station->phase() == phase || station->phase() == TestStation::FinalChargeTest;
        };
        // Capped at 1000 lines, so a section that never ends fails the test instead of looping
        // forever.
        while (section_goes_on() && lines < 1000) {
            ++lines;
            if (lines == back_at_line)
                Clock::step_wall_ms(-hour_ms);
            if (lines == on_at_line)
                Clock::step_wall_ms(hour_ms);
            QVERIFY(line(step_ms));
            if (phase == TestStation::Discharging) {
                // After every line the counted amp-hours must stay within 1 % of what the pack
                // model drew.
                const double counted = station->current_cycle->amp_hours;
                const double drawn = sim->true_discharged_ah;  // the pack's own integral
                const QString text = QStringLiteral("line %1: %2 Ah counted, %3 Ah drawn");
                QVERIFY2(std::fabs(counted - drawn) <= 0.01 * drawn,
                         qPrintable(text.arg(lines).arg(counted).arg(drawn)));
            }
        }

        // The time column counts the section's seconds, line by line.
        QStringList times;
        QStringList expected;
        for (const QString &text : data_lines()) {
            // Data rows start with a digit; header lines start with letters and are left out.
            if (!text.isEmpty() && text.at(0).isDigit())
                times << text.section(QLatin1Char(','), 0, 0);
        }
        // The time column must run 10.0, 20.0 and so on, one step per line, whatever the wall
        // clock did.
        for (int i = 1; i <= lines; ++i)
            expected << format_fixed(i * step_ms / 1000.0, 1);
        QCOMPARE(times, expected);

        if (phase == TestStation::Discharging) {
            QCOMPARE(station->phase(), int(TestStation::Discharging));
            QVERIFY(sim->true_discharged_ah > 19.9);
            // 720 lines of 10 s read as exactly two hours.
            QCOMPARE(station->ui->laElapsedTime->text(), QStringLiteral("02h 00m 00s"));
            return;
        }
        // The first line past the maximum time of 3600 s ends the charge.
        QCOMPARE(lines, 361);
        QCOMPARE(reasons().last(), phase == TestStation::Charging ? QStringLiteral("max charge time reached, first cycle")
                                                                  : QStringLiteral("max charge time reached"));
        // The first charge goes on to the discharge; the final charge ends in Done.
        QCOMPARE(station->phase(), int(phase == TestStation::Charging ? TestStation::Discharging : TestStation::Done));
        // The final charge tests its voltage every 300 s, as without a step.
        QCOMPARE(reasons().count(QStringLiteral("next_charge_test_timeout reached")),
                 phase == TestStation::FinalCharging ? 11 : 0);
    }

    void malformed_lines_lose_no_amp_hours_data()
    {
        // Lines the link must reject: control characters and text, an empty line, one field too
        // few, a voltage that is not a number, and a current of nan.
        QTest::addColumn<QByteArray>("between");
        QTest::newRow("garbage") << QByteArray("\x1b[2J garbage");
        QTest::newRow("empty line") << QByteArray();
        QTest::newRow("six fields") << QByteArray("1\t24.0\t1.0\t0\tID=7\tD");
        QTest::newRow("voltage not a number") << QByteArray("1\tx\t1.0\t0\t0\tID=7\tD");
        QTest::newRow("current nan") << QByteArray("1\t24.0\tnan\t0\t0\tID=7\tD");
    }

    // Two cycles of the same pack: the first discharge clean, the second
    // with a malformed line between every two valid ones.
    void malformed_lines_lose_no_amp_hours()
    {
        QFETCH(QByteArray, between);
        station->number_of_cycles = 2;
        station->max_charge_time_s = 1800;  // charges the pack full again
        station->ir_test_interval_ah = 0.1;
        sim->capacity_ah = 0.5;
        const qint64 step_ms = 10 * 1000;
        // IrTest and RecoveringFromIrTest count as discharging too, so the loops run through the
        // IR tests.
        auto discharging = [this] { return is_discharge_phase(station->phase()); };

        station->switch_phase(TestStation::Discharging, QStringLiteral("User clicked 'Skip'"));
        QTRY_COMPARE_WITH_TIMEOUT(sim->state_letter, 'D', wait_bound_ms);
        // The first discharge, clean, runs until the pack model reaches the cutoff.
        for (int i = 0; discharging() && i < 1000; ++i)
            QVERIFY(line(step_ms));
        // A cutoff with cycles remaining goes to Charging, and the charge runs until its 1800 s
        // maximum ends it in the second discharge.
        QCOMPARE(station->phase(), int(TestStation::Charging));
        for (int i = 0; station->phase() == TestStation::Charging && i < 1000; ++i)
            QVERIFY(line(step_ms));
        QCOMPARE(station->cycles.size(), 2);
        for (int i = 0; discharging() && i < 1000; ++i) {
            // Each valid line follows a malformed one, with half the step before each, so the
            // valid lines stay 10 s apart. The malformed line must not take the interval away from
            // the next valid line's count.
            QVERIFY(send_other_line(*sim, *link, between, step_ms / 2));
            QVERIFY(line(step_ms / 2));
        }
        QCOMPARE(station->phase(), int(TestStation::FinalCharging));

        const TestCycle *clean = station->cycles.at(0);
        const TestCycle *mixed = station->cycles.at(1);
        // The clean cycle must have drawn more than 0.35 Ah.
        QVERIFY(clean->amp_hours > 0.35);
        QVERIFY2(std::fabs(mixed->amp_hours - clean->amp_hours) <= 0.01 * clean->amp_hours,
                 qPrintable(QStringLiteral("%1 Ah against %2 Ah").arg(mixed->amp_hours).arg(clean->amp_hours)));
        QVERIFY(std::fabs(mixed->watt_hours - clean->watt_hours) <= 0.01 * clean->watt_hours);
        // With a 0.1 Ah interval the clean cycle saw four IR tests, and the mixed cycle must see
        // as many.
        QCOMPARE(clean->ir_series.points.size(), 4);
        QCOMPARE(mixed->ir_series.points.size(), clean->ir_series.points.size());
        // No nan from the malformed lines reached the data log.
        QVERIFY(!file_contents(data_path()).contains("nan"));
    }

    // A whole test through the serial port against the simulated pack: two
    // cycles with internal-resistance tests, each charge to the maximum time,
    // and the final charge to its voltage.
    void complete_test_against_the_pack_model()
    {
        const qint64 dt_ms = 10 * 1000;
        station->number_of_cycles = 2;
        station->max_charge_time_s = 7200;
        station->final_voltage = 22.0;
        sim->capacity_ah = 2.0;
        sim->internal_resistance_ohm = 0.1;
        sim->discharge_current_a = 1.0;
        sim->charge_current_a = 1.0;

        // The log header is written before the Start switch; check_data_log expects it as the
        // log's first three lines.
        station->write_log_header();
        station->switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
        QTRY_COMPARE_WITH_TIMEOUT(sim->state_letter, 'C', wait_bound_ms);

        QList<LineRecord> records;
        QList<double> model_ah_at_cycle_start;  // the pack's own integral
        QList<double> phantom_ah;               // IR-test lines counted with the saved current
        double phantom = 0;
        // Capped at 10000 lines, so a test that never reaches Done fails instead of looping
        // forever.
        while (station->phase() != TestStation::Done && records.size() < 10000) {
            const int before = station->phase();
            const int cycles_before = station->cycles.size();
            // The engine counts a line in the IR test at the saved current
            // while the pack, switched off, gives none.
            const bool pack_off = sim->state_letter == 'O';
            QVERIFY(line(dt_ms));
            // The saved current times the 10 s interval, in amp-hours, to be added to the pack
            // model's integral afterwards.
            if (is_discharge_phase(before) && pack_off)
                phantom += station->ir_saved_current * dt_ms / 3.6e6;
            // A new cycle began on this line, so the model's integral and the phantom sum at this
            // moment mark its start.
            if (station->cycles.size() != cycles_before) {
                model_ah_at_cycle_start << sim->true_discharged_ah;
                phantom_ah << phantom;
            }
            // The readings as the link holds them after the line; during the IR test these are the
            // saved ones, as the data log shows them.
            records.append({before, station->phase(), Clock::now(), station->time_origin,
                            int(station->cycles.size()), link->voltage, link->current, dt_ms});
        }
        QCOMPARE(station->phase(), int(TestStation::Done));
        QCOMPARE(link->commanded_state, int(Kelvane::Off));
        QCOMPARE(station->cycles.size(), 2);

        // Amp-hours against the pack model's integral.
        model_ah_at_cycle_start << sim->true_discharged_ah;
        phantom_ah << phantom;
        for (int i = 0; i < 2; ++i) {
            const TestCycle *cycle = station->cycles.at(i);
            // Each cycle's amp-hours must equal, to within 1e-9, the model's integral over its
            // span plus the IR-test lines counted at the saved current.
            const double model = model_ah_at_cycle_start.at(i + 1) - model_ah_at_cycle_start.at(i);
            const double extra = phantom_ah.at(i + 1) - phantom_ah.at(i);
            QVERIFY2(std::fabs(cycle->amp_hours - (model + extra)) < 1e-9,
                     qPrintable(QStringLiteral("%1 vs %2 + %3").arg(cycle->amp_hours).arg(model).arg(extra)));
            QVERIFY(cycle->amp_hours > 1.6 && cycle->amp_hours < 1.8);
            // Watt-hours between 18 and 25 times the amp-hours, that is, an average voltage in
            // that range.
            QVERIFY(cycle->watt_hours > 18 * cycle->amp_hours && cycle->watt_hours < 25 * cycle->amp_hours);
            // Three tests per cycle, each finding the pack's resistance.
            QCOMPARE(cycle->ir_series.points.size(), 3);
            for (const QPointF &p : cycle->ir_series.points)
                QVERIFY2(std::fabs(p.y() - 100.0) <= 1.5, qPrintable(QString::number(p.y())));
            // The average text ends in milliohms, with a space before the unit.
            QCOMPARE(cycle->average_ir_text().right(3), QStringLiteral(" m\u2126"));
        }

        check_event_log();
        check_data_log(records);
    }

private:
    // Matches the event log line by line against the expected sequence: the Start switch, the
    // first charge ending at its maximum time, three IR tests per cycle, each cutoff, then the
    // final charge's alternating tests and returns, and last the switch to Done at or above 22 V,
    // with nothing after it.
    void check_event_log()
    {
        struct Expected
        {
            QString phase;
            QString reason;  // a regular expression
        };
        // The amp-hours at three decimals, and the check point as the width-three field, which is
        // why 1.0 appears as "  1" below.
        const QString ah = QStringLiteral("amp_hours \\(\\d\\.\\d{3}\\) >= next_ir_check_ah \\(%1\\)");
        // Cutoff voltages of 18 or 19 and some decimals, below the 19 V limit.
        const QString cutoff = QStringLiteral("voltage \\(1[89]\\.\\d+\\) < low_voltage_cutoff \\(19\\)");
        QList<Expected> expected{{"Charging", "User clicked 'Start'\\."},
                                 {"Discharging", "max charge time reached, first cycle"}};
        for (int cycle = 0; cycle < 2; ++cycle) {
            for (const QString &next : {QStringLiteral("0\\.5"), QStringLiteral("  1"), QStringLiteral("1\\.5")}) {
                expected.append(Expected{"IR Test", ah.arg(next)});
                // The model's 100 mOhm, printed between 99.000 and 101.999.
                expected.append(Expected{"Recovering from IR Test", "Completed IR Test, IR = (99|100|101)\\.\\d{3}"});
                expected.append(Expected{"Discharging", "Finished recovering from IR test"});
            }
            if (cycle == 0) {
                expected.append(Expected{"Charging", cutoff});
                expected.append(Expected{"Discharging", "max charge time reached, prompt_to_discharge = false"});
            } else {
                expected.append(Expected{"Charging \\(final\\)", cutoff});
            }
        }

        const QStringList messages = events();
        int i = 0;
        for (; i < expected.size(); ++i) {
            const QRegularExpression re(QStringLiteral("^Switching to phase %1 because %2$")
                                            .arg(expected.at(i).phase, expected.at(i).reason));
            QVERIFY2(re.match(messages.value(i)).hasMatch(), qPrintable(QString::number(i) + ": " + messages.value(i)));
        }
        // The final charge in turns until the voltage is reached.
        const QRegularExpression due(QStringLiteral("^Switching to phase Final Charge Test because "
                                                    "next_charge_test_timeout reached$"));
        const QRegularExpression below(QStringLiteral("^Switching to phase Charging \\(final\\) because "
                                                      "voltage \\((\\d+\\.\\d{3})\\) < final_voltage \\(22\\.000\\)$"));
        const QRegularExpression done(QStringLiteral("^Switching to phase Done because "
                                                     "voltage \\((\\d+\\.\\d{3})\\) >= final_voltage \\(22\\.000\\)$"));
        int turns = 0;
        // Consumes test-and-return pairs while the line after the current one is a return below 22
        // V.
        while (i + 1 < messages.size() && below.match(messages.at(i + 1)).hasMatch()) {
            QVERIFY2(due.match(messages.at(i)).hasMatch(), qPrintable(messages.at(i)));
            i += 2;
            ++turns;
        }
        // At least two returns before the final test that ends the charge.
        QVERIFY(turns > 1);
        QVERIFY2(due.match(messages.value(i)).hasMatch(), qPrintable(messages.value(i)));
        const auto last = done.match(messages.value(i + 1));
        QVERIFY2(last.hasMatch(), qPrintable(messages.value(i + 1)));
        QVERIFY(last.captured(1).toDouble() >= 22.0);
        // The Done switch is the last event.
        QCOMPARE(messages.size(), i + 2);
    }

    // The header check_data_log expects for a section, with the settings
    // complete_test_against_the_pack_model uses: 7200 s shown as 2 h and a final charge of 22 V.
    // Only a charge header carries the software version line, without its trailing newline.
    QStringList expected_header(bool charge, int number, const QDateTime &time) const
    {
        QStringList lines;
        lines << (charge ? QStringLiteral("Charge Number:               %1")
                         : QStringLiteral("Discharge Number:            %1"))
                     .arg(number);
        lines << QStringLiteral("Timestamp:                   ") + time.toString(date_time_format)
              << QStringLiteral("Max Charge Time (h):         2")
              << QStringLiteral("Detect Full Charge:          No")
              << QStringLiteral("Low Voltage Cutoff (V):      19")
              << QStringLiteral("Prompt to Discharge:         No")
              << QStringLiteral("Final Charge (V):            22")
              << QStringLiteral("Measure Internal Resistance: Yes");
        if (charge)
            lines << software_version_line().chopped(1);
        lines << QStringLiteral("IR Test Interval (Ah):       0.5");
        lines << (charge ? QStringLiteral("Time (s),Voltage (V)")
                         : QStringLiteral("Time (s),Amp-Hours (Ah),Voltage (V),Current (A),IR (mOhms)"));
        return lines;
    }

    // Walks the records in order with one index into the log. Each line in a charge or discharge
    // phase must be the next data row, and a change of origin after a line must be followed by the
    // new section's header.
    void check_data_log(const QList<LineRecord> &records)
    {
        const QStringList lines = data_lines();
        QCOMPARE(lines.mid(0, 3), QStringList({"Kelvane Log", "Battery Name:  Pack A", "Serial Number: SN7"}));
        // The first charge section began at the Start switch.
        const QDateTime start = QDateTime::fromString(event_lines().at(0).first, date_time_format);
        int at = 3;
        auto expect_header = [&](bool charge, int number, const QDateTime &time) {
            const QStringList header = expected_header(charge, number, time);
            QCOMPARE(lines.mid(at, header.size()), header);
            at += header.size();
        };
        expect_header(true, 1, start);

        const QRegularExpression charge_line(QStringLiteral("^(\\d+\\.\\d),(\\d+\\.\\d\\d)$"));
        const QRegularExpression discharge_line(
            QStringLiteral("^(\\d+\\.\\d),(\\d+\\.\\d{3}),(\\d+\\.\\d\\d),(\\d+\\.\\d\\d)(,(\\d+\\.\\d{3}))?$"));
        QDateTime origin = start;
        double amp_hours = 0;
        int ir_fields = 0;
        for (const LineRecord &r : records) {
            // The time column is the wall time from the section origin to the line, at one
            // decimal.
            const QString t = format_fixed(origin.msecsTo(r.time) / 1000.0, 1);
            if (is_charge_phase(r.phase_before)) {
                const auto m = charge_line.match(lines.value(at));
                QVERIFY2(m.hasMatch(), qPrintable(lines.value(at)));
                QCOMPARE(m.captured(1), t);
                QCOMPARE(m.captured(2), format_fixed(r.volts, 2));
                ++at;
            } else if (is_discharge_phase(r.phase_before)) {
                // Amp-hours integrated again from the logged current and the line's interval, so
                // the IR-test lines count at the saved current, as the engine counts them.
                amp_hours += r.amps * (r.dt_ms / 1000.0 / 3600.0);
                const auto m = discharge_line.match(lines.value(at));
                QVERIFY2(m.hasMatch(), qPrintable(lines.value(at)));
                QCOMPARE(m.captured(1), t);
                QCOMPARE(m.captured(2), format_fixed(amp_hours, 3));
                QCOMPARE(m.captured(3), format_fixed(r.volts, 2));
                QCOMPARE(m.captured(4), format_fixed(r.amps, 2));
                // Only the line that completes a test carries its result, in ohms.
                const bool completed =
                    r.phase_before == TestStation::IrTest && r.phase_after == TestStation::RecoveringFromIrTest;
                // Only the line that completes a test has the extra field, and it must lie within
                // 1.5 mOhm of the model's 0.1 ohm.
                QCOMPARE(m.capturedLength(5) > 0, completed);
                if (completed) {
                    QVERIFY(std::fabs(m.captured(6).toDouble() - 0.1) <= 0.0015);
                    ++ir_fields;
                }
                ++at;
            }
            if (r.origin_after != origin) {
                origin = r.origin_after;
                const bool discharge = is_discharge_phase(r.phase_after);
                // A discharge section restarts the integration at zero.
                if (discharge)
                    amp_hours = 0;
                // Discharges are numbered by the cycle count after the line and charges by one
                // more: the charge after cycle 1 is Charge Number 2.
                expect_header(!discharge, discharge ? r.cycles_after : r.cycles_after + 1, origin);
            }
        }
        // Every log line has been matched.
        QCOMPARE(at, lines.size());
        // Three results in each of the two cycles.
        QCOMPARE(ir_fields, 6);
        // The first charge, the charge between the cycles and the final charge, against two
        // discharges.
        QCOMPARE(lines.filter(QStringLiteral("Charge Number:")).size(), 3);
        QCOMPARE(lines.filter(QStringLiteral("Discharge Number:")).size(), 2);
    }
};

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
