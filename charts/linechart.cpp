/*
 * Lays out and draws a line chart with up to four axes. draw gives unassigned series the bottom
 * and left axes, then lay_out_plot finds the plot rectangle in two passes. The first pass uses
 * base margins, ranges from the series or a zoom, and ticks. The second adds margins measured from
 * the resulting tick labels and chooses ticks again for the final spans. The frame, ticks, grid,
 * titles and clipped series follow, and the frame is drawn once more over the series. Bundled
 * fonts are registered once per process at startup when a GUI application exists.
 */
#include "linechart.h"
#include "interval.h"
#include "series.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <limits>

namespace {

// Every program of the library (the application, the tests, the benchmarks)
// gets the faces before it draws anything. A process without a GUI
// application has no font database.
void register_fonts_at_start()
{
    // qobject_cast gives null for a plain QCoreApplication, so console programs skip font
    // registration.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        LineChart::register_bundled_fonts();
}

} // namespace

// Qt calls this function when the QCoreApplication is constructed, before any chart draws.
Q_COREAPP_STARTUP_FUNCTION(register_fonts_at_start)

namespace {

// A pen of the given colour and width with the chart's solid line style.
QPen solid_pen(const QColor &color, double width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

// The axis lists hold addresses of this object's own four axes. Their order, bottom, top, left,
// right, is the order in which ticks are chosen and titles drawn.
LineChart::LineChart()
    : x_axes{&bottom_axis, &top_axis},
      y_axes{&left_axis, &right_axis},
      axes{&bottom_axis, &top_axis, &left_axis, &right_axis},
      text_pen(solid_pen(Qt::black, 1)),
      frame_pen(solid_pen(Qt::black, 1)),
      grid_pen(solid_pen(Qt::lightGray, 1)),
      font_family(QLatin1String(bundled_font_family)),
      tick_font(font_family, 8),
      title_font(font_family, 10)
{
}

LineChart::~LineChart() = default;

bool LineChart::register_bundled_fonts()
{
    // The static local runs the lambda once, with thread-safe initialisation, and every later call
    // returns that first result.
    static const bool registered = [] {
        // In the static charts library nothing else pulls in the resource's
        // own registration.
        Q_INIT_RESOURCE(fonts);
        bool ok = true;
        for (const char *face : {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"}) {
            // addApplicationFont returns -1 on failure; the other face is still tried, and the
            // result reports false.
            if (QFontDatabase::addApplicationFont(QLatin1String(face)) < 0) {
                qWarning() << "Cannot add the chart font" << face;
                ok = false;
            }
        }
        return ok;
    }();
    return registered;
}

void LineChart::draw(QList<Series *> series, QPainter *painter, QRect bounds,
                     double tick_spacing, bool points_mode, double smoothing_window,
                     int marker_radius, int dpi, bool printing, const Interval *zoom)
{
    // A series that already has either axis keeps its assignment; only one with neither gets the
    // bottom and left axes.
    for (Series *s : series)
        if (!s->x_axis && !s->y_axis)
            s->set_axes(&bottom_axis, &left_axis);

    const QRect plot = lay_out_plot(series, painter, bounds, tick_spacing, zoom);
    const int left = plot.left();
    const int top = plot.top();
    const int right = plot.right();
    const int bottom = plot.bottom();

    // The integer division steps the printed width: 300 dpi gives 4 * 0.5 = 2.0, and below 72 dpi
    // the width is 0, which Qt draws as a cosmetic one-pixel line.
    const QPen pen = printing ? solid_pen(frame_pen.color(), (dpi / 72) * 0.5) : frame_pen;
    // The frame lies on the plot's edge pixels.
    const QRect frame(left, top, right - left, bottom - top);
    painter->setPen(pen);
    painter->drawRect(frame);

    // A plot squeezed to nothing gets its frame and titles only.
    const bool has_plot = right >= left && bottom >= top;
    if (has_plot)
        draw_ticks_and_grid(painter, left, top, right, bottom, dpi, printing);
    // Titles are placed against the whole bounds, not the plot, so they sit in the base margins.
    draw_axis_titles(painter, bounds.left(), bounds.top(), bounds.right(), bounds.bottom());

    if (has_plot) {
        // The clip keeps lines and markers outside the axis ranges, for example under a zoom, out
        // of the margins.
        painter->setClipRect(QRect(QPoint(left, top), QPoint(right, bottom)), Qt::ReplaceClip);
        for (const Series *s : series)
            if (s->visible && !s->points.isEmpty())
                s->draw(painter, points_mode, smoothing_window, marker_radius, dpi, printing);
    }

    // The frame is drawn again over the series with no brush, so lines running along the edge do
    // not hide it.
    painter->setClipping(false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(pen);
    painter->drawRect(frame);
}

// The plot rectangle (its corners are its edge pixels; it may be squeezed to
// nothing): the base margins first, then the tick labels of the ranges and
// ticks that the first layout gives.
QRect LineChart::lay_out_plot(const QList<Series *> &series, QPainter *painter, QRect bounds,
                              double tick_spacing, const Interval *zoom)
{
    painter->setFont(tick_font);
    const int w = QFontInfo(painter->font()).pixelSize();
    // The margin is two font sizes, or three when the side has a title, leaving room for
    // draw_title, which sets the title one font size in from the bounds.
    const auto base_margin = [w](const Axis &axis) { return axis.label.isEmpty() ? 2 * w : 3 * w; };
    const int mL = base_margin(left_axis);
    const int mT = base_margin(top_axis);
    const int mR = base_margin(right_axis);
    const int mB = base_margin(bottom_axis);

    // Tick choice depends on each axis's pixel length, so a first layout must exist before any
    // labels can be measured.
    lay_out_axes(bounds.left() + mL, bounds.top() + mT, bounds.right() - mR, bounds.bottom() - mB);
    compute_ranges(series, zoom);
    choose_all_ticks(tick_spacing);

    int eL = 0, eT = 0, eR = 0, eB = 0;
    // The label widths depend on the decimals and maximum chosen above; left labels 30 pixels wide
    // move the plot's left edge 30 pixels inward.
    measure_margins(painter, eL, eT, eR, eB);
    const int left = bounds.left() + mL + eL;
    const int top = bounds.top() + mT + eT;
    const int right = bounds.right() - mR - eR;
    const int bottom = bounds.bottom() - mB - eB;
    lay_out_axes(left, top, right, bottom);
    // Ticks are chosen again because the lengths changed; the ranges widened in the first pass are
    // kept.
    choose_all_ticks(tick_spacing);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void LineChart::lay_out_axes(int left, int top, int right, int bottom)
{
    for (Axis *axis : x_axes) {
        axis->origin = left;
        // The length counts both edge pixels, so a plot from 10 to 109 is 100 pixels long.
        // Vertical axes start at the bottom because their direction is -1.
        axis->length = right - left + 1;
    }
    for (Axis *axis : y_axes) {
        axis->origin = bottom;
        axis->length = bottom - top + 1;
    }
}

void LineChart::choose_all_ticks(double tick_spacing)
{
    for (Axis *axis : axes)
        if (axis->used)
            axis->choose_ticks(tick_spacing);
    // Aligning gives both sides the same number of steps, so their ticks line up with one grid.
    // With 4 steps on the left and 6 on the right, the left maximum becomes min + 6 * step.
    if (left_axis.used && right_axis.used)
        Axis::align_tick_counts(&left_axis, &right_axis);
    if (bottom_axis.used && top_axis.used)
        Axis::align_tick_counts(&bottom_axis, &top_axis);
}

void LineChart::compute_ranges(const QList<Series *> &series, const Interval *zoom)
{
    for (Axis *axis : axes) {
        axis->min = std::numeric_limits<double>::infinity();
        axis->max = -std::numeric_limits<double>::infinity();
        axis->used = false;
        // A zoom replaces the include ranges. zoom[0] is the horizontal interval and zoom[1] the
        // vertical one.
        if (zoom)
            continue;
        // An infinite include value means none was set, as the Axis constructor leaves it.
        if (!std::isinf(axis->include_min))
            include_value(axis->min, axis->max, axis->include_min);
        if (!std::isinf(axis->include_max))
            include_value(axis->min, axis->max, axis->include_max);
    }
    for (const Series *s : series) {
        // Hidden or empty series neither mark an axis used nor widen it, so an axis with none of
        // them gets no ticks and no labels.
        if (!s->visible || s->points.isEmpty())
            continue;
        Axis *x = s->x_axis;
        Axis *y = s->y_axis;
        // Each drawn series must have both axes set here; draw fills them only when both are null.
        x->used = true;
        y->used = true;
        if (zoom) {
            include_value(x->min, x->max, zoom[0].min());
            include_value(x->min, x->max, zoom[0].max());
            include_value(y->min, y->max, zoom[1].min());
            include_value(y->min, y->max, zoom[1].max());
        } else {
            include_value(x->min, x->max, s->min_x);
            include_value(x->min, x->max, s->max_x);
            include_value(y->min, y->max, s->min_y);
            include_value(y->min, y->max, s->max_y);
        }
    }
}

void LineChart::measure_margins(QPainter *painter, int &left, int &top, int &right, int &bottom)
{
    painter->setFont(tick_font);
    const QFontMetrics metrics = painter->fontMetrics();
    // tick_label_width measures the maximum at the chosen decimals and gives 0 for unused axes.
    // The top and bottom margins depend only on whether a title is set.
    left = left_axis.tick_label_width(metrics);
    right = right_axis.tick_label_width(metrics);
    top = top_axis.label.isEmpty() ? 0 : metrics.height();
    bottom = bottom_axis.label.isEmpty() ? 0 : metrics.height();
}

void LineChart::draw_ticks_and_grid(QPainter *painter, int left, int top, int right, int bottom,
                                    int dpi, bool printing)
{
    painter->setFont(tick_font);
    const double half = 0.5 * QFontInfo(painter->font()).pixelSize();
    // Only the vertical grid lines change pen for printing; the horizontal ones keep grid_pen.
    const QPen vertical_grid_pen = printing ? printing_pen(grid_pen.color(), dpi) : grid_pen;

    const Axis *const walk[] = {x_axes[0], x_axes[1], y_axes[0], y_axes[1]};
    for (const Axis *axis : walk) {
        if (!axis->used)
            continue;
        // After choose_ticks, min is a multiple of step, so rounding removes floating error; min
        // 0.3 with step 0.1 gives 3.
        const double first = std::round(axis->min / axis->step);
        const int count = axis->tick_span();
        for (int n = 0; n <= count; ++n) {
            // Each value is formed from its index rather than by adding steps, so rounding error
            // does not build up along the axis.
            const double v = axis->step * (first + n);
            const QString label = QString::number(v, 'f', axis->decimals);
            const int p = axis->to_pixel(v);

            painter->setPen(text_pen);
            painter->save();
            const QRect box = painter->fontMetrics().boundingRect(label);
            const int h = box.height();
            QPointF anchor;
            QPoint offset;
            switch (axis->position) {
            case Axis::Bottom:
                anchor = QPointF(p, bottom + half);
                // box.top() is negative, the ascent, so the label's top lies one pixel below the
                // anchor, centred under its tick.
                offset = QPoint(-(box.width() / 2), 1 - box.top());
                break;
            case Axis::Top:
                anchor = QPointF(p, top - half);
                offset = QPoint(-(box.width() / 2), -box.bottom());
                break;
            case Axis::Left:
                anchor = QPointF(left - half, p);
                // Left labels end at the anchor and are centred on the tick; right labels start at
                // theirs.
                offset = QPoint(-box.width(), -(h / 2) - box.top() + 1);
                break;
            case Axis::Right:
                anchor = QPointF(right + half, p);
                offset = QPoint(0, -(h / 2) - box.top() + 1);
                break;
            }
            painter->translate(anchor);
            painter->rotate(0);
            painter->drawText(offset, label);
            painter->restore();

            // Only the bottom and left axes draw grid lines; the top and right axes get labels
            // only.
            if (axis->position == Axis::Bottom) {
                painter->setPen(vertical_grid_pen);
                painter->drawLine(QPoint(p, bottom), QPoint(p, top));
            } else if (axis->position == Axis::Left) {
                painter->setPen(grid_pen);
                painter->drawLine(QPoint(left, p), QPoint(right, p));
            }
        }
    }
}

void LineChart::draw_axis_titles(QPainter *painter, int x1, int y1, int x2, int y2)
{
    painter->setFont(title_font);
    painter->setPen(text_pen);
    for (const Axis *axis : axes)
        if (!axis->label.isEmpty())
            axis->draw_title(painter, x1, y1, x2, y2);
}

// Labels each non-empty series at its last point with a white box in the painter's current font,
// starting at the point and centred on it vertically. The series' axes must already be laid out.
void draw_series_end_labels(QPainter *painter, const QList<Series *> &series)
{
    painter->setPen(Qt::black);
    painter->setBrush(QBrush(Qt::white));
    for (const Series *s : series) {
        if (s->points.isEmpty())
            continue;
        const QPointF last = s->points.last();
        painter->save();
        painter->translate(s->to_pixel(last.x(), last.y()));
        painter->rotate(0);
        const QRect box = painter->fontMetrics().boundingRect(s->name);
        const int w = box.width();
        const int h = box.height();
        // The box runs one pixel left of the text to its width and covers h rows, split around the
        // point as in the text placement below.
        painter->drawRect(QRect(QPoint(-1, -(h / 2)), QPoint(w, h - h / 2 - 1)));
        painter->drawText(QPoint(0, h - h / 2 - box.bottom()), s->name);
        painter->restore();
    }
}

void draw_text(QPainter *painter, QPointF at, const QString &text, int angle, int horizontal,
               int vertical, bool boxed)
{
    painter->save();
    painter->translate(at);
    // Negating turns positive angles counterclockwise on screen, and the alignment below applies
    // in the turned frame.
    painter->rotate(-angle);
    const QRect box = painter->fontMetrics().boundingRect(text);
    const int w = box.width();
    const int h = box.height();
    // For a width of 40, right alignment gives -40, centring gives -20 and any other value gives
    // 0.
    const int dx = horizontal == Qt::AlignRight ? -w : horizontal == Qt::AlignHCenter ? -(w / 2) : 0;
    const int dy = vertical == Qt::AlignBottom ? -h : vertical == Qt::AlignVCenter ? -(h / 2) : 0;
    if (boxed)
        painter->drawRect(QRect(QPoint(dx - 1, dy), QPoint(dx + w, dy + h - 1)));
    painter->drawText(QPoint(dx, dy + h - box.bottom()), text);
    painter->restore();
}
