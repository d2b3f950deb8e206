/*
 * Builds a station on the simulated tester with fresh logs and times each line it takes. A lambda
 * connected ahead of the station records each line's arrival time and current. run starts the
 * stream, switches the station to discharging and waits for the given number of discharge lines.
 * The accessors turn these records into the counted amp-hours and the real time they cover.
 */
#include "realtimedischarge.h"

#include "simulatedtester.h"
#include "stationlogs.h"
#include "waitbound.h"

#include "device/kelvane.h"
#include "station/testcycle.h"
#include "station/teststation.h"

#include <QTest>

RealTimeDischarge::RealTimeDischarge(const QString &data_path, const QString &event_path)
{
    sim = std::make_unique<SimulatedTester>();
    if (!environment.ok() || !sim->is_open()) {
        error = QStringLiteral("no settings or no pseudo-terminal");
        return;
    }
    link = new Kelvane(sim->slave_name());
    // Before the station's own handler: just after the link read the clock
    // for the line, and never late by what the station does with it.
    timing = QObject::connect(link, &Kelvane::sig_measurement, [this] {
        arrival_ns.append(reference.nsecsElapsed());
        arrival_a.append(link->current);
    });
    station = std::make_unique<TestStation>(nullptr, link);
    if (!link->port.isOpen() || !open_fresh_logs(*station, data_path, event_path)) {
        error = QStringLiteral("the port or the logs did not open");
        return;
    }
    station->profile_name = QStringLiteral("Pack A");
    station->serial_number = QStringLiteral("SN7");
    station->measure_internal_resistance = false;
    station->low_voltage_cutoff = 1.0;
}

RealTimeDischarge::~RealTimeDischarge()
{
    // The station commands its tester Off as it goes: before the tester.
    station.reset();
    sim.reset();
}

bool RealTimeDischarge::run(int lines, const std::function<void(int)> &after_line, bool line_on_its_way)
{
    if (!error.isEmpty())
        return false;
    reference.start();
    sim->start_streaming(period_ms);
    // The first line shows the stream is flowing before anything is switched.
    if (!QTest::qWaitFor([this] { return !arrival_ns.isEmpty(); }, wait_bound_ms)) {
        error = QStringLiteral("no line came");
        return false;
    }
    if (line_on_its_way)
        sim->send_status();  // written, not yet read
    // The tester discharges from the next line it writes on, as a test enters it.
    sim->ignore_commands = true;
    sim->fixed_readings = true;
    sim->state_letter = 'D';
    sim->fixed_voltage = 24.0;
    sim->fixed_current = current_a;
    // The switch is bracketed by two timestamps: the station's own clock reading for the section
    // falls somewhere between them.
    switch_begin_ns = reference.nsecsElapsed();
    station->switch_phase(TestStation::Discharging, QStringLiteral("User clicked 'Skip'"));
    switch_end_ns = reference.nsecsElapsed();
    // Arrivals before this index are left out of the search for the first discharge line.
    lines_before = arrival_ns.size();
    for (int n = 1; n <= lines; ++n) {
        if (!QTest::qWaitFor([&] { return discharge_lines() >= n; }, wait_bound_ms)) {
            error = QStringLiteral("line %1 of the discharge did not come").arg(n);
            return false;
        }
        if (after_line)
            after_line(n);
    }
    sim->go_silent();
    station->close_log_files();
    // Disconnected so that no later arrival moves last() in the accessors.
    QObject::disconnect(timing);
    return true;
}

int RealTimeDischarge::discharge_lines()
{
    // Matches the exact current, which fixed readings carry unchanged, and stops searching once it
    // is found. For example, with lines_before 3 and index 3 still at the old current,
    // first_discharge_line is 4, and 7 arrivals give 3 lines.
    for (int i = lines_before; first_discharge_line < 0 && i < arrival_a.size(); ++i) {
        if (arrival_a.at(i) == current_a)
            first_discharge_line = i;
    }
    return first_discharge_line < 0 ? 0 : arrival_ns.size() - first_discharge_line;
}

double RealTimeDischarge::counted_ah() const
{
    return station && station->current_cycle ? station->current_cycle->amp_hours : 0;
}

double RealTimeDischarge::counted_real_ms() const
{
    // A reference line before the first discharge line is needed; at index 0 there is none, so 0
    // is returned.
    if (first_discharge_line < 1)
        return 0;
    // For example, at 100 ms a line, ten discharge lines after the reference span about 1000 ms,
    // which is 10 mAh at 36 A.
    return (arrival_ns.last() - arrival_ns.at(first_discharge_line - 1)) / 1e6;
}

double RealTimeDischarge::section_least_ms() const
{
    return arrival_ns.isEmpty() ? 0 : (arrival_ns.last() - switch_end_ns) / 1e6;
}

double RealTimeDischarge::section_most_ms() const
{
    return arrival_ns.isEmpty() ? 0 : (arrival_ns.last() - switch_begin_ns) / 1e6;
}

QVector<RealTimeDischarge::DataLine> RealTimeDischarge::read_data_lines(const QString &path)
{
    QVector<DataLine> out;
    // Any number, a negative one too: the header lines are the others.
    for (const QByteArray &line : file_contents(path).split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        bool seconds_ok = false;
        bool amp_hours_ok = false;
        // A line without a comma gives an empty second field, which fails to convert; at(0) always
        // exists because split yields at least one field.
        const DataLine data {fields.at(0).toDouble(&seconds_ok), fields.value(1).toDouble(&amp_hours_ok)};
        if (seconds_ok && amp_hours_ok)
            out.append(data);
    }
    return out;
}
