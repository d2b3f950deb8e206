/*
 * Qt Test cases for Histogram and HistogramSeries: default settings, how series values are counted
 * into bins, how the bottom range widens to bin edges and the frequency range to the count step,
 * and where draw places frame, ticks, labels, bars and legend. Each drawing test paints either
 * into a RecordingDevice, whose paint calls are read back as records, or into a raster QImage,
 * whose pixels are sampled. TwoSeries builds a chart with two series bound to its axes. unit gives
 * the tick-font pixel size the chart measures its offsets in, and placed_texts turns recorded text
 * calls into device anchors, reading directions and boxes. Every draw runs inside its own scope so
 * the painter has ended before records or pixels are read.
 */
#include "charts/histogram.h"
#include "charts/histogramseries.h"

#include "support/recordingdevice.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// Infinities mark an axis bound as unset: count_bins gets -inf as the maximum, and
// degenerate_charts gives min inf with max -inf; in both cases no bars are drawn.
const double inf = std::numeric_limits<double>::infinity();
// Its width and height, 200 and 150, are the axis lengths layout expects. right() and bottom() are
// the last pixel column and row, not one past them.
const QRect plot(60, 20, 200, 150);  // x 60..259, y 20..169

// Two series bound to the chart's axes: counts 1, 2, 0 and 1, 0, 1 over the
// bins of 0 to 3.
struct TwoSeries
{
    Histogram chart;
    HistogramSeries red;
    HistogramSeries blue;

    // Both series are counted against the chart's bottom axis, 0 to 3, with the default bin width
    // of 1. That gives the three bins whose counts layout and rendered_bars check.
    TwoSeries()
    {
        chart.bottom_axis.min = 0;
        chart.bottom_axis.max = 3;
        red.values = {0.5, 1.5, 1.5};
        red.brush = QBrush(QColor(255, 0, 0));
        red.pen = QPen(QColor(128, 0, 0));
        red.name = QStringLiteral("red");
        blue.values = {0.5, 2.5};
        blue.brush = QBrush(QColor(0, 0, 255));
        blue.pen = QPen(QColor(0, 0, 128));
        blue.name = QStringLiteral("blue");
        // The chart keeps only pointers, so a TwoSeries must outlive every draw of its chart and
        // must not be copied. The order in chart.series sets which half of each bin a series takes
        // and the legend order.
        for (HistogramSeries *s : {&red, &blue}) {
            s->x_axis = &chart.bottom_axis;
            s->y_axis = &chart.left_axis;
            chart.series << s;
        }
    }
};

// The font pixel size the chart measures its offsets in, on this device.
int unit(const Histogram &chart, QPaintDevice *device)
{
    QPainter painter(device);
    painter.setFont(chart.tick_font);
    return QFontInfo(painter.font()).pixelSize();
}

// One recorded drawText call, reduced to device coordinates.
struct Placed
{
    QString text;
    QPointF anchor;   // where the text's own origin lies on the device
    QPointF reading;  // device direction of the text's baseline
    QRectF box;       // device bounding box
};

// Maps each Text record through its recorded transform. The local origin gives the anchor, and the
// image of the unit x vector minus the anchor gives the reading direction: (1, 0) for plain text,
// (0, -1) for text turned to read upwards. The box is the font's bounding rectangle, which is
// relative to the baseline origin. It is shifted by the recorded position and then mapped, so
// turned text gets a turned, axis-aligned box.
QVector<Placed> placed_texts(RecordingDevice &device)
{
    QVector<Placed> out;
    for (const PaintRecord &r : device.of_kind(PaintRecord::Text)) {
        const QPointF anchor = r.transform.map(QPointF(0, 0));
        const QRectF box = QRectF(QFontMetrics(r.font, &device).boundingRect(r.text)).translated(r.position);
        out.append({r.text, anchor, r.transform.map(QPointF(1, 0)) - anchor, r.transform.mapRect(box)});
    }
    return out;
}

} // namespace

