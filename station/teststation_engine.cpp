#include "station/teststation.h"

#include "charts/linechart.h"
#include "charts/processcharts.h"
#include "device/kelvane.h"
#include "settings/clock.h"
#include "settings/numberformat.h"
#include "station/testcycle.h"
#include "ui_teststation.h"

#include <QPen>
#include <cmath>
#include <limits>

namespace {

constexpr int last_phase = TestStation::Done;
constexpr int no_command = -1;
// Below this current the tester counts as not discharging (IR test) and a
// discharge line is neither plotted nor logged.
constexpr double min_current_a = 0.01;
// Voltage changes are judged in whole millivolts (the tester sends hundredths):
// a difference of two doubles is a hair above or below 0.1 depending on the
// voltages, so an exact tenth would decide differently at 20.3 V and 25.2 V.
constexpr qint64 full_charge_drop_mv = 100;
constexpr qint64 level_off_max_rise_mv = 100;
constexpr int level_off_minutes = 10;

enum class Enabled { Never, WithTester, WithTesterAndLog };

struct PhaseEntry
{
    const char *name;     // null: composed by phase_name
    int tester_state;     // commanded on entry, or no_command
    const char *label;    // Start/Skip text, or null to keep it
    Enabled enabled;
};

const PhaseEntry phase_table[last_phase + 1] = {
    {nullptr, Kelvane::Off, "Start", Enabled::WithTesterAndLog},
    {"Charging", Kelvane::Charge, "Skip", Enabled::WithTester},
    {"Charging", Kelvane::Charge, "Skip", Enabled::WithTester},
    {"Full Charge Test", Kelvane::Off, nullptr, Enabled::Never},
    {nullptr, Kelvane::Off, "Start", Enabled::WithTesterAndLog},
    {"Discharging", Kelvane::Discharge, "Skip", Enabled::WithTester},
    {"IR Test", Kelvane::Off, nullptr, Enabled::Never},
    {"Recovering from IR Test", Kelvane::Discharge, nullptr, Enabled::Never},
    {"Charging (final)", Kelvane::Charge, "Skip", Enabled::WithTester},
    // The final-charge test looks at the charging voltage: the tester stays in Charge.
    {"Final Charge Test", no_command, nullptr, Enabled::Never},
    {"Done", Kelvane::Off, "Start", Enabled::WithTesterAndLog},
};

qint64 millivolts(double volts)
{
    return std::llround(volts * 1000);
}

bool is_table_phase(int phase)
{
    return phase >= TestStation::ConfigureTest && phase <= last_phase;
}

QString ordinal_suffix(int n)
{
    const int last_two = n % 100;
    if (last_two >= 11 && last_two <= 13)
        return QStringLiteral("th");
    switch (n % 10) {
    case 1: return QStringLiteral("st");
    case 2: return QStringLiteral("nd");
    case 3: return QStringLiteral("rd");
    default: return QStringLiteral("th");
    }
}

} // namespace

int TestStation::phase() const
{
    return current_phase;
}

int TestStation::current_cycle_number() const
{
    return cycles.indexOf(current_cycle) + 1;
}

QString TestStation::phase_name(int phase) const
{
    if (phase == ConfigureTest) {
        if (tester)
            return QStringLiteral("Configure Test");
        return has_open_data_log() ? QStringLiteral("Preview") : QStringLiteral("Load Log File");
    }
    if (phase == ReadyForDischarge) {
        // The coming discharge: the same number the charge section header carries.
        const int n = current_cycle_number() + 1;
        return QStringLiteral("Ready for %1%2 Discharge").arg(n).arg(ordinal_suffix(n));
    }
    if (!is_table_phase(phase))
        return QStringLiteral("?");
    return QString::fromLatin1(phase_table[phase].name);
}

