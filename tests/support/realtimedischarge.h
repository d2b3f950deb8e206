#pragma once

#include "stationenvironment.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class Kelvane;
class SimulatedTester;
class TestStation;

// A discharge run by a real station on the simulated tester with the clock
// not pinned: the tester streams a line every period_ms of real time at a
// fixed current, and each line's arrival is timed beside the station on a
// QElapsedTimer, so that what the station counts can be set against real time.
class RealTimeDischarge
{
public:
    static constexpr double current_a = 36.0;  // 10 mAh a second
    static constexpr int period_ms = 100;

    // One line of a discharge section of a data log.
    struct DataLine
    {
        double seconds;
        double amp_hours;
    };

    // The logs go to the two paths.
    RealTimeDischarge(const QString &data_path, const QString &event_path);
    ~RealTimeDischarge();
    RealTimeDischarge(const RealTimeDischarge &) = delete;
    RealTimeDischarge &operator=(const RealTimeDischarge &) = delete;

    // Switches the station to the discharge at a line and lets it take the
    // given number of lines that carry the discharge current; after_line(n)
    // runs once the n-th has been taken. A line already on its way at the
    // switch (on a busy machine; with line_on_its_way, always one) still has
    // the readings from before: it is taken but not counted. The logs are
    // closed at the end, so that nothing is counted after it. False, with
    // error set, on a station that could not be built or lines that did not
    // come.
    bool run(int lines, const std::function<void(int)> &after_line = {}, bool line_on_its_way = false);
    QString error;

    // What the station counted.
    double counted_ah() const;
    // Real milliseconds from the line before the first that carried the
    // discharge current to the last line: the time its amp-hours stand for.
    double counted_real_ms() const;
    // Real milliseconds from the end and from the beginning of the switch to
    // the discharge to its last line: the last data line's time lies between.
    double section_least_ms() const;
    double section_most_ms() const;

    // The data lines of a log, in order; none when it cannot be read.
    static QVector<DataLine> read_data_lines(const QString &path);

private:
    StationEnvironment environment;
    std::unique_ptr<SimulatedTester> sim;
    Kelvane *link = nullptr;  // owned by the station
    std::unique_ptr<TestStation> station;
    QElapsedTimer reference;
    QMetaObject::Connection timing;
    // Lines taken since the first that carried the discharge current; finds
    // that one once it has come.
    int discharge_lines();

    QVector<qint64> arrival_ns;  // of every line the station took, on reference
    QVector<double> arrival_a;   // the current each of them carried
    int lines_before = 0;        // arrivals before the switch
    int first_discharge_line = -1;  // index of the first arrival at the discharge current
    qint64 switch_begin_ns = 0;
    qint64 switch_end_ns = 0;
};