// QTest runs each private slot as a test, and each slot ending in _data feeds table rows to the
// slot of the same name without that suffix.
class TestHistogram : public QObject
{
    Q_OBJECT

private slots:
    void construction()
    {
        Histogram chart;
        QCOMPARE(chart.font_family, QStringLiteral("Helvetica"));
        QCOMPARE(chart.tick_font.family(), QStringLiteral("Helvetica"));
        QCOMPARE(chart.tick_font.pointSize(), 8);
        QCOMPARE(chart.title_font.family(), QStringLiteral("Helvetica"));
        QCOMPARE(chart.title_font.pointSize(), 10);
        QVERIFY(chart.series.isEmpty());
        // Label and grid pens have width 0, Qt's cosmetic one-pixel pen, while the frame pen is 1
        // wide. All three share solid style, square caps and bevel joins.
        const QVector<std::tuple<QPen, QColor, double>> pens{{chart.label_pen, Qt::black, 0.0},
                                                             {chart.frame_pen, Qt::black, 1.0},
                                                             {chart.grid_pen, Qt::lightGray, 0.0}};
        for (const auto &[pen, color, width] : pens) {
            QCOMPARE(pen.color(), color);
            QCOMPARE(pen.widthF(), width);
            QCOMPARE(pen.style(), Qt::SolidLine);
            QCOMPARE(pen.capStyle(), Qt::SquareCap);
            QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
        }
        QCOMPARE(chart.bin_width, 1.0);
        QCOMPARE(chart.count_step, 1.0);
        QCOMPARE(chart.bottom_axis.position, int(Axis::Bottom));
        QCOMPARE(chart.bottom_axis.decimals, 0);
        QVERIFY(chart.bottom_axis.label.isEmpty());
        QCOMPARE(chart.left_axis.position, int(Axis::Left));
        QCOMPARE(chart.left_axis.decimals, 0);
        QCOMPARE(chart.left_axis.label, QStringLiteral("Frequency"));
    }