void TestStation::switch_phase(int new_phase, const QString &reason)
{
    log_event(QStringLiteral("Switching to phase %1 because %2").arg(phase_name(new_phase), reason));
    const QDateTime now = Clock::now();
    const qint64 now_ms = Clock::monotonic_ms();

    // The final charge goes on from its test without a new section.
    if (new_phase == Charging || (new_phase == FinalCharging && current_phase != FinalChargeTest)) {
        charge_series = Series();
        time_origin = now;
        time_origin_ms = now_ms;
        write_charge_header();
    }
    if (new_phase == ChargingLeveledOff || new_phase == FinalCharging) {
        next_charge_test_timeout = now.addSecs(full_charge_test_interval_s);
        next_charge_test_timeout_ms = now_ms + full_charge_test_interval_s * qint64(1000);
    }
    // Back from the IR recovery the same cycle goes on. The new cycle has
    // announced itself (sig_max_cycle_change) already.
    if (new_phase == Discharging && current_phase != RecoveringFromIrTest) {
        start_new_cycle();
        time_origin = now;
        time_origin_ms = now_ms;
        current_cycle->start_time = now;
        write_discharge_header();
        next_ir_check_ah = ir_test_interval_ah;
    }

    current_phase = new_phase;
    if (!is_table_phase(new_phase)) {
        refresh_display();
        return;
    }
    const PhaseEntry &entry = phase_table[new_phase];
    if (entry.label)
        ui->pbStartSkip->setText(QString::fromLatin1(entry.label));
    switch (entry.enabled) {
    case Enabled::Never: ui->pbStartSkip->setEnabled(false); break;
    case Enabled::WithTester: ui->pbStartSkip->setEnabled(tester != nullptr); break;
    case Enabled::WithTesterAndLog: ui->pbStartSkip->setEnabled(tester && has_open_data_log()); break;
    }

    if (tester && entry.tester_state != no_command)
        tester->set_state(entry.tester_state);
    refresh_display();
}

void TestStation::start_new_cycle()
{
    charge_series = Series();
    auto *cycle = new TestCycle;
    cycles.append(cycle);
    current_cycle = cycle;
    ui->laCycleNumber->setText(QStringLiteral("Cycle %1/%2").arg(cycles.size()).arg(number_of_cycles));

    const QPen pen(color);
    cycle->voltage_series.pen = pen;
    cycle->current_series.pen = pen;
    cycle->ir_series.pen = pen;
    cycle->voltage_series.set_axes(&voltage_chart.bottom_axis, &voltage_chart.left_axis);
    cycle->current_series.set_axes(&current_chart.bottom_axis, &current_chart.left_axis);
    cycle->ir_series.set_axes(&ir_chart.bottom_axis, &ir_chart.left_axis);
    emit sig_max_cycle_change();
}

bool TestStation::max_charge_time_reached() const
{
    return elapsed_ms(Clock::monotonic_ms()) > max_charge_time_s * qint64(1000);
}

qint64 TestStation::elapsed_ms(qint64 at_ms) const
{
    return time_origin_ms != Clock::no_time_ms ? at_ms - time_origin_ms : 0;
}

bool TestStation::charge_voltage_change(int minutes, double &change) const
{
    // One point per tester line, one line a second.
    const int span = minutes * 60;
    const int n = charge_series.points.size();
    if (span < 1 || n < span)
        return false;
    change = charge_series.points.at(n - 1).y() - charge_series.points.at(n - span).y();
    return true;
}

bool TestStation::voltage_leveled_off() const
{
    double change = 0;
    if (!charge_voltage_change(level_off_minutes, change))
        return false;
    // A falling voltage is not a full pack.
    const qint64 rise_mv = millivolts(change);
    return rise_mv >= 0 && rise_mv <= level_off_max_rise_mv;
}

void TestStation::slot_measurement()
{
    if (tester && has_open_data_log() && current_phase <= FinalChargeTest)
        record_measurement();
    refresh_display();
}

