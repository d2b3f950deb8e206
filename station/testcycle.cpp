#include "station/testcycle.h"

#include "settings/numberformat.h"

TestCycle::TestCycle()
{
    checkbox.setCheckState(Qt::Checked);
}

float TestCycle::last_voltage() const
{
    const int n = voltage_series.points.size();
    if (n < 2)
        return 0;
    return static_cast<float>(voltage_series.points.at(n - 2).y());
}

QString TestCycle::average_ir_text() const
{
    if (ir_series.points.isEmpty())
        return QStringLiteral("? m\u2126");
    return format_fixed(ir_series.average_y(), 0) + QStringLiteral(" m\u2126");
}
