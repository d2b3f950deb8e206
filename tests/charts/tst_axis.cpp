/*
 * Checks the chart axis and its value interval. Interval grows outward from an empty range of +inf
 * to -inf. choose_ticks turns a tick spacing in pixels into a step, a decimal count and a range
 * rounded out to whole steps, and align_tick_counts gives two axes the same number of tick
 * intervals. to_pixel and pixel_to_value map between values and pixels from an origin over a
 * length, with direction +1 for top and bottom axes and -1 for left and right. Axes come from
 * make_axis, which takes a position, range, origin and length, and further cases feed ranges that
 * cannot be scaled. The title cases record paint calls to check the anchor and rotation, then
 * render to an image to check where the ink lands.
 */
#include "charts/axis.h"
#include "charts/interval.h"

#include "support/charthelpers.h"
#include "support/recordingdevice.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Bounds of an empty range, +inf for min and -inf for max, as a new Interval and a new Axis hold.
const double inf = std::numeric_limits<double>::infinity();

} // namespace

class TestAxis : public QObject
{
    Q_OBJECT

private slots:
    // Starting empty, the first add sets both bounds to the value, and later adds only widen them.
    // Adding a whole interval takes the outer bounds: 3..4 with 2..5 gives 2..5.
    void interval_add()
    {
        Interval a;
        QCOMPARE(a.min(), inf);
        QCOMPARE(a.max(), -inf);
        a.add(3);
        QCOMPARE(a.min(), 3.0);
        QCOMPARE(a.max(), 3.0);
        a.add(1);
        QCOMPARE(a.min(), 1.0);
        QCOMPARE(a.max(), 3.0);
        a.add(2);
        QCOMPARE(a.min(), 1.0);
        QCOMPARE(a.max(), 3.0);

        Interval b;
        b.add(3);
        b.add(4);
        Interval c;
        c.add(2);
        c.add(5);
        b.add(c);
        QCOMPARE(b.min(), 2.0);
        QCOMPARE(b.max(), 5.0);
    }

