#pragma once

#include "charts/series.h"

#include <QCheckBox>
#include <QDateTime>
#include <QString>

// The results of one discharge: its start, three curves against discharged
// amp-hours, the totals, and the check box that shows or hides it. The station
// binds the series to the charts and gives them pens right after creating it.
class TestCycle
{
public:
    TestCycle();

    QDateTime start_time;
    Series voltage_series;  // x = Ah, y = V
    Series current_series;  // x = Ah, y = A
    Series ir_series;       // x = Ah at the end of an IR test, y = mOhm
    double amp_hours = 0;
    double watt_hours = 0;
    QCheckBox checkbox;     // no parent: the legend shows it, the record owns it

    // The second-to-last voltage point: the last one may be a reading taken as
    // the load switched off. 0 with fewer than two points.
    float last_voltage() const;
    // The mean of this cycle's internal-resistance points, "? mΩ" without any.
    QString average_ir_text() const;
    // The mean of every point of all the given series, "? mΩ" without any.
    static QString average_ir_text(const QVector<const Series *> &ir_series);
};
