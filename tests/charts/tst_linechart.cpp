/*
 * Qt Test cases for LineChart and the text helpers draw_text, draw_series_end_labels and
 * chart_font, plus the process-wide voltage, current and IR charts. Most tests draw into a
 * RecordingDevice and check the recorded paint calls. Those calls cover margins and frame, drawing
 * order and the painter state left behind, axis ranges from shown series, include values and
 * zooms, and tick labels and grid lines. They also cover printing pens, point dots, default axis
 * binding, text alignment and end labels. Other tests rasterise into a QImage and inspect its
 * pixels. make_series and discharge build the data; placed_texts, frame_of and plot_of turn
 * records into device geometry; pixels_of finds a colour on an image.
 */
#include "charts/interval.h"
#include "charts/linechart.h"
#include "charts/processcharts.h"
#include "charts/series.h"

#include "support/charthelpers.h"
#include "support/recordingdevice.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Stands for unset axis bounds and for an infinite sample value.
const double inf = std::numeric_limits<double>::infinity();

// Adds the points in order; an empty list gives a series with no points.
std::unique_ptr<Series> make_series(const QVector<QPointF> &points)
{
    auto s = std::make_unique<Series>();
    for (const QPointF &p : points)
        s->add_point(p.x(), p.y());
    return s;
}

// A discharge-like curve: volts from 4.2 down to 3.0 over 0 to max_ah.
std::unique_ptr<Series> discharge(double max_ah, int count = 50)
{
    auto s = std::make_unique<Series>();
    for (int i = 0; i < count; ++i) {
        const double f = double(i) / (count - 1);
        s->add_point(f * max_ah, 4.2 - 1.2 * f * f);
    }
    return s;
}

// Draws a chart the way the main window does, into a recording device.
void draw_recorded(LineChart &chart, const QList<Series *> &series, RecordingDevice &device,
                   QRect bounds, int dpi = 96, bool printing = false, bool points_mode = false,
                   const Interval *zoom = nullptr)
{
    QPainter painter(&device);
    chart.draw(series, &painter, bounds, 0.5 * dpi, points_mode, 0, dpi / 64, dpi, printing, zoom);
}

// The records of drawText calls, as device rectangles of their bounding boxes.
struct PlacedText
{
    QString text;
    QRectF box;       // bounding rectangle placed at the baseline, in device pixels
    QPointF baseline; // device position of the baseline start
};

// Keeps the baseline start, which is the recorded position mapped to the device, rather than the
// local origin. The const_cast is there because QFontMetrics takes a non-const device.
QVector<PlacedText> placed_texts(const RecordingDevice &device)
{
    QVector<PlacedText> placed;
    for (const PaintRecord &r : device.of_kind(PaintRecord::Text)) {
        const QRect box = QFontMetrics(r.font, const_cast<RecordingDevice *>(&device)).boundingRect(r.text);
        placed.append({r.text, r.transform.mapRect(QRectF(box).translated(r.position)),
                       r.transform.map(r.position)});
    }
    return placed;
}

// The frame is the first rectangle drawn; an empty QRect stands for a chart that drew none.
QRect frame_of(const RecordingDevice &device)
{
    const QVector<PaintRecord> rects = device.of_kind(PaintRecord::Rects);
    return rects.isEmpty() ? QRect() : rects.first().rects.first().toRect();
}

// The plot rectangle: the pixels from the frame's left and top lines to its
// right and bottom lines, inclusive.
QRect plot_of(const RecordingDevice &device)
{
    const QRect frame = frame_of(device);
    return QRect(frame.topLeft(), frame.size() + QSize(1, 1));
}

// Bounding box of every pixel of exactly this colour.
QRect pixels_of(const QImage &image, QColor color)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// QTest runs each private slot as a test, and each slot ending in _data feeds table rows to the
// slot of the same name without that suffix.
class TestLineChart : public QObject
{
    Q_OBJECT

private slots:
    void construction()
    {
        LineChart chart;
        QCOMPARE(chart.font_family, QStringLiteral("Liberation Sans"));
        QCOMPARE(chart.tick_font.family(), chart.font_family);
        QCOMPARE(chart.tick_font.pointSize(), 8);
        QCOMPARE(chart.title_font.family(), chart.font_family);
        QCOMPARE(chart.title_font.pointSize(), 10);
        // Every pen here is one pixel wide with a solid brush, unlike the cosmetic width-0 label
        // and grid pens of the histogram.
        const QVector<std::pair<QPen, QColor>> pens{{chart.text_pen, Qt::black},
                                                    {chart.frame_pen, Qt::black},
                                                    {chart.grid_pen, Qt::lightGray}};
        for (const auto &pen : pens) {
            QCOMPARE(pen.first.color(), pen.second);
            QCOMPARE(pen.first.widthF(), 1.0);
            QCOMPARE(pen.first.style(), Qt::SolidLine);
            QCOMPARE(pen.first.capStyle(), Qt::SquareCap);
            QCOMPARE(pen.first.joinStyle(), Qt::BevelJoin);
            QCOMPARE(pen.first.brush().style(), Qt::SolidPattern);
        }
        QCOMPARE(chart.top_axis.position, int(Axis::Top));
        QCOMPARE(chart.bottom_axis.position, int(Axis::Bottom));
        QCOMPARE(chart.left_axis.position, int(Axis::Left));
        QCOMPARE(chart.right_axis.position, int(Axis::Right));
        // x_axes and y_axes pair bottom with top and left with right. axes lists all four in
        // bottom, top, left, right order, the same order ticks_and_grid walks the labels in.
        QCOMPARE(chart.x_axes[0], &chart.bottom_axis);
        QCOMPARE(chart.x_axes[1], &chart.top_axis);
        QCOMPARE(chart.y_axes[0], &chart.left_axis);
        QCOMPARE(chart.y_axes[1], &chart.right_axis);
        const Axis *order[] = {&chart.bottom_axis, &chart.top_axis, &chart.left_axis,
                               &chart.right_axis};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(chart.axes[i], order[i]);
    }