    void construction_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("direction");
        QTest::newRow("top") << int(Axis::Top) << 1;
        QTest::newRow("bottom") << int(Axis::Bottom) << 1;
        QTest::newRow("left") << int(Axis::Left) << -1;
        QTest::newRow("right") << int(Axis::Right) << -1;
    }

    void construction()
    {
        QFETCH(int, position);
        QFETCH(int, direction);
        // A new axis takes its direction from its position only. It is unused, with zero origin
        // and length, no label, and both its range and its include range empty.
        const Axis a{Axis::Position(position)};
        QCOMPARE(a.position, position);
        QCOMPARE(a.direction, direction);
        QVERIFY(!a.used);
        QCOMPARE(a.origin, 0);
        QCOMPARE(a.length, 0);
        QVERIFY(a.label.isEmpty());
        QCOMPARE(a.min, inf);
        QCOMPARE(a.max, -inf);
        QCOMPARE(a.include_min, inf);
        QCOMPARE(a.include_max, -inf);
    }

    // d = pixel_spacing * (max - min) / length; with length 1000 over 0 to 10
    // the spacing is 100 d.
    void choose_ticks_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("rounded_min");
        QTest::addColumn<double>("rounded_max");
        QTest::addColumn<int>("span");

        // The span is the rounded range divided by the step: 0 to 10 in steps of 0.2 gives 50.
        QTest::newRow("d=0.15") << 0.0 << 10.0 << 1000 << 15.0 << 0.2 << 1 << 0.0 << 10.0 << 50;
        QTest::newRow("d=0.29") << 0.0 << 10.0 << 1000 << 29.0 << 0.2 << 1 << 0.0 << 10.0 << 50;
        QTest::newRow("d=0.35") << 0.0 << 10.0 << 1000 << 35.0 << 0.5 << 1 << 0.0 << 10.0 << 20;
        // The step rises to 10^(e+1) but the decimals follow e.
        QTest::newRow("d=0.7") << 0.0 << 10.0 << 1000 << 70.0 << 1.0 << 1 << 0.0 << 10.0 << 10;
        QTest::newRow("d=2.016") << 0.0 << 10.0 << 1000 << 201.6 << 2.0 << 0 << 0.0 << 10.0 << 5;
        QTest::newRow("d=0.07") << 0.0 << 10.0 << 1000 << 7.0 << 0.1 << 2 << 0.0 << 10.0 << 100;
        QTest::newRow("d=5.5") << 0.0 << 10.0 << 1000 << 550.0 << 5.0 << 0 << 0.0 << 10.0 << 2;
        // A step of 100 exceeds the data, so the range rounds out to 0..100 with a single
        // interval.
        QTest::newRow("d=60") << 0.0 << 10.0 << 1000 << 6000.0 << 100.0 << 0 << 0.0 << 100.0 << 1;
        // d = 48 × 4.2 / 500 ≈ 0.40. This gives a step of 0.5, and 4.2 rounds up to 4.5, giving 9
        // intervals.
        QTest::newRow("volts 0..4.2") << 0.0 << 4.2 << 500 << 48.0 << 0.5 << 1 << 0.0 << 4.5 << 9;
        QTest::newRow("volts 0.3..4.2") << 0.3 << 4.2 << 500 << 48.0 << 0.5 << 1 << 0.0 << 4.5 << 9;
        // d = 40 × 3.5 / 350 = 0.4, step 0.5. -1.3 rounds down to -1.5 and 2.2 up to 2.5, giving 8
        // intervals.
        QTest::newRow("negative") << -1.3 << 2.2 << 350 << 40.0 << 0.5 << 1 << -1.5 << 2.5 << 8;
        // 0.3 has no exact binary form, yet the maximum stays 0.3 with 15 intervals rather than
        // rounding out by an extra step.
        QTest::newRow("float noise") << 0.0 << 0.3 << 300 << 10.0 << 0.02 << 2 << 0.0 << 0.3 << 15;
    }

    void choose_ticks()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, length);
        QFETCH(double, spacing);
        Axis axis = make_axis(Axis::Left, min, max, 0, length);
        axis.choose_ticks(spacing);
        QTEST(axis.step, "step");
        QTEST(axis.decimals, "decimals");
        QFETCH(double, rounded_min);
        QFETCH(double, rounded_max);
        // The rounded bounds come from floating-point arithmetic, so they are compared within
        // 1e-9.
        QVERIFY2(qAbs(axis.min - rounded_min) < 1e-9, qPrintable(QString::number(axis.min)));
        QVERIFY2(qAbs(axis.max - rounded_max) < 1e-9, qPrintable(QString::number(axis.max)));
        QTEST(axis.tick_span(), "span");
    }

    // The second call starts from the already rounded range 0..4.5. Over 300 px, d = 48 × 4.5 /
    // 300 = 0.72, giving a step of 1, so the maximum rounds out to 5 with 5 intervals.
    void choose_ticks_again_keeps_a_rounded_range()
    {
        Axis axis = make_axis(Axis::Bottom, 0.3, 4.2, 0, 500);
        axis.choose_ticks(48);
        axis.length = 300;
        axis.choose_ticks(48);
        QCOMPARE(axis.step, 1.0);
        QCOMPARE(axis.min, 0.0);
        QCOMPARE(axis.max, 5.0);
        QCOMPARE(axis.tick_span(), 5);
    }

    void align_tick_counts_data()
    {
        QTest::addColumn<double>("a_max");
        QTest::addColumn<double>("a_step");
        QTest::addColumn<double>("b_max");
        QTest::addColumn<double>("b_step");
        QTest::addColumn<double>("a_aligned");
        QTest::addColumn<double>("b_aligned");
        // a spans 4.5 / 0.5 = 9 intervals and b spans 20 / 5 = 4. b's maximum rises to 9 × 5 = 45,
        // so both span 9, and equal counts leave both axes as they were.
        QTest::newRow("second has fewer") << 4.5 << 0.5 << 20.0 << 5.0 << 4.5 << 45.0;
        QTest::newRow("first has fewer") << 20.0 << 5.0 << 4.5 << 0.5 << 45.0 << 4.5;
        QTest::newRow("equal counts") << 3.0 << 1.0 << 30.0 << 10.0 << 3.0 << 30.0;
    }

    void align_tick_counts()
    {
        QFETCH(double, a_max);
        QFETCH(double, a_step);
        QFETCH(double, b_max);
        QFETCH(double, b_step);
        Axis a = make_axis(Axis::Left, 0, a_max, 0, 500);
        a.step = a_step;
        Axis b = make_axis(Axis::Right, 0, b_max, 0, 500);
        b.step = b_step;
        Axis::align_tick_counts(&a, &b);
        QTEST(a.max, "a_aligned");
        QTEST(b.max, "b_aligned");
        QCOMPARE(a.tick_span(), b.tick_span());
        // Only the maximum of the axis with fewer intervals moves; both minimums stay at 0.
        QCOMPARE(a.min, 0.0);
        QCOMPARE(b.min, 0.0);
    }

    void pixel_mapping()
    {
        // A left axis runs upward: value 1 sits at origin 400 and value 4 at 400 - 301 = 99, so
        // larger values get smaller pixel numbers.
        const Axis left = make_axis(Axis::Left, 1, 4, 400, 301);
        QCOMPARE(left.to_pixel(1), 400);
        QCOMPARE(left.to_pixel(4), 400 - 301);
        QCOMPARE(left.pixel_to_value(400), 1.0);
        QCOMPARE(left.pixel_to_value(400 - 301), 4.0);
        QVERIFY(left.to_pixel(2.5) < left.to_pixel(2));

        // Truncation toward zero, also for negative pixels.
        const Axis bottom = make_axis(Axis::Bottom, 0, 1, 0, 10);
        // 0.27 × 10 = 2.7 becomes 2, and -2.7 becomes -2, not the -3 that flooring would give.
        QCOMPARE(bottom.to_pixel(0.27), 2);
        QCOMPARE(bottom.to_pixel(0.999), 9);
        QCOMPARE(bottom.to_pixel(-0.27), -2);
        QCOMPARE(bottom.pixel_to_value(5), 0.5);
        QCOMPARE(bottom.pixel_to_value(-5), -0.5);

        const Axis offset = make_axis(Axis::Bottom, 10, 20, 57, 521);
        QCOMPARE(offset.to_pixel(10), 57);
        // 5 × 521 / 10 = 260.5, truncated to 260.
        QCOMPARE(offset.to_pixel(15), 57 + 260); // 260.5 truncated
    }

    // The mapping is the affine formula truncated toward zero, pixel for pixel.
    void to_pixel_is_the_formula()
    {
        // A fixed seed makes every run draw the same 200 axes.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> uniform(-1, 1);
        for (int round = 0; round < 200; ++round) {
            const bool vertical = round % 2;
            const double min = uniform(random) * 100;
            // The range is at least 0.001 wide and the length at least 1, so the formula below
            // never divides by zero.
            const double max = min + 0.001 + std::abs(uniform(random)) * 50;
            const int origin = int(uniform(random) * 800);
            const int length = 1 + int(std::abs(uniform(random)) * 2000);
            const Axis axis = make_axis(vertical ? Axis::Left : Axis::Bottom, min, max, origin, length);
            for (int i = 0; i < 50; ++i) {
                // The factor lies between -1 and 2, so values reach a full range width beyond each
                // end of the axis.
                const double value = min + (max - min) * (uniform(random) * 1.5 + 0.5);
                const double pixel = (length / (max - min)) * (axis.direction * (value - min)) + origin;
                // int() truncates toward zero, the same rounding the pixel_mapping case shows for
                // negative pixels.
                QCOMPARE(axis.to_pixel(value), int(pixel));
            }
        }
    }

    void tick_label_width()
    {
        const QFont font = chart_font(8);
        const QFontMetrics metrics(font);
        Axis axis = make_axis(Axis::Left, 0, 123.456, 0, 500);
        axis.decimals = 2;
        // An unused axis reserves no width for tick labels.
        QCOMPARE(axis.tick_label_width(metrics), 0);
        axis.used = true;
        // Once used, the width is that of the maximum printed with the axis's decimals: 123.456
        // with 2 decimals is "123.46".
        QCOMPARE(axis.tick_label_width(metrics), metrics.horizontalAdvance(QStringLiteral("123.46")));
        QVERIFY(axis.tick_label_width(metrics) > 0);
    }

    // Ranges and lengths that the tick choice cannot scale as given must still
    // give a finite step, a range of positive width around the data and a
    // bounded tick count.
    void unscalable_ranges_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("keeps"); // a value that must stay inside

        QTest::newRow("zero width at 0") << 0.0 << 0.0 << 500 << 48.0 << 0.0;
        QTest::newRow("zero width at 3.7") << 3.7 << 3.7 << 500 << 48.0 << 3.7;
        QTest::newRow("zero width far out") << 1e12 << 1e12 << 500 << 48.0 << 1e12;
        QTest::newRow("zero length") << 0.0 << 4.2 << 0 << 48.0 << 4.2;
        QTest::newRow("negative length") << 0.0 << 4.2 << -30 << 48.0 << 4.2;
        QTest::newRow("zero width and length") << 2.0 << 2.0 << 0 << 48.0 << 2.0;
        // The empty interval from a new axis must still produce a range that contains 0.
        QTest::newRow("empty") << inf << -inf << 500 << 48.0 << 0.0;
        QTest::newRow("infinite top") << 1.0 << inf << 500 << 48.0 << 1.0;
        QTest::newRow("infinite bottom") << -inf << 2.0 << 500 << 48.0 << 2.0;
        QTest::newRow("not a number") << std::nan("") << 2.0 << 500 << 48.0 << 2.0;
        QTest::newRow("zero spacing") << 0.0 << 4.2 << 500 << 0.0 << 4.2;
        // max - min = 2e308 overflows to infinity, although both bounds are finite.
        QTest::newRow("width overflows") << -1e308 << 1e308 << 500 << 48.0 << -1e308;
    }

    void unscalable_ranges()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, length);
        QFETCH(double, spacing);
        QFETCH(double, keeps);
        // The origin is placed at 300 so the checks below can find it in the mapped pixels.
        Axis axis = make_axis(Axis::Left, min, max, 300, length);
        axis.choose_ticks(spacing);
        QVERIFY(std::isfinite(axis.step));
        QVERIFY(axis.step > 0);
        QVERIFY(std::isfinite(axis.min));
        QVERIFY(std::isfinite(axis.max));
        QVERIFY(axis.min < axis.max);
        QVERIFY(axis.min <= keeps && keeps <= axis.max);
        QVERIFY(axis.tick_span() >= 1);
        QVERIFY(axis.tick_span() <= 1000);
        // The mapping is defined everywhere.
        const int bottom = axis.to_pixel(axis.min);
        const int top = axis.to_pixel(axis.max);
        // The minimum maps exactly onto the origin, and reading that pixel back gives the minimum
        // again.
        QCOMPARE(bottom, 300);
        // On a left axis the maximum lies above the minimum only when the length is positive; a
        // zero or negative length gives no such order.
        if (length > 0)
            QVERIFY(top < bottom);
        QCOMPARE(axis.pixel_to_value(300), axis.min);
    }

    void zero_width_range_is_one_unit_around_the_value()
    {
        // A zero-width range at 3.7 widens to cover at least 3.2 to 4.2, half a unit either side,
        // but stays under 2 wide.
        Axis axis = make_axis(Axis::Left, 3.7, 3.7, 0, 500);
        axis.choose_ticks(48);
        QVERIFY(axis.min <= 3.2 + 1e-9);
        QVERIFY(axis.max >= 4.2 - 1e-9);
        QVERIFY(axis.max - axis.min < 2);
    }

    void mapping_without_scale()
    {
        // Before any tick choice the range is empty: pixels fall on the origin.
        Axis axis(Axis::Bottom);
        axis.origin = 40;
        axis.length = 100;
        // With the range still at +inf to -inf, values map to the origin and pixels map back to
        // min.
        QCOMPARE(axis.to_pixel(1.5), 40);
        QCOMPARE(axis.pixel_to_value(70), axis.min);

        // Zero length: every value maps to the origin.
        axis = make_axis(Axis::Bottom, 0, 1, 40, 0);
        QCOMPARE(axis.to_pixel(0.5), 40);
        QCOMPARE(axis.pixel_to_value(41), 0.0);

        // Values that are not numbers or lie absurdly far out stay defined.
        axis = make_axis(Axis::Bottom, 0, 1, 40, 100);
        QCOMPARE(axis.to_pixel(std::nan("")), 40);
        // Infinite and very large values clamp to ±2^30, and NaN maps to the origin.
        QCOMPARE(axis.to_pixel(inf), 1 << 30);
        QCOMPARE(axis.to_pixel(-inf), -(1 << 30));
        QCOMPARE(axis.to_pixel(1e300), 1 << 30);
    }

    void draw_title_anchor_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("top") << int(Axis::Top);
        QTest::newRow("bottom") << int(Axis::Bottom);
        QTest::newRow("left") << int(Axis::Left);
        QTest::newRow("right") << int(Axis::Right);
    }

    // The exact baseline and rotation the painter receives.
    void draw_title_anchor()
    {
        QFETCH(int, position);
        Axis axis{Axis::Position(position)};
        axis.label = QStringLiteral("Voltage [V]");
        // Corners of the area the title is placed in.
        const int x1 = 10, y1 = 21, x2 = 599, y2 = 398;

        RecordingDevice device;
        QPainter painter(&device);
        painter.setFont(chart_font(10));
        axis.draw_title(&painter, x1, y1, x2, y2);
        const QFont font = painter.font();
        painter.end();

        // The font's pixel size is the distance from the edge to the anchor. For example, the top
        // anchor is ((10 + 599) / 2, 21 + w) = (304, 21 + w).
        const int w = QFontInfo(font).pixelSize();
        QPoint anchor;
        bool vertical = false;
        switch (position) {
        case Axis::Top: anchor = QPoint((x1 + x2) / 2, y1 + w); break;
        case Axis::Bottom: anchor = QPoint((x1 + x2) / 2, y2 - w); break;
        case Axis::Left: anchor = QPoint(x1 + w, (y1 + y2) / 2); vertical = true; break;
        case Axis::Right: anchor = QPoint(x2 - w, (y1 + y2) / 2); vertical = true; break;
        }
        const QRect box = QFontMetrics(font, &device).boundingRect(axis.label);
        // The text's starting point relative to the anchor: half the bounding width to the left,
        // and lowered so the bounding box is centred on the anchor vertically.
        const QPointF baseline(-(box.width() / 2), box.height() - box.height() / 2 - box.bottom());

        const QVector<PaintRecord> texts = device.of_kind(PaintRecord::Text);
        QCOMPARE(texts.size(), 1);
        const PaintRecord &text = texts.first();
        QCOMPARE(text.text, axis.label);
        // The painter's transform carries the local origin onto the anchor, so the text is drawn
        // after translating there.
        QCOMPARE(text.transform.map(QPointF(0, 0)), QPointF(anchor));
        QCOMPARE(text.position, baseline);
        // Vertical titles read from bottom to top.
        const QPointF reading = text.transform.map(QPointF(1, 0)) - text.transform.map(QPointF(0, 0));
        // The local x axis maps to (0, -1) for side titles, a quarter turn that makes them read
        // upward.
        QCOMPARE(reading, vertical ? QPointF(0, -1) : QPointF(1, 0));
    }

    // Rendered, the ink of a title lies in its bounding rectangle centred on
    // the anchor.
    void draw_title_centred()
    {
        QFETCH(int, position);
        Axis axis{Axis::Position(position)};
        axis.label = QStringLiteral("Amp Hours HHH");
        // Drawn on a white RGB image so that any non-white pixel counts as ink.
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(chart_font(10));
        painter.setPen(Qt::black);
        axis.draw_title(&painter, 0, 0, 399, 299);
        const int w = QFontInfo(painter.font()).pixelSize();
        const QRect text = painter.fontMetrics().boundingRect(axis.label);
        painter.end();

        const bool vertical = position == Axis::Left || position == Axis::Right;
        // The same anchors as in draw_title_anchor for the area 0..399 by 0..299, with centres at
        // 399 / 2 = 199 and 299 / 2 = 149.
        const QPoint anchor = position == Axis::Top      ? QPoint(199, w)
                              : position == Axis::Bottom ? QPoint(199, 299 - w)
                              : position == Axis::Left   ? QPoint(w, 149)
                                                         : QPoint(399 - w, 149);
        // A side title is rotated, so its box swaps width and height.
        const QSize size = vertical ? text.size().transposed() : text.size();
        const QRect expected(anchor - QPoint(size.width() / 2, size.height() / 2), size);
        const QRect ink = ink_box(image);
        QVERIFY(!ink.isEmpty());
        // One pixel of slack on every side allows for edge pixels of the rendered glyphs.
        QVERIFY2(expected.adjusted(-1, -1, 1, 1).contains(ink),
                 qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside %5,%6 %7x%8")
                                .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                .arg(expected.x()).arg(expected.y())
                                .arg(expected.width()).arg(expected.height())));
        // Along the text the ink is centred on the anchor.
        const double along = vertical ? QRectF(ink).center().y() - anchor.y()
                                      : QRectF(ink).center().x() - anchor.x();
        // Along the reading direction, the ink's centre lies within 2 px of the anchor.
        QVERIFY2(qAbs(along) <= 2, qPrintable(QString::number(along)));
        // The ink must cover more than half the text's width, so a title that draws only a few
        // pixels still fails.
        QVERIFY((vertical ? ink.height() : ink.width()) > text.width() / 2);
    }

    // QtTest finds the row function by the test's name plus _data, so it can follow the test and
    // reuse the four position rows.
    void draw_title_centred_data() { draw_title_anchor_data(); }
};

// QTEST_MAIN supplies main, creating the application object that fonts and painting need.
QTEST_MAIN(TestAxis)
#include "tst_axis.moc"
