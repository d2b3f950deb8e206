/*
 * Holds one discharge cycle's results and the text of its mean internal resistance; the static
 * form pools the points of several series into one mean.
 */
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
    return average_ir_text({&ir_series});
}

QString TestCycle::average_ir_text(const QVector<const Series *> &ir_series)
{
    double sum = 0;
    int count = 0;
    for (const Series *series : ir_series) {
        for (const QPointF &point : series->points)
            sum += point.y();
        // Counts points, not series: 3 points summing 30 and 1 point of 50 give 80 / 4 = 20, not
        // the mean of the two means.
        count += series->points.size();
    }
    if (count == 0)
        return QStringLiteral("? m\u2126");
    return format_fixed(sum / count, 0) + QStringLiteral(" m\u2126");
}
