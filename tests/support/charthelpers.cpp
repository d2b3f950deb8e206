/*
 * Helpers for chart tests: an axis with its range and pixel span filled in, the ink box of an
 * image, and a font from the charts' bundled family.
 */
#include "charthelpers.h"

#include "charts/linechart.h"

Axis make_axis(Axis::Position position, double min, double max, int origin, int length)
{
    Axis axis(position);
    axis.min = min;
    axis.max = max;
    axis.origin = origin;
    axis.length = length;
    return axis;
}

QRect ink_box(const QImage &image, QRect area)
{
    if (area.isNull())
        area = image.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

QFont chart_font(int point_size)
{
    return QFont(QLatin1String(LineChart::bundled_font_family), point_size);
}