    // A value v lands in bin floor(v / width) and is kept only if that index runs from 0 to
    // ceil(max / width) - 1. With max 2.2 and width 1 there are ceil(2.2) = 3 bins, so 2.1 counts
    // in bin 2; with max 3, the value 3.0 would be bin 3 and is dropped. The list has one entry
    // per bin even with no values, and it is empty when the maximum is unset or zero, or when the
    // width is zero.
    void count_bins_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<int>>("counts");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("the first value is counted") << QList<double>{0.5, 0.5, 1.5, 2.5} << 3.0 << 1.0
                                                    << QList<int>{2, 1, 1};
        QTest::newRow("a single value") << QList<double>{2.5} << 3.0 << 1.0 << QList<int>{0, 0, 1};
        QTest::newRow("an edge belongs to the upper bin") << QList<double>{0.0, 1.0, 2.0} << 3.0 << 1.0
                                                          << QList<int>{1, 1, 1};
        QTest::newRow("one past the last bin") << QList<double>{2.99, 3.0, 3.5} << 3.0 << 1.0
                                               << QList<int>{0, 0, 1};
        QTest::newRow("negative") << QList<double>{-1.5, 0.5} << 3.0 << 1.0 << QList<int>{1, 0, 0};
        // -0.0 divides to -0.0, whose floor is still zero, so it counts in bin 0. -0.5 falls in
        // bin -1 and is dropped.
        QTest::newRow("just below zero") << QList<double>{-0.5, -0.0} << 3.0 << 1.0 << QList<int>{1, 0, 0};
        QTest::newRow("maximum inside a bin") << QList<double>{2.1} << 2.2 << 1.0 << QList<int>{0, 0, 1};
        QTest::newRow("half-unit bins") << QList<double>{0.25, 0.75, 0.75, 1.9} << 2.0 << 0.5
                                        << QList<int>{1, 2, 0, 1};
        // NaN and infinity fall in no bin; only 1.0 is counted, in bin 1 of the two.
        QTest::newRow("not a number") << QList<double>{nan, 1.0, inf} << 2.0 << 1.0 << QList<int>{0, 1};
        QTest::newRow("no values") << QList<double>{} << 2.0 << 1.0 << QList<int>{0, 0};
        QTest::newRow("unset axis") << QList<double>{0.5} << -inf << 1.0 << QList<int>{};
        QTest::newRow("maximum 0") << QList<double>{0.0} << 0.0 << 1.0 << QList<int>{};
        QTest::newRow("bin width 0") << QList<double>{0.0} << 3.0 << 0.0 << QList<int>{};
    }

    void count_bins()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, max);
        QFETCH(double, width);
        QFETCH(QList<int>, counts);
        // Only the maximum is set on the axis, and the rows still count 0.5 into bin 0, so bins
        // start at value 0 here.
        Axis x(Axis::Bottom);
        x.max = max;
        HistogramSeries s;
        s.x_axis = &x;
        s.values = values;
        s.counts = {7, 7, 7, 7, 7, 7};  // counted afresh
        s.count_bins(width);
        QCOMPARE(s.counts, counts);
    }

    // The range widens outward to whole bins. -1.5 to 1.0 with width 1 gives floor(-1.5) = -2 and
    // ceil(1.0) = 1, so the labels run -2 to 1. 3 to 12 in bins of 5 gives bins 0 to ceil(2.4) =
    // 3, labelled 0 to 15.
    void bottom_range_widens_to_bin_edges_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("0.3 to 2.7") << 0.3 << 2.7 << 1.0 << QStringList{"0", "1", "2", "3"};
        QTest::newRow("edges already") << 1.0 << 3.0 << 1.0 << QStringList{"1", "2", "3"};
        QTest::newRow("below zero") << -1.5 << 1.0 << 1.0 << QStringList{"-2", "-1", "0", "1"};
        QTest::newRow("bins of 5") << 3.0 << 12.0 << 5.0 << QStringList{"0", "5", "10", "15"};
    }

    void bottom_range_widens_to_bin_edges()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, width);
        QFETCH(QStringList, labels);
        Histogram chart;
        chart.bin_width = width;
        chart.bottom_axis.min = min;
        chart.bottom_axis.max = max;
        RecordingDevice device;
        {
            QPainter painter(&device);
            // draw fills first_bin and last_bin and rewrites the axis bounds, so these are read
            // only after painting.
            chart.draw(&painter, plot);
        }
        QCOMPARE(chart.first_bin, int(std::floor(min / width)));
        QCOMPARE(chart.last_bin, int(std::ceil(max / width)));
        QCOMPARE(chart.bottom_axis.min, chart.first_bin * width);
        QCOMPARE(chart.bottom_axis.max, chart.last_bin * width);

        // Bottom labels are anchored two half-units below the plot's last row, and that y picks
        // them out from every other text.
        const int c = unit(chart, &device) / 2;
        QStringList bottom;
        for (const Placed &t : placed_texts(device)) {
            if (t.anchor.y() != plot.bottom() + 2 * c)
                continue;
            bottom << t.text;
            // Reads upwards, centred on its bin edge, running down from the anchor.
            QCOMPARE(t.reading, QPointF(0, -1));
            // The anchor sits on the pixel of the label's own value, so each label marks a bin
            // edge.
            QCOMPARE(int(t.anchor.x()), chart.bottom_axis.to_pixel(t.text.toDouble()));
            // A tolerance of 2 pixels allows for the integer rounding of the font-metrics box.
            QVERIFY(std::abs(t.box.center().x() - t.anchor.x()) <= 2);
            QVERIFY(std::abs(t.box.top() - t.anchor.y()) <= 2);
        }
        QCOMPARE(bottom, labels);
    }

    // The frequency range runs from 0 to the largest count of any bin,
    // bin 0 included, rounded up to the count step.
    void frequency_range_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("max");
        // Bin 0 holds 0.5, 0.2 and 0.7, so its count of 3 sets the maximum. In the third row the
        // step of 2 rounds that 3 up to 4.
        QTest::newRow("largest count in bin 0") << QList<double>{0.5, 0.2, 0.7, 1.5} << 1.0 << 3.0;
        QTest::newRow("largest count in the last bin") << QList<double>{0.5, 2.5, 2.5, 1.5} << 1.0 << 2.0;
        QTest::newRow("bin 0, rounded up to the step") << QList<double>{0.5, 0.2, 0.7, 2.5} << 2.0 << 4.0;
    }

    void frequency_range()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, step);
        QFETCH(double, max);
        Histogram chart;
        chart.bottom_axis.min = 0;
        chart.bottom_axis.max = 3;
        chart.count_step = step;
        HistogramSeries series;
        series.x_axis = &chart.bottom_axis;
        series.y_axis = &chart.left_axis;
        series.values = values;
        chart.series << &series;
        // The image is never filled, because only the axis ranges draw sets are checked, not
        // pixels.
        QImage image(320, 240, QImage::Format_ARGB32);
        {
            QPainter painter(&image);
            chart.draw(&painter, plot);
        }
        QCOMPARE(chart.left_axis.min, 0.0);
        QCOMPARE(chart.left_axis.max, max);
    }

    // Frame, ticks, frequency labels, bars and legend as placed on the device.
    void layout()
    {
        TwoSeries h;
        RecordingDevice device;
        {
            QPainter painter(&device);
            h.chart.draw(&painter, plot);
        }
        const Histogram &chart = h.chart;
        // a is the tick font's pixel size and c is half of it. Ticks, label offsets and legend
        // boxes are measured in these units.
        const int a = unit(chart, &device);
        const int c = a / 2;
        const int x1 = plot.left(), y1 = plot.top(), x2 = plot.right(), y2 = plot.bottom();
        // The bottom axis starts at the plot's first column and spans 200 pixels. The left axis
        // starts at the plot's last row and spans 150 pixels upward.
        QCOMPARE(chart.bottom_axis.origin, x1);
        QCOMPARE(chart.bottom_axis.length, 200);
        QCOMPARE(chart.left_axis.origin, y2);
        QCOMPARE(chart.left_axis.length, 150);
        QCOMPARE(chart.left_axis.min, 0.0);
        // The frequency range ends at 2, red's count in bin 1.
        QCOMPARE(chart.left_axis.max, 2.0);
        QCOMPARE(h.red.counts, QList<int>({1, 2, 0}));
        QCOMPARE(h.blue.counts, QList<int>({1, 0, 1}));

        const QVector<PaintRecord> rects = device.of_kind(PaintRecord::Rects);
        // The frame is the first rectangle drawn, with width x2 - x1 = 199 and height y2 - y1 =
        // 149.
        QCOMPARE(rects.first().rects.first().toRect(), QRect(x1, y1, x2 - x1, y2 - y1));
        QCOMPARE(rects.first().pen, chart.frame_pen);

        // Tick marks: bottom ones down from the plot, left ones out to the left.
        QVector<QLine> ticks;
        // Every line record uses the frame pen, and the list must equal the seven expected ticks
        // exactly, so this chart records no grid lines.
        for (const PaintRecord &r : device.of_kind(PaintRecord::Lines)) {
            QCOMPARE(r.pen, chart.frame_pen);
            ticks << QLineF(r.points.at(0), r.points.at(1)).toLine();
        }
        const auto x = [&](double v) { return chart.bottom_axis.to_pixel(v); };
        const auto y = [&](double v) { return chart.left_axis.to_pixel(v); };
        QVector<QLine> expected_ticks;
        // Four bottom ticks come first, for the edges 0 to 3, then three left ticks for the counts
        // 0 to 2.
        for (int i = 0; i <= 3; ++i)
            expected_ticks << QLine(x(i), y2, x(i), y2 + c);
        for (int v = 0; v <= 2; ++v)
            expected_ticks << QLine(x1, y(v), x1 - c, y(v));
        QCOMPARE(ticks, expected_ticks);

        QStringList left_labels;
        for (const Placed &t : placed_texts(device)) {
            // Frequency labels are anchored two half-units left of the plot's first column.
            if (t.anchor.x() != x1 - 2 * c)
                continue;
            left_labels << t.text;
            // Each frequency label reads upwards, ends at its anchor and is centred on its tick's
            // row.
            QCOMPARE(t.reading, QPointF(0, -1));
            QCOMPARE(int(t.anchor.y()), y(t.text.toDouble()));
            QVERIFY(std::abs(t.box.center().y() - t.anchor.y()) <= 2);
            QVERIFY(std::abs(t.box.right() - t.anchor.x()) <= 2);
        }
        QCOMPARE(left_labels, QStringList({"0", "1", "2"}));

        // Bars: series 0 in the left half of each bin, series 1 in the right;
        // none for a count of 0. Then the two legend boxes.
        const QVector<QRect> bars{
            QRect(QPoint(x(0), y(1)), QPoint(x(0.5) - 1, y(0) - 1)),
            QRect(QPoint(x(1), y(2)), QPoint(x(1.5) - 1, y(0) - 1)),
            QRect(QPoint(x(0.5), y(1)), QPoint(x(1) - 1, y(0) - 1)),
            QRect(QPoint(x(2.5), y(1)), QPoint(x(3) - 1, y(0) - 1)),
            QRect(QPoint(x1, y1), QPoint(x1 + a - 1, y1 + a - 1)),
            QRect(QPoint(x1, y1 + a), QPoint(x1 + a - 1, y1 + 2 * a - 1)),
        };
        // Bars come series by series, red's two before blue's two, and then one legend box per
        // series.
        const QVector<QBrush> brushes{h.red.brush, h.red.brush, h.blue.brush, h.blue.brush,
                                      h.red.brush, h.blue.brush};
        // The first legend box keeps the pen the last bars were drawn with.
        const QVector<QPen> pens{h.red.pen, h.red.pen, h.blue.pen, h.blue.pen, h.blue.pen,
                                 chart.label_pen};
        // One frame and six boxes, so the frame is not drawn a second time.
        QCOMPARE(rects.size(), 1 + bars.size());
        for (int i = 0; i < bars.size(); ++i) {
            QCOMPARE(rects.at(1 + i).rects.first().toRect(), bars.at(i));
            QCOMPARE(rects.at(1 + i).brush, brushes.at(i));
            QCOMPARE(rects.at(1 + i).pen, pens.at(i));
        }

        QVector<Placed> legend;
        // Legend texts are the series names with a leading space, which no tick label has.
        for (const Placed &t : placed_texts(device))
            if (t.text.startsWith(QLatin1Char(' ')))
                legend << t;
        QCOMPARE(legend.size(), 2);
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(legend.at(k).text, QStringLiteral(" ") + chart.series.at(k)->name);
            QCOMPARE(legend.at(k).reading, QPointF(1, 0));
            // Each legend text starts right of its a-by-a box, at the box's middle row. For k = 1
            // the box covers rows y1 + a to y1 + 2a - 1, and the anchor is at y1 + a + c.
            QCOMPARE(legend.at(k).anchor, QPointF(x1 + a, y1 + c + a * k));
            QVERIFY(std::abs(legend.at(k).box.center().y() - (y1 + c + a * k)) <= 2);
        }
    }

    // Titles stand beyond the tick labels: the frequency title left of the
    // frequency labels, the value title below the value labels.
    void titles_clear_the_labels()
    {
        // Twelve hundred values of 150 fall in bin 1 of the 0 to 300 range, so the frequency axis
        // runs to 1200 in steps of 100. Its labels are up to four digits wide, and the title must
        // clear them.
        TwoSeries h;
        h.chart.bottom_axis.min = 0;
        h.chart.bottom_axis.max = 300;
        h.chart.bin_width = 100;
        h.chart.count_step = 100;
        h.red.values.clear();
        for (int i = 0; i < 1200; ++i)
            h.red.values << 150.0;
        h.chart.bottom_axis.label = QStringLiteral("Capacity [mAh]");
        RecordingDevice device;
        {
            QPainter painter(&device);
            // With these bounds the plot's first column is 200, its last column 599 and its last
            // row 399. The anchor tests below use these values.
            h.chart.draw(&painter, QRect(200, 100, 400, 300));
        }
        const int c = unit(h.chart, &device) / 2;
        QRectF left_labels;
        QRectF bottom_labels;
        QRectF left_title;
        QRectF bottom_title;
        for (const Placed &t : placed_texts(device)) {
            // Boxes of all left labels and of all bottom labels are united, so each title is
            // tested against its whole column or row of labels.
            if (t.text == h.chart.left_axis.label)
                left_title = t.box;
            else if (t.text == h.chart.bottom_axis.label)
                bottom_title = t.box;
            else if (t.anchor.x() == 200 - 2 * c)
                left_labels |= t.box;
            else if (t.anchor.y() == 399 + 2 * c)
                bottom_labels |= t.box;
        }
        // Both titles must be found, or the overlap tests would compare against empty rectangles.
        QVERIFY(!left_title.isEmpty() && !bottom_title.isEmpty());
        QVERIFY2(left_title.right() < left_labels.left(), "frequency title overlaps its labels");
        QVERIFY(left_title.top() > 100 && left_title.bottom() < 399);
        QVERIFY2(bottom_title.top() > bottom_labels.bottom(), "value title overlaps its labels");
        QVERIFY(bottom_title.left() > 200 && bottom_title.right() < 599);
    }

    // The bars' colours on a rendered image, where the bins place them.
    void rendered_bars()
    {
        TwoSeries h;
        QImage image(320, 240, QImage::Format_RGB32);
        // Filling with white first means any pixel no bar or frame touches reads exactly white.
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            h.chart.draw(&painter, plot);
        }
        const Histogram &chart = h.chart;
        const auto x = [&](double v) { return chart.bottom_axis.to_pixel(v); };
        const auto y = [&](double v) { return chart.left_axis.to_pixel(v); };
        const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255);
        struct Sample { double bin_x; double count_y; QColor color; };
        // Each sample sits in the middle of a half-bin, at a count either below its bar's top or
        // above it.
        const Sample samples[] = {
            {0.25, 0.5, red},   {0.75, 0.5, blue},  // bin 0: both
            {1.25, 1.5, red},   {1.75, 0.5, white}, // bin 1: red twice, no blue
            {2.25, 0.5, white}, {2.75, 0.5, blue},  // bin 2: blue only
            {0.25, 1.5, white},                     // above the red bar of bin 0
        };
        for (const Sample &s : samples)
            QCOMPARE(image.pixelColor(x(s.bin_x), y(s.count_y)), s.color);

        // Legend boxes in the top-left corner of the plot, series in order.
        const int a = unit(chart, &image);
        // Each legend box is a by a pixels, so a point a / 2 in from its corner falls inside it.
        QCOMPARE(image.pixelColor(plot.left() + a / 2, plot.top() + a / 2), red);
        QCOMPARE(image.pixelColor(plot.left() + a / 2, plot.top() + a + a / 2), blue);
        // Frame and a tick mark below the plot.
        QCOMPARE(image.pixelColor(plot.left(), y(1.5)), QColor(Qt::black));
        QCOMPARE(image.pixelColor(x(1), plot.bottom() + 1), QColor(Qt::black));
    }

    void degenerate_charts_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("rects");
        // The last column counts rectangle records. 1 is the frame alone. 7 is the frame, four
        // bars and two legend boxes, as in layout, so a count step of 0 still draws bars. 3 is the
        // frame and the two legend boxes when no series has values.
        QTest::newRow("bottom range unset") << inf << -inf << 1.0 << 1.0 << 1;
        QTest::newRow("bin width 0") << 0.0 << 3.0 << 0.0 << 1.0 << 1;
        QTest::newRow("negative bin width") << 0.0 << 3.0 << -1.0 << 1.0 << 1;
        // A maximum of 1e300 makes the last bin index far larger than any int, and only the frame
        // is drawn.
        QTest::newRow("range beyond any bin index") << 0.0 << 1e300 << 1.0 << 1.0 << 1;
        QTest::newRow("count step 0") << 0.0 << 3.0 << 1.0 << 0.0 << 7;
        QTest::newRow("no values in range") << 5.0 << 8.0 << 1.0 << 1.0 << 3;
    }

    // Such charts draw what they can and return.
    void degenerate_charts()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, width);
        QFETCH(double, step);
        QFETCH(int, rects);
        TwoSeries h;
        h.chart.bottom_axis.min = min;
        h.chart.bottom_axis.max = max;
        h.chart.bin_width = width;
        h.chart.count_step = step;
        // Empties both series for the rows whose maximum exceeds 4, the huge range and the 5 to 8
        // range.
        if (max > 4)
            h.red.values = h.blue.values = {};
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::white);
        RecordingDevice device;
        // The same chart is drawn twice, once into pixels and once into records. Each pass's
        // painter ends with its loop iteration.
        for (QPaintDevice *target : {static_cast<QPaintDevice *>(&image), static_cast<QPaintDevice *>(&device)}) {
            QPainter painter(target);
            h.chart.draw(&painter, plot);
        }
        QCOMPARE(device.of_kind(PaintRecord::Rects).size(), rects);
        // In every row the frame's right edge is still drawn.
        QCOMPARE(image.pixelColor(plot.right(), plot.top() + 40), QColor(Qt::black));
    }
};

QTEST_MAIN(TestHistogram)
#include "tst_histogram.moc"