    // Whatever sans faces the machine has (a Liberation Sans of another
    // version, a Nimbus Sans behind a Helvetica alias), the charts draw with
    // the bundled faces themselves.
    void fonts_are_the_bundled_faces_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("file");
        QTest::newRow("tick font") << "tick" << ":/fonts/LiberationSans-Regular.ttf";
        QTest::newRow("title font") << "title" << ":/fonts/LiberationSans-Regular.ttf";
        QTest::newRow("bold") << "bold" << ":/fonts/LiberationSans-Bold.ttf";
    }

    void fonts_are_the_bundled_faces()
    {
        QFETCH(QString, which);
        QFETCH(QString, file);
        QVERIFY(LineChart::register_bundled_fonts());
        LineChart chart;
        QFont font = which == "tick" ? chart.tick_font : chart.title_font;
        font.setBold(which == "bold");
        // The head table of the resource file is compared with that of the face the font resolves
        // to, so another installed face under the same family name fails the match.
        const QByteArray bundled = QRawFont(file, font.pointSizeF()).fontTable("head");
        QVERIFY(!bundled.isEmpty());
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
        QVERIFY(QRawFont::fromFont(font).fontTable("head") == bundled);

        // Rendering the text must leave ink, which shows the resolved face actually draws glyphs.
        QImage image(100, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(5, 20, QStringLiteral("4.20"));
        painter.end();
        QVERIFY(!ink_box(image, image.rect()).isEmpty());
    }

    void layout()
    {
        LineChart chart;
        chart.top_axis.label = QStringLiteral("Voltage");
        chart.bottom_axis.label = QStringLiteral("Amp Hours");
        chart.left_axis.label = QStringLiteral("Volts");
        // Volts 3.0 to 4.2 over 0 to 2 Ah, bound to no axes, so draw puts the series on bottom and
        // left.
        const std::unique_ptr<Series> s = discharge(2.0);
        RecordingDevice device;
        draw_recorded(chart, {s.get()}, device, QRect(0, 0, 600, 400));

        QFont font = chart.tick_font;
        const QFontMetrics metrics(font, &device);
        const int w = QFontInfo(QFont(font, &device)).pixelSize();
        const int label_width = metrics.horizontalAdvance(
            QString::number(chart.left_axis.max, 'f', chart.left_axis.decimals));
        // Margins are counted in tick-font pixel units w. The left margin is three units plus the
        // width of the left maximum's label, and the top is three units plus a text row for the
        // top title. The right margin is two units, and the bottom is three units plus a row for
        // the bottom title.
        const int left = 3 * w + label_width;
        const int top = 3 * w + metrics.height();
        const int right = 599 - 2 * w;
        const int bottom = 399 - 3 * w - metrics.height();
        QCOMPARE(frame_of(device), QRect(left, top, right - left, bottom - top));
        QCOMPARE(chart.bottom_axis.origin, left);
        // Axis lengths count pixels inclusively, so the bottom axis spans right - left + 1
        // columns, 521 in the worked case below.
        QCOMPARE(chart.bottom_axis.length, right - left + 1);
        QCOMPARE(chart.top_axis.origin, left);
        QCOMPARE(chart.left_axis.origin, bottom);
        QCOMPARE(chart.left_axis.length, bottom - top + 1);
        QCOMPARE(chart.right_axis.length, bottom - top + 1);
        // With these metrics left = 33 + 24 = 57, top = 33 + 13 = 46, right = 599 - 22 = 577 and
        // bottom = 399 - 33 - 13 = 353. Other fonts skip the absolute check.
        if (w == 11 && metrics.height() == 13 && label_width == 24) {
            QCOMPARE(left, 57);
            QCOMPARE(right, 577);
            QCOMPARE(top, 46);
            QCOMPARE(bottom, 353);
        }
        // draw bound the series to bottom and left, and only those two axes are marked used.
        QVERIFY(s->x_axis == &chart.bottom_axis && s->y_axis == &chart.left_axis);
        QVERIFY(chart.bottom_axis.used && chart.left_axis.used);
        QVERIFY(!chart.top_axis.used && !chart.right_axis.used);
    }

    void sequence_and_final_state()
    {
        LineChart chart;
        chart.bottom_axis.label = QStringLiteral("Ah");
        const std::unique_ptr<Series> s = discharge(2.0);
        s->pen.setColor(Qt::red);
        RecordingDevice device;
        QPainter painter(&device);
        // A green brush set by the caller shows up on the first frame record, so draw does not
        // clear the brush before that frame.
        painter.setBrush(Qt::green);
        chart.draw({s.get()}, &painter, QRect(0, 0, 600, 400), 48, false, 0, 1, 96, false,
                   nullptr);
        // After draw the painter keeps the title font and the frame pen, with no brush and no
        // clipping, and it stays active until it is ended below.
        QCOMPARE(painter.font().family(), chart.title_font.family());
        QCOMPARE(painter.font().pointSize(), chart.title_font.pointSize());
        QCOMPARE(painter.pen(), chart.frame_pen);
        QCOMPARE(painter.brush().style(), Qt::NoBrush);
        QVERIFY(!painter.hasClipping());
        painter.end();

        // Frame, ticks and grid, titles, the clipped series, the frame again.
        const QVector<PaintRecord> &r = device.records;
        // The frame is drawn first and again last, unfilled and unclipped, after the curve.
        QCOMPARE(r.first().kind, PaintRecord::Rects);
        QCOMPARE(r.first().brush.color(), QColor(Qt::green));
        QCOMPARE(r.last().kind, PaintRecord::Rects);
        QCOMPARE(r.last().rects, r.first().rects);
        QCOMPARE(r.last().brush.style(), Qt::NoBrush);
        QVERIFY(!r.last().clipping);
        // The curve comes just before the final frame. It is clipped to the plot rectangle and
        // made of line_vertices(0), and the bottom title Ah is drawn just before it.
        const PaintRecord &curve = r[r.size() - 2];
        QCOMPARE(curve.kind, PaintRecord::Polyline);
        QCOMPARE(curve.pen, s->pen);
        QVERIFY(curve.clipping);
        QCOMPARE(curve.clip, QRectF(plot_of(device)));
        QCOMPARE(curve.points, s->line_vertices(0));
        QCOMPARE(r[r.size() - 3].kind, PaintRecord::Text);
        QCOMPARE(r[r.size() - 3].text, QStringLiteral("Ah"));
    }

    void empty_chart()
    {
        LineChart chart;
        chart.top_axis.label = QStringLiteral("Title");
        chart.bottom_axis.label = QStringLiteral("Ah");
        chart.left_axis.label = QStringLiteral("V");
        // include_min alone does not mark an axis used: with no series every axis stays unused.
        chart.left_axis.include_min = 0;
        RecordingDevice device;
        draw_recorded(chart, {}, device, QRect(10, 20, 500, 300));

        // Only the three titles are drawn, in bottom, top, left order, with no tick, grid line or
        // curve.
        QCOMPARE(device.texts(), QStringList({"Ah", "Title", "V"}));
        QVERIFY(device.of_kind(PaintRecord::Lines).isEmpty());
        QVERIFY(device.of_kind(PaintRecord::Polyline).isEmpty());
        // Two rectangle records: the frame at the start and again at the end.
        QCOMPARE(device.of_kind(PaintRecord::Rects).size(), 2);
        const QFontMetrics metrics(chart.tick_font, &device);
        const int w = QFontInfo(QFont(chart.tick_font, &device)).pixelSize();
        // There are no left tick labels, so the left margin is just three units in from the
        // bounds' left edge at 10. The right edge of the bounds is column 509.
        const int left = 10 + 3 * w;
        const int top = 20 + 3 * w + metrics.height();
        const int right = 509 - 2 * w;
        const int bottom = 319 - 3 * w - metrics.height();
        QCOMPARE(frame_of(device), QRect(left, top, right - left, bottom - top));
        for (const Axis *axis : chart.axes)
            QVERIFY(!axis->used);
    }

    void empty_chart_pixels()
    {
        LineChart chart;
        chart.top_axis.label = QStringLiteral("Title");
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        chart.draw({}, &painter, image.rect(), 48, false, 0, 1, 96, false, nullptr);
        // Read before ending, because draw leaves the title font set on the painter.
        const int w = QFontInfo(painter.font()).pixelSize(); // title font now
        painter.end();
        // Rows above 40 are cut off so the title's black ink does not widen the box.
        const QRect frame = pixels_of(image, Qt::black).intersected(QRect(0, 40, 300, 160));
        const int tw = QFontInfo(QFont(chart.tick_font, &image)).pixelSize();
        const int th = QFontMetrics(chart.tick_font, &image).height();
        // Without left or bottom titles those sides keep only two units of margin, against three
        // in empty_chart. The top still holds three units and a text row for Title.
        QCOMPARE(frame, QRect(QPoint(2 * tw, 3 * tw + th), QPoint(299 - 2 * tw, 199 - 2 * tw)));
        // The frame is one pixel wide: inside is white.
        QCOMPARE(image.pixelColor(frame.center()), QColor(Qt::white));
        QCOMPARE(image.pixelColor(frame.left() + 1, frame.center().y()), QColor(Qt::white));
        QCOMPARE(image.pixelColor(frame.left(), frame.center().y()), QColor(Qt::black));
        QCOMPARE(image.pixelColor(frame.right(), frame.center().y()), QColor(Qt::black));
        // The title is drawn near the top.
        QVERIFY(!ink_box(image, QRect(0, 0, 300, w * 2)).isEmpty());
    }

    void hidden_and_empty_series_leave_axes_alone()
    {
        LineChart chart;
        const std::unique_ptr<Series> shown = make_series({{1, 3}, {2, 4}});
        // If hidden series counted, these points would stretch both axes far beyond 1 to 4.
        const std::unique_ptr<Series> hidden = make_series({{-50, -9}, {80, 90}});
        hidden->visible = false;
        const std::unique_ptr<Series> empty = make_series({});
        // Top and right carry only an empty and a hidden series, so they stay unused with their
        // bounds unset, min inf and max -inf.
        empty->set_axes(&chart.top_axis, &chart.right_axis);
        const std::unique_ptr<Series> hidden_right = make_series({{5, 5}});
        hidden_right->set_axes(&chart.top_axis, &chart.right_axis);
        hidden_right->visible = false;
        shown->set_axes(&chart.bottom_axis, &chart.left_axis);
        hidden->set_axes(&chart.bottom_axis, &chart.left_axis);
        // nullptr means no zoom.
        chart.compute_ranges({shown.get(), hidden.get(), empty.get(), hidden_right.get()}, nullptr);
        QVERIFY(chart.bottom_axis.used);
        QVERIFY(chart.left_axis.used);
        QVERIFY(!chart.top_axis.used);
        QVERIFY(!chart.right_axis.used);
        QCOMPARE(chart.bottom_axis.min, 1.0);
        QCOMPARE(chart.bottom_axis.max, 2.0);
        QCOMPARE(chart.left_axis.min, 3.0);
        QCOMPARE(chart.left_axis.max, 4.0);
        QCOMPARE(chart.top_axis.min, inf);
        QCOMPARE(chart.right_axis.max, -inf);

        // Drawn, only the shown series appears.
        RecordingDevice device;
        draw_recorded(chart, {shown.get(), hidden.get(), empty.get(), hidden_right.get()}, device,
                      QRect(0, 0, 400, 300));
        // Neither the hidden nor the empty series is drawn as a polyline.
        QCOMPARE(device.of_kind(PaintRecord::Polyline).size(), 1);
    }

    void include_ranges_and_zoom()
    {
        LineChart chart;
        // include_min 0 stretches both axes down to 0 even though the data start at 0.5 and 3.0.
        chart.left_axis.include_min = 0;
        chart.bottom_axis.include_min = 0;
        chart.right_axis.include_max = 7; // unused axis: the include range alone
        const std::unique_ptr<Series> s = make_series({{0.5, 3.0}, {1.5, 3.6}, {2.5, 4.2}});
        s->set_axes(&chart.bottom_axis, &chart.left_axis);

        chart.compute_ranges({s.get()}, nullptr);
        QCOMPARE(chart.left_axis.min, 0.0);
        QCOMPARE(chart.left_axis.max, 4.2);
        QCOMPARE(chart.bottom_axis.min, 0.0);
        QCOMPARE(chart.bottom_axis.max, 2.5);
        QCOMPARE(chart.right_axis.min, 7.0);
        QCOMPARE(chart.right_axis.max, 7.0);
        QVERIFY(!chart.right_axis.used);

        // zoom[0] sets the bottom axis and zoom[1] the left, each an Interval grown by add.
        Interval zoom[2];
        zoom[0].add(1);
        zoom[0].add(2);
        zoom[1].add(3.5);
        zoom[1].add(4.0);
        // With a zoom the data and include ranges give way. Left runs 3.5 to 4.0 rather than 0 to
        // 4.2, and the unused right axis drops its include value and reads inf.
        chart.compute_ranges({s.get()}, zoom);
        QCOMPARE(chart.bottom_axis.min, 1.0);
        QCOMPARE(chart.bottom_axis.max, 2.0);
        QCOMPARE(chart.left_axis.min, 3.5);
        QCOMPARE(chart.left_axis.max, 4.0);
        QCOMPARE(chart.right_axis.min, inf);

        // Drawn, the zoom is rounded outward to whole steps only.
        RecordingDevice device;
        draw_recorded(chart, {s.get()}, device, QRect(0, 0, 600, 400), 96, false, false, zoom);
        // Each rounded bound stays within half a unit of its zoom edge, so rounding never reaches
        // back to the unzoomed range.
        QVERIFY(chart.left_axis.min <= 3.5 && chart.left_axis.min > 3.0);
        QVERIFY(chart.left_axis.max >= 4.0 && chart.left_axis.max < 4.5);
        QVERIFY(chart.bottom_axis.min <= 1.0 && chart.bottom_axis.min > 0.5);
        QVERIFY(chart.bottom_axis.max >= 2.0 && chart.bottom_axis.max < 2.5);
        const double step = chart.left_axis.step;
        // remainder(min, step) + 1.0 == 1.0 holds only when the remainder is negligible beside 1,
        // that is, when min is a whole multiple of step up to rounding error.
        QCOMPARE(std::remainder(chart.left_axis.min, step) + 1.0, 1.0);
    }

    // Tick labels and grid lines of every used axis, where the table puts them.
    void ticks_and_grid()
    {
        LineChart chart;
        // volts is left unbound and lands on bottom and left; amps goes on top and right, so all
        // four axes are used.
        const std::unique_ptr<Series> volts = make_series({{0, 3.0}, {2, 4.2}});
        const std::unique_ptr<Series> amps = make_series({{0, 0}, {2, 20}});
        amps->set_axes(&chart.top_axis, &chart.right_axis);
        RecordingDevice device;
        draw_recorded(chart, {volts.get(), amps.get()}, device, QRect(0, 0, 600, 400));
        const QRect plot = plot_of(device);
        const int left = plot.left(), top = plot.top(), right = plot.right(), bottom = plot.bottom();
        // half is half a tick-font unit, the gap between the frame and the tick labels.
        const double half = 0.5 * QFontInfo(QFont(chart.tick_font, &device)).pixelSize();

        // Paired axes share a tick count, so left and right labels fall on the same rows.
        QCOMPARE(chart.left_axis.tick_span(), chart.right_axis.tick_span());
        QCOMPARE(chart.bottom_axis.tick_span(), chart.top_axis.tick_span());

        // Text records come axis by axis in bottom, top, left, right order, with no titles since
        // none are set, and index walks through them in step.
        const QVector<PlacedText> texts = placed_texts(device);
        int index = 0;
        const Axis *walk[] = {&chart.bottom_axis, &chart.top_axis, &chart.left_axis,
                              &chart.right_axis};
        QVector<int> left_rows, right_rows;
        for (const Axis *axis : walk) {
            QVERIFY(axis->used);
            // Tick n labels the value step * (first + n), where first is min / step rounded to the
            // nearest whole number. The text is that value formatted with the axis's decimals.
            const long first = std::lround(axis->min / axis->step);
            for (int n = 0; n <= axis->tick_span(); ++n, ++index) {
                const double v = axis->step * double(first + n);
                const int p = axis->to_pixel(v);
                const PlacedText &t = texts.at(index);
                QCOMPARE(t.text, QString::number(v, 'f', axis->decimals));
                const QRectF box = t.box;
                // Bottom and top labels are centred on their tick column, floor of half their
                // width to its left. Bottom labels start half a unit plus a pixel below the plot,
                // and top labels end close to half a unit above it. Left and right labels are
                // centred on their row, ending or starting half a unit from the frame.
                switch (axis->position) {
                case Axis::Bottom:
                    QCOMPARE(box.left(), p - std::floor(box.width() / 2));
                    QCOMPARE(box.top(), bottom + half + 1);
                    break;
                case Axis::Top:
                    QCOMPARE(box.left(), p - std::floor(box.width() / 2));
                    QCOMPARE(box.bottom(), top - half + 1); // the text's lowest row is the anchor's
                    break;
                case Axis::Left:
                    QCOMPARE(box.right(), left - half);
                    QCOMPARE(box.top(), p - std::floor(box.height() / 2) + 1);
                    left_rows.append(p);
                    break;
                case Axis::Right:
                    QCOMPARE(box.left(), right + half);
                    QCOMPARE(box.top(), p - std::floor(box.height() / 2) + 1);
                    right_rows.append(p);
                    break;
                }
            }
        }
        QCOMPARE(index, texts.size());
        // Both sides label the same grid lines.
        QCOMPARE(left_rows, right_rows);
        // The ends of each range lie on the frame.
        QCOMPARE(chart.bottom_axis.to_pixel(chart.bottom_axis.min), left);
        QCOMPARE(chart.left_axis.to_pixel(chart.left_axis.min), bottom);

        // Grid lines: vertical for the bottom ticks, horizontal for the left.
        QVector<QLineF> vertical, horizontal;
        // Every line record is a grid line in the grid pen; a line with no horizontal change is
        // vertical.
        for (const PaintRecord &r : device.of_kind(PaintRecord::Lines)) {
            const QLineF line(r.points[0], r.points[1]);
            QCOMPARE(r.pen, chart.grid_pen);
            (line.dx() == 0 ? vertical : horizontal).append(line);
        }
        // One grid line per tick, including the ticks at the ends of each range.
        QCOMPARE(vertical.size(), chart.bottom_axis.tick_span() + 1);
        QCOMPARE(horizontal.size(), chart.left_axis.tick_span() + 1);
        for (int n = 0; n < vertical.size(); ++n) {
            const int p = chart.bottom_axis.to_pixel(chart.bottom_axis.step
                                                     * (std::round(chart.bottom_axis.min / chart.bottom_axis.step) + n));
            // Vertical grid lines run from the bottom row up to the top row, at the bottom ticks'
            // columns.
            QCOMPARE(vertical[n], QLineF(p, bottom, p, top));
        }
        for (int n = 0; n < horizontal.size(); ++n)
            QCOMPARE(horizontal[n], QLineF(left, left_rows[n], right, left_rows[n]));
    }

    void printing_pens()
    {
        LineChart chart;
        const std::unique_ptr<Series> s = discharge(2.0);
        // A 9000 by 5000 device at 1200 dpi, drawn with printing on.
        RecordingDevice device(QSize(9000, 5000), 1200);
        draw_recorded(chart, {s.get()}, device, QRect(600, 600, 7800, 3000), 1200, true);
        const QVector<PaintRecord> frames = device.of_kind(PaintRecord::Rects);
        QCOMPARE(frames.size(), 2);
        for (const PaintRecord &frame : frames) {
            // Both frame passes use a pen 8.0 wide.
            QCOMPARE(frame.pen.widthF(), 8.0);
            QCOMPARE(frame.pen.color(), QColor(Qt::black));
            QCOMPARE(frame.pen.capStyle(), Qt::SquareCap);
            QCOMPARE(frame.pen.joinStyle(), Qt::BevelJoin);
        }
        int vertical = 0, horizontal = 0;
        for (const PaintRecord &r : device.of_kind(PaintRecord::Lines)) {
            QCOMPARE(r.pen.color(), QColor(Qt::lightGray));
            // Vertical grid lines get a pen about 8.333 wide, the same 1200 * 0.5 / 72 as the
            // curve. Horizontal grid lines keep grid_pen unchanged.
            if (r.points[0].x() == r.points[1].x()) {
                ++vertical;
                QVERIFY(qAbs(r.pen.widthF() - 8.333) < 0.001);
            } else {
                ++horizontal;
                QCOMPARE(r.pen, chart.grid_pen);
            }
        }
        QVERIFY(vertical > 1);
        QVERIFY(horizontal > 1);
        const QVector<PaintRecord> curves = device.of_kind(PaintRecord::Polyline);
        QCOMPARE(curves.size(), 1);
        // 0.5 / 72 of an inch at 1200 dpi, which is 8.333 pixels.
        QCOMPARE(curves[0].pen.widthF(), 1200 * 0.5 / 72);
        for (const PaintRecord &r : device.of_kind(PaintRecord::Text))
            QCOMPARE(r.pen, chart.text_pen);
    }

    void points_mode_draws_dots()
    {
        LineChart chart;
        const std::unique_ptr<Series> s = make_series({{1, 10}, {2, 12}, {3, 11}});
        // At 192 dpi each point becomes an ellipse 6 pixels across, centred on its pixel and drawn
        // inside the plot clip.
        RecordingDevice device(QSize(1000, 800), 192);
        draw_recorded(chart, {s.get()}, device, QRect(0, 0, 800, 600), 192, false, true);
        const QVector<PaintRecord> dots = device.of_kind(PaintRecord::Ellipse);
        QCOMPARE(dots.size(), 3);
        // to_pixel goes through the axes that draw has just laid out.
        const QPoint c = s->to_pixel(2, 12);
        QCOMPARE(dots[1].rects.first(), QRectF(c.x() - 3, c.y() - 3, 6, 6));
        QVERIFY(dots[1].clipping);
    }

    void unbound_series_take_bottom_and_left()
    {
        LineChart chart;
        const std::unique_ptr<Series> loose = make_series({{0, 1}});
        const std::unique_ptr<Series> right = make_series({{0, 1}});
        right->set_axes(&chart.top_axis, &chart.right_axis);
        RecordingDevice device;
        draw_recorded(chart, {loose.get(), right.get()}, device, QRect(0, 0, 400, 300));
        // draw binds the unbound series to bottom and left and leaves explicit bindings as they
        // were.
        QCOMPARE(loose->x_axis, &chart.bottom_axis);
        QCOMPARE(loose->y_axis, &chart.left_axis);
        QCOMPARE(right->x_axis, &chart.top_axis);
        QCOMPARE(right->y_axis, &chart.right_axis);
    }

    // Bounds smaller than the margins, single points on ranges of no width:
    // the chart still draws its frame and titles and nothing fails.
    void degenerate_charts_data()
    {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<bool>("plot");
        // plot says whether a polyline is expected. None is expected when the bounds leave no room
        // for a plot; one is expected for a single point or for a curve with an infinite value.
        const QVector<QPointF> curve{{0.1, 3.0}, {0.5, 3.8}, {1.0, 4.1}};
        QTest::newRow("tiny") << QRect(0, 0, 20, 20) << curve << false;
        QTest::newRow("one pixel") << QRect(5, 5, 1, 1) << curve << false;
        QTest::newRow("empty bounds") << QRect() << curve << false;
        QTest::newRow("flat strip") << QRect(0, 0, 600, 60) << curve << false;
        QTest::newRow("narrow strip") << QRect(0, 0, 60, 400) << curve << false;
        QTest::newRow("single point at 0") << QRect(0, 0, 600, 400) << QVector<QPointF>{{0, 0}} << true;
        QTest::newRow("single point") << QRect(0, 0, 600, 400) << QVector<QPointF>{{2.5, 3.7}} << true;
        QTest::newRow("infinite value") << QRect(0, 0, 600, 400)
                                        << QVector<QPointF>{{0, 1}, {1, inf}, {2, 3}} << true;
    }

    void degenerate_charts()
    {
        QFETCH(QRect, bounds);
        QFETCH(QVector<QPointF>, points);
        QFETCH(bool, plot);
        LineChart chart;
        chart.top_axis.label = QStringLiteral("Title");
        chart.left_axis.label = QStringLiteral("V");
        chart.bottom_axis.label = QStringLiteral("Ah");
        chart.left_axis.include_min = 0;
        chart.bottom_axis.include_min = 0;
        const std::unique_ptr<Series> s = make_series(points);

        RecordingDevice device;
        draw_recorded(chart, {s.get()}, device, bounds);
        // Whatever the bounds, the frame is drawn twice and the title once.
        QCOMPARE(device.of_kind(PaintRecord::Rects).size(), 2);
        QVERIFY(device.texts().contains(QStringLiteral("Title")));
        QCOMPARE(device.of_kind(PaintRecord::Polyline).size(), plot ? 1 : 0);
        // Each used axis must end with finite bounds, min below max and a positive step, so a
        // single point on a range of no width gets widened.
        for (const Axis *axis : chart.axes) {
            if (!axis->used)
                continue;
            QVERIFY(std::isfinite(axis->min) && std::isfinite(axis->max));
            QVERIFY(axis->min < axis->max);
            QVERIFY(axis->step > 0);
        }
        if (plot && points.size() == 1) {
            // The point lies inside the plot.
            const QPoint p = s->to_pixel(points[0].x(), points[0].y());
            QVERIFY(plot_of(device).contains(p));
        }

        // The same on a real raster image, in both modes.
        QImage image(qMax(bounds.width(), 1) + 10, qMax(bounds.height(), 1) + 10,
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The two passes differ in the fifth argument, line mode then points mode, and the first
        // also passes 0.2 as the sixth.
        chart.draw({s.get()}, &painter, bounds, 48, false, 0.2, 1, 96, false, nullptr);
        chart.draw({s.get()}, &painter, bounds, 48, true, 0, 1, 96, false, nullptr);
        draw_series_end_labels(&painter, {s.get()});
    }

    void draw_text_alignment_data()
    {
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("angle");
        QTest::addColumn<bool>("boxed");
        QTest::newRow("left top") << int(Qt::AlignLeft) << int(Qt::AlignTop) << 0 << true;
        QTest::newRow("centred") << int(Qt::AlignHCenter) << int(Qt::AlignVCenter) << 0 << true;
        QTest::newRow("right bottom") << int(Qt::AlignRight) << int(Qt::AlignBottom) << 0 << false;
        QTest::newRow("right bottom boxed") << int(Qt::AlignRight) << int(Qt::AlignBottom) << 0 << true;
        // An angle of 90 turns the text to read upwards on the device.
        QTest::newRow("centre top upwards") << int(Qt::AlignHCenter) << int(Qt::AlignTop) << 90 << true;
        // horizontal and vertical are compared for equality, so combined flags match no alignment
        // and act as left and top.
        QTest::newRow("combined flags act as left top")
            << int(Qt::AlignRight | Qt::AlignTop) << int(Qt::AlignBottom | Qt::AlignLeft) << 0 << true;
    }

    void draw_text_alignment()
    {
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(int, angle);
        QFETCH(bool, boxed);
        const QString text = QStringLiteral("Battery Results");
        const QPointF at(300, 200);
        RecordingDevice device;
        QPainter painter(&device);
        painter.setFont(chart_font(16));
        const QFontMetrics metrics = painter.fontMetrics();
        draw_text(&painter, at, text, angle, horizontal, vertical, boxed);
        painter.end();

        const QRect box = metrics.boundingRect(text);
        const int w = box.width(), h = box.height();
        // Offsets move the text box from the anchor. Right alignment shifts it by its whole width,
        // and centring by half the width in integer division, so w = 101 gives dx = -50.
        const int dx = horizontal == Qt::AlignRight ? -w : horizontal == Qt::AlignHCenter ? -(w / 2) : 0;
        const int dy = vertical == Qt::AlignBottom ? -h : vertical == Qt::AlignVCenter ? -(h / 2) : 0;
        const QVector<PaintRecord> texts = device.of_kind(PaintRecord::Text);
        QCOMPARE(texts.size(), 1);
        // The position is in the turned frame whose origin is at, and subtracting box.bottom()
        // puts the text's lowest row at the bottom of the aligned box.
        QCOMPARE(texts[0].position, QPointF(dx, dy + h - box.bottom()));
        QCOMPARE(texts[0].transform.map(QPointF(0, 0)), at);
        const QPointF reading = texts[0].transform.map(QPointF(1, 0)) - at;
        QCOMPARE(reading, angle == 90 ? QPointF(0, -1) : QPointF(1, 0));
        // The text's rows run from dy to dy + h.
        QCOMPARE(texts[0].position.y() + box.bottom(), double(dy + h));
        const QVector<PaintRecord> rects = device.of_kind(PaintRecord::Rects);
        QCOMPARE(rects.size(), boxed ? 1 : 0);
        // The box reaches from one pixel left of the text to column dx + w, over rows dy to dy + h
        // - 1.
        if (boxed)
            QCOMPARE(rects[0].rects.first(), QRectF(QRect(QPoint(dx - 1, dy), QPoint(dx + w, dy + h - 1))));
    }

    void draw_text_pixels()
    {
        const QString text = QStringLiteral("HHHH");
        QImage image(400, 300, QImage::Format_RGB32);
        // Each call clears the image and returns the bounding box of the drawn ink.
        const auto render = [&](int horizontal, int vertical, int angle) {
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(chart_font(16));
            painter.setPen(Qt::black);
            draw_text(&painter, QPointF(200, 150), text, angle, horizontal, vertical, false);
            painter.end();
            return ink_box(image, image.rect());
        };
        // Ends at the point and stands on it.
        QRect ink = render(Qt::AlignRight, Qt::AlignBottom, 0);
        // The ink may end up to four pixels short of column 200.
        QVERIFY(ink.right() <= 200 && ink.right() >= 196);
        QVERIFY(ink.bottom() <= 150);
        // Centred on the point.
        ink = render(Qt::AlignHCenter, Qt::AlignVCenter, 0);
        QVERIFY(qAbs(QRectF(ink).center().x() - 200) <= 2);
        QVERIFY(ink.top() < 150 && ink.bottom() > 150);
        // Turned to read upwards: tall and narrow, starting at the point.
        ink = render(Qt::AlignLeft, Qt::AlignVCenter, 90);
        QVERIFY(ink.height() > ink.width());
        // Left alignment along the turned baseline starts the text at row 150 and runs it upwards,
        // so its lowest ink lies within five pixels above 150.
        QVERIFY(ink.bottom() <= 150 && ink.bottom() >= 145);
    }

    void end_labels()
    {
        // Both axes are made directly, without drawing a chart, for to_pixel to use.
        Axis x = make_axis(Axis::Bottom, 0, 10, 0, 500);
        Axis y = make_axis(Axis::Left, 0, 10, 400, 400);
        const std::unique_ptr<Series> a = make_series({{1, 1}, {5, 6}});
        a->name = QStringLiteral("Station 3:2");
        const std::unique_ptr<Series> empty = make_series({});
        empty->name = QStringLiteral("nothing");
        const std::unique_ptr<Series> hidden = make_series({{2, 2}});
        hidden->name = QStringLiteral("hidden");
        hidden->visible = false;
        for (Series *s : {a.get(), empty.get(), hidden.get()})
            s->set_axes(&x, &y);

        RecordingDevice device;
        QPainter painter(&device);
        painter.setFont(chart_font(10));
        const QFontMetrics metrics = painter.fontMetrics();
        // The series without points gets no label, while the hidden series is still labelled at
        // its last point.
        draw_series_end_labels(&painter, {a.get(), empty.get(), hidden.get()});
        // The call leaves a black pen and a white brush on the painter.
        QCOMPARE(painter.pen().color(), QColor(Qt::black));
        QCOMPARE(painter.brush(), QBrush(Qt::white));
        painter.end();

        QCOMPARE(device.texts(), QStringList({"Station 3:2", "hidden"}));
        const QVector<PaintRecord> rects = device.of_kind(PaintRecord::Rects);
        const QVector<PaintRecord> texts = device.of_kind(PaintRecord::Text);
        QCOMPARE(rects.size(), 2);
        const Series *labelled[] = {a.get(), hidden.get()};
        for (int i = 0; i < 2; ++i) {
            const QRect box = metrics.boundingRect(labelled[i]->name);
            const int w = box.width(), h = box.height();
            const QPointF last = labelled[i]->points.last();
            const QPoint p = labelled[i]->to_pixel(last.x(), last.y());
            // Box and text are drawn in a frame translated to the pixel of the series' last point.
            QCOMPARE(rects[i].transform.map(QPointF(0, 0)), QPointF(p));
            // The box is centred on the point's row: for h = 13 it covers rows -6 to 6. It runs
            // from one pixel left of the point to column w.
            QCOMPARE(rects[i].rects.first(), QRectF(QRect(QPoint(-1, -(h / 2)), QPoint(w, h - h / 2 - 1))));
            QCOMPARE(rects[i].brush, QBrush(Qt::white));
            QCOMPARE(rects[i].pen.color(), QColor(Qt::black));
            // The baseline is placed so the text's lowest row is the box's last row.
            QCOMPARE(texts[i].position, QPointF(0, h - h / 2 - box.bottom()));
            QCOMPARE(texts[i].transform.map(QPointF(0, 0)), QPointF(p));
        }
    }

    void process_wide_charts()
    {
        // The three process-wide charts are distinct objects, and both zooms start out unset, so
        // no earlier test may leave them set.
        QVERIFY(&voltage_chart != &current_chart && &current_chart != &ir_chart);
        QVERIFY(!voltage_zoom);
        QVERIFY(!current_zoom);
        QCOMPARE(voltage_chart.font_family, QStringLiteral("Liberation Sans"));
        QCOMPARE(ir_chart.left_axis.position, int(Axis::Left));

        // Draw with the shared chart and a zoom, as the screen and the report do.
        const std::unique_ptr<Series> s = discharge(1.0);
        // Two intervals, x first and then y, in the order compute_ranges takes them.
        voltage_zoom.reset(new Interval[2]);
        voltage_zoom[0].add(0.2);
        voltage_zoom[0].add(0.8);
        voltage_zoom[1].add(3.5);
        voltage_zoom[1].add(4.0);
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        voltage_chart.draw({s.get()}, &painter, image.rect(), 48, false, 0.2, 1, 96, false,
                           voltage_zoom.get());
        painter.end();
        // After rounding, the zoom of 0.2 to 0.8 keeps the bottom range within the data's 0 to 1.
        QVERIFY(voltage_chart.bottom_axis.min >= 0.0 && voltage_chart.bottom_axis.max <= 1.0);
        // The shared zoom is cleared so later users of voltage_chart draw unzoomed.
        voltage_zoom.reset();
    }
};

QTEST_MAIN(TestLineChart)
#include "tst_linechart.moc"