void TestStation::record_measurement()
{
    // From the previous valid line: a malformed line in between is no sample,
    // and the time since the last one must not be lost with it.
    const qint64 dt_ms = tester->previous_valid_line_ms != Clock::no_time_ms
                             ? tester->last_valid_line_ms - tester->previous_valid_line_ms
                             : 0;
    const double seconds = elapsed_ms(tester->last_line_ms) / 1000.0;

    switch (current_phase) {
    case Charging:
    case ChargingLeveledOff:
    case FullChargeTest:
    case FinalCharging:
    case FinalChargeTest:
        charge_series.add_point(seconds, tester->voltage);
        write_charge_data_line(seconds, tester->voltage);
        break;
    case Discharging:
    case IrTest:
    case RecoveringFromIrTest:
        if (current_cycle) {
            const double ir_ohm = internal_resistance_step();
            integrate(dt_ms, seconds, ir_ohm);
        }
        break;
    default:
        break;
    }
    run_transitions();
}

// Returns the resistance in ohms that this line's data line carries, or 0.
double TestStation::internal_resistance_step()
{
    double ir_ohm = 0;
    if (current_phase == IrTest) {
        if (tester->state == Kelvane::Off && tester->current < min_current_a)
            ir_ohm = complete_ir_test();
        substitute_saved_readings();
    }
    if (current_phase == RecoveringFromIrTest) {
        if (tester->state == Kelvane::Discharge && tester->voltage <= ir_saved_voltage)
            switch_phase(Discharging, QStringLiteral("Finished recovering from IR test"));
        else
            substitute_saved_readings();
    }
    return ir_ohm;
}

double TestStation::complete_ir_test()
{
    const double open_circuit_voltage = tester->voltage;
    // A test begun while no current flowed has no resistance to show: it
    // counts as botched and is repeated, and no infinity reaches the records.
    const double r = ir_saved_current != 0
                         ? (open_circuit_voltage - ir_saved_voltage) / ir_saved_current
                         : std::numeric_limits<double>::infinity();
    const bool usable = std::isfinite(r) && r >= 0;
    if (usable) {
        next_ir_check_ah += ir_test_interval_ah;
        current_cycle->ir_series.add_point(current_cycle->amp_hours, r * 1000);
    } else {
        log_event(QStringLiteral("botched IR test, open circuit voltage = %1 V, closed circuit voltage = "
                                 "%2 V, I = %3 A, ir = %4 mOhm")
                      .arg(format_g(open_circuit_voltage), format_g(ir_saved_voltage),
                           format_g(ir_saved_current), format_g(r * 1000)));
    }
    switch_phase(RecoveringFromIrTest, QStringLiteral("Completed IR Test, IR = ") + format_fixed(r * 1000, 3));
    return std::isfinite(r) ? r : 0;
}

// While the tester is off and while the pack recovers, the discharge counts
// as if it had gone on at the readings taken just before the test.
void TestStation::substitute_saved_readings()
{
    tester->voltage = ir_saved_voltage;
    tester->last_valid_voltage = ir_saved_voltage;
    tester->current = ir_saved_current;
    tester->last_valid_current = ir_saved_current;
}

void TestStation::integrate(qint64 dt_ms, double seconds, double ir_ohm)
{
    // The line's readings stand for the whole interval since the previous line.
    const double hours = dt_ms / 1000.0 / 3600.0;
    const double amps = tester->current;
    const double volts = tester->voltage;
    TestCycle *cycle = current_cycle;
    cycle->amp_hours += amps * hours;
    cycle->watt_hours += amps * volts * hours;
    if (amps > min_current_a) {
        cycle->voltage_series.add_point(cycle->amp_hours, volts);
        cycle->current_series.add_point(cycle->amp_hours, amps);
        write_discharge_data_line(seconds, cycle->amp_hours, volts, amps, ir_ohm);
    }
}

// A charge that ends goes straight to the first discharge, and later ones
// wait for the user when prompt_to_discharge is set.
void TestStation::switch_after_full_charge(const QString &cause)
{
    if (!current_cycle)
        switch_phase(Discharging, cause + QStringLiteral(", first cycle"));
    else if (prompt_to_discharge)
        switch_phase(ReadyForDischarge, cause + QStringLiteral(", prompt_to_discharge = true"));
    else
        switch_phase(Discharging, cause + QStringLiteral(", prompt_to_discharge = false"));
}

// Every check of a phase reads the line as it was before that phase's first
// switch (a switch to the first discharge clears the charge curve), and the
// switches are then made in order; the last one stands.
void TestStation::run_transitions()
{
    const double volts = tester->voltage;
    const qint64 now_ms = Clock::monotonic_ms();

    switch (current_phase) {
    case Charging:
        charging_transitions();
        break;
    case ChargingLeveledOff:
        leveled_off_transitions(volts, now_ms);
        break;
    case FullChargeTest:
        full_charge_test_transitions(volts);
        break;
    case Discharging:
        discharging_transitions(volts);
        break;
    case FinalCharging:
        final_charging_transitions(now_ms);
        break;
    case FinalChargeTest:
        final_charge_test_transitions(volts);
        break;
    default:
        break;
    }
}

void TestStation::charging_transitions()
{
    const bool max_time = max_charge_time_reached();
    const bool leveled_off = detect_full_charge && voltage_leveled_off();
    if (max_time)
        switch_after_full_charge(QStringLiteral("max charge time reached"));
    if (leveled_off)
        switch_phase(ChargingLeveledOff, QStringLiteral("voltage has leveled off"));
}

void TestStation::leveled_off_transitions(double volts, qint64 now_ms)
{
    const bool max_time = max_charge_time_reached();
    const bool test_due = detect_full_charge && now_ms > next_charge_test_timeout_ms;
    if (max_time)
        switch_after_full_charge(QStringLiteral("max charge time reached"));
    if (test_due) {
        full_charge_test_voltage = volts;
        switch_phase(FullChargeTest, QStringLiteral("next_charge_test_timeout reached"));
    }
}

void TestStation::full_charge_test_transitions(double volts)
{
    if (tester->state != Kelvane::Off)
        return;
    if (millivolts(full_charge_test_voltage - volts) < full_charge_drop_mv)
        switch_after_full_charge(QStringLiteral("charging voltage drop < 0.1v"));
    else
        switch_phase(ChargingLeveledOff, QStringLiteral("charging voltage drop >= 0.1v"));
}

void TestStation::discharging_transitions(double volts)
{
    const bool ir_due = measure_internal_resistance && current_cycle
                        && current_cycle->amp_hours >= next_ir_check_ah;
    const bool below_cutoff = volts < low_voltage_cutoff;
    if (ir_due) {
        ir_saved_voltage = volts;
        ir_saved_current = tester->current;
        switch_phase(IrTest, QStringLiteral("amp_hours (%1) >= next_ir_check_ah (%2)")
                            .arg(format_fixed(current_cycle->amp_hours, 3), format_g(next_ir_check_ah, 3)));
    }
    if (below_cutoff) {
        const int next = current_cycle_number() < number_of_cycles ? Charging : FinalCharging;
        switch_phase(next, QStringLiteral("voltage (%1) < low_voltage_cutoff (%2)")
                               .arg(format_g(volts, 3), format_g(low_voltage_cutoff)));
    }
}

void TestStation::final_charging_transitions(qint64 now_ms)
{
    const bool max_time = max_charge_time_reached();
    const bool test_due = now_ms > next_charge_test_timeout_ms;
    if (max_time)
        switch_phase(Done, QStringLiteral("max charge time reached"));
    if (test_due)
        switch_phase(FinalChargeTest, QStringLiteral("next_charge_test_timeout reached"));
}

void TestStation::final_charge_test_transitions(double volts)
{
    if (volts >= final_voltage)
        switch_phase(Done, QStringLiteral("voltage (%1) >= final_voltage (%2)")
                             .arg(format_fixed(volts, 3), format_fixed(final_voltage, 3)));
    else
        switch_phase(FinalCharging, QStringLiteral("voltage (%1) < final_voltage (%2)")
                            .arg(format_fixed(volts, 3), format_fixed(final_voltage, 3)));
}
