/*
 * Qt Test cases that drive one shared MainWindow's chart canvases and check what they draw and how
 * they react: rubber-band zoom limits and cancel buttons, switching the lower chart between
 * current and resistance, cycle checkboxes, nearest-point tooltips and markers, the legend logo,
 * rendering of loaded logs, that generating a PDF leaves the charts as they were, and the chart
 * resolution fallback. initTestCase builds the window once; init puts back the lower-chart choice,
 * smoothing, zooms, tooltips and cursor before each test, and cleanup closes every station. The
 * paint helper emits a canvas's sig_paint into a RecordingDevice so tests read the recorded
 * drawing calls, while grab gives real pixels. Tests reach chart globals such as voltage_chart,
 * current_chart, ir_chart, voltage_zoom, current_zoom and test_stations directly, setting axis
 * layouts and reading zoom intervals the window uses.
 */
#include "app/mainwindow.h"
#include "charts/interval.h"
#include "charts/paintbox.h"
#include "charts/processcharts.h"
#include "device/portnames.h"
#include "settings/desktop.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_mainwindow.h"

#include "support/keptscreenshot.h"
#include "support/modalanswerer.h"
#include "support/recordingdevice.h"
#include "support/stationenvironment.h"
#include "support/testfiles.h"
#include "support/tooltiptext.h"
#include "support/waitbound.h"
#include "support/windowdriver.h"
#include "support/windowstations.h"

#include <QCursor>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <limits>
#include <memory>
#include <random>

namespace {

// The colour that colour-combo index 2 gives a station; marker, brush and pixel checks compare
// against it after known_station or cycle_boxes select that index.
const QColor red(255, 0, 0);

// One pixel of the axis covers a tenth of per_tenth... : values 0 to max over
// 1000 pixels, as a drawing leaves the axis.
void lay_out(Axis &axis, double max, int origin)
{
    axis.min = 0;
    axis.max = max;
    axis.origin = origin;
    // With max 100 each of the 1000 pixels spans 0.1; with max 90 each spans 0.09, the two cases
    // the zoom-limit rows set against each other.
    axis.length = 1000;
}

// Expected tail of the tooltip for known_station's middle point: a newline, the serial, then x to
// six significant digits (1.234567 shows as 1.23457) and the kind's y with its unit; any kind
// other than voltage or current is taken as resistance, shown in milliohms with the ohm sign.
QString tooltip_of(char kind)
{
    if (kind == MainWindow::VoltageKind)
        return QStringLiteral("\nSN-42\n1.23457 Ah, 12.6 V");
    if (kind == MainWindow::CurrentKind)
        return QStringLiteral("\nSN-42\n1.23457 Ah, 2.25 A");
    return QStringLiteral("\nSN-42\n1.23457 Ah, 101.5 m") + QChar(0x2126);
}

// A data log of one discharge as the writers lay it out: amp-hours from 0 at
// the given current, volts falling linearly from start_volts.
QByteArray discharge_log(const QString &serial, double amps, double start_volts, int lines)
{
    // Header lines in the layout the loader reads, with the given serial put in the third line.
    QString text = QStringLiteral("Kelvane Log\nBattery Name:  Pack A\nSerial Number: %1\n"
                                  "Discharge Number:            1\n"
                                  "Timestamp:                   2020-04-16 14:00:00\n"
                                  "Time (s),Amp-Hours (Ah),Voltage (V),Current (A),IR (mOhms)\n")
                       .arg(serial);
    for (int i = 1; i <= lines; ++i) {
        const double ah = amps * i / 3600.0;
        // Four fields per line against the header's five columns, so no line carries an IR value.
        text += QStringLiteral("%1,%2,%3,%4\n")
                    .arg(i)
                    .arg(ah, 0, 'f', 6)
                    .arg(start_volts - 0.8 * ah, 0, 'f', 3)
                    .arg(amps, 0, 'f', 2);
    }
    return text.toUtf8();
}

// Looks at the 3 x 3 block around p, skipping pixels outside the image, since a drawn line may
// land a pixel off the point's mapped position.
bool has_colour_near(const QImage &image, QPoint p, const QColor &colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.rect().contains(p + QPoint(dx, dy)) && image.pixelColor(p + QPoint(dx, dy)) == colour)
                return true;
    return false;
}

// Counts exact colour matches over every pixel, so any drawn pixel in that colour is enough to
// make the count positive.
int count_colour(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// Reduces a pen to text (colour with alpha, width, style, cap, join, brush style) so two pens
// compare as string lists.
QString pen_text(const QPen &pen)
{
    return QStringLiteral("pen %1 %2 %3 %4 %5 %6")
        .arg(pen.color().name(QColor::HexArgb))
        .arg(pen.widthF())
        .arg(int(pen.style()))
        .arg(int(pen.capStyle()))
        .arg(int(pen.joinStyle()))
        .arg(int(pen.brush().style()));
}

// Everything a chart holds: each axis's layout, range, ticks, label and
// include range, the pens, the family and the fonts.
QStringList chart_state(const LineChart &chart)
{
    // Doubles are written with 17 significant digits so that even a last-bit change in a range or
    // step shows up in the comparison.
    QStringList state;
    for (const Axis *axis : chart.axes)
        state << QStringLiteral("axis %1: used %2 origin %3 length %4 step %5 label %6 decimals %7 "
                                "range %8 %9 include %10 %11 direction %12")
                     .arg(axis->position)
                     .arg(axis->used)
                     .arg(axis->origin)
                     .arg(axis->length)
                     .arg(axis->step, 0, 'g', 17)
                     .arg(axis->label)
                     .arg(axis->decimals)
                     .arg(axis->min, 0, 'g', 17)
                     .arg(axis->max, 0, 'g', 17)
                     .arg(axis->include_min, 0, 'g', 17)
                     .arg(axis->include_max, 0, 'g', 17)
                     .arg(axis->direction);
    // Pens, font family and both fonts follow the axes, so a report that changes styling is caught
    // as well as one that changes ranges.
    state << pen_text(chart.text_pen) << pen_text(chart.frame_pen) << pen_text(chart.grid_pen) << chart.font_family
          << chart.tick_font.toString() << chart.title_font.toString();
    return state;
}

// A canvas that reports the resolutions it is given, 0 for none, as a
// widget may when there is no screen at all.
class DpiCanvas : public QWidget
{
public:
    // Overriding metric makes physicalDpiX and logicalDpiX return exactly these numbers; every
    // other metric comes from QWidget.
    DpiCanvas(int physical, int logical) : physical(physical), logical(logical) {}

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        if (metric == PdmPhysicalDpiX)
            return physical;
        if (metric == PdmDpiX)
            return logical;
        return QWidget::metric(metric);
    }

private:
    int physical;
    int logical;
};

} // namespace

// One window serves every test; each test adds its stations and cycles, and init and cleanup
// return it to the same starting state.
class TestMainWindowCharts : public QObject
{
    Q_OBJECT

private:
    // Station setup the window needs; initTestCase fails at once if it is not ok.
    StationEnvironment environment;
    // Created in initTestCase and destroyed in cleanupTestCase, before the port-names source is
    // cleared.
    std::unique_ptr<MainWindow> window;

    PaintBox *canvas_named(const QString &name) const
    {
        // Any name other than "voltage" picks the lower canvas, whichever chart it currently
        // shows.
        return name == QLatin1String("voltage") ? window->voltage_canvas : window->lower_canvas;
    }

    // Draws the canvas as its paint event would, into a recording of its size.
    std::unique_ptr<RecordingDevice> paint(PaintBox *canvas)
    {
        auto device = std::make_unique<RecordingDevice>(canvas->size());
        QPainter painter(device.get());
        // Emitting sig_paint draws at once, without waiting for an update, so tooltip and marker
        // logic have run by the time the test reads them.
        emit canvas->sig_paint(&painter, canvas->rect());
        return device;
    }

    TestStation *add_preview_station()
    {
        // qFatal stops the whole run, because every test using this helper goes on to use the
        // station.
        TestStation *station = add_station(*window, nullptr);
        if (!station)
            qFatal("no preview station");
        return station;
    }

    // Moves the real system cursor; the charts look at it while painting to choose the nearest
    // point, so a paint must follow.
    void put_cursor(QWidget *canvas, QPoint at) { QCursor::setPos(canvas->mapToGlobal(at)); }

    // (-50, -50) lies outside the voltage canvas, so the next paint neither shows a marker nor
    // picks a point.
    void cursor_away() { put_cursor(window->voltage_canvas, QPoint(-50, -50)); }

    // A station with one cycle through (1.234567, y) on each chart, coloured red.
    TestStation *known_station()
    {
        TestStation *station = add_preview_station();
        // Index 2 is the red that marker and pixel checks expect.
        station->color_combo.setCurrentIndex(2);
        station->serial_number_label.setText(QStringLiteral("SN-42"));
        // Voltage, current and resistance lists share the x value 1.234567 at their middle point,
        // the point tooltip_of describes.
        add_cycle(*station, {{0.5, 12.0}, {1.234567, 12.6}, {2.0, 11.0}},
                  {{0.5, 2.0}, {1.234567, 2.25}, {2.0, 2.0}}, {{0.5, 98}, {1.234567, 101.5}, {2.0, 99}});
        return station;
    }

    PaintBox *canvas_for(char kind)
    {
        // Resistance needs RBatt on the lower chart; voltage and current both leave it on Current.
        window->ui->cbBottomChart->setCurrentText(kind == MainWindow::ResistanceKind ? QStringLiteral("RBatt")
                                                                                     : QStringLiteral("Current"));
        return kind == MainWindow::VoltageKind ? window->voltage_canvas : window->lower_canvas;
    }

    Series &series_for(TestCycle &cycle, char kind)
    {
        // Anything that is neither voltage nor current falls through to the resistance series.
        return kind == MainWindow::VoltageKind   ? cycle.voltage_series
               : kind == MainWindow::CurrentKind ? cycle.current_series
                                                 : cycle.ir_series;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(environment.ok());
        window = new_chart_window(environment);
        QVERIFY(window);
    }

    void cleanupTestCase()
    {
        window.reset();
        set_port_names_source(nullptr);
    }

    // Every test starts with Current on the lower chart, both smoothing boxes checked, no zoom and
    // no tooltip, whatever the previous test left.
    void init()
    {
        cursor_away();
        window->ui->cbBottomChart->setCurrentText(QStringLiteral("Current"));
        window->ui->cbSmoothVoltageChart->setChecked(true);
        window->ui->cbSmoothCurrentChart->setChecked(true);
        // Called by name through the meta-object, as these are the window's slots for the
        // cancel-zoom buttons.
        QMetaObject::invokeMethod(window.get(), "on_pbCancelVoltageZoom_clicked");
        QMetaObject::invokeMethod(window.get(), "on_pbCancelCurrentZoom_clicked");
        window->voltage_canvas->setToolTip(QString());
        window->lower_canvas->setToolTip(QString());
    }

    void cleanup() { close_all_stations(*window); }

    // One pixel spans 0.1 or 0.09 on the axes; the band covers one pixel
    // step each way.
    void zoom_limit_data()
    {
        QTest::addColumn<QString>("canvas");
        QTest::addColumn<QString>("chart");
        QTest::addColumn<double>("x_max");
        QTest::addColumn<double>("y_max");
        // Whether the band is taken as the new zoom or refused with an error box.
        QTest::addColumn<bool>("accepted");
        // Pixel size 0.1 on both axes is the limit and is accepted; 0.09 on either axis is
        // refused.
        QTest::newRow("voltage, exactly 0.1") << "voltage" << "Current" << 100.0 << 100.0 << true;
        QTest::newRow("voltage, 0.09 Ah") << "voltage" << "Current" << 90.0 << 100.0 << false;
        QTest::newRow("voltage, 0.09 V") << "voltage" << "Current" << 100.0 << 90.0 << false;
        QTest::newRow("current, exactly 0.1") << "lower" << "Current" << 100.0 << 100.0 << true;
        QTest::newRow("current, 0.09 Ah") << "lower" << "Current" << 90.0 << 100.0 << false;
        QTest::newRow("current, 0.09 A") << "lower" << "Current" << 100.0 << 90.0 << false;
        QTest::newRow("resistance, exactly 0.1") << "lower" << "RBatt" << 100.0 << 100.0 << true;
        QTest::newRow("resistance, 0.09") << "lower" << "RBatt" << 100.0 << 90.0 << false;
    }
    void zoom_limit()
    {
        QFETCH(QString, canvas);
        QFETCH(QString, chart);
        QFETCH(double, x_max);
        QFETCH(double, y_max);
        QFETCH(bool, accepted);
        window->ui->cbBottomChart->setCurrentText(chart);
        PaintBox *box = canvas_named(canvas);
        const bool voltage = canvas == QLatin1String("voltage");
        // The voltage canvas always zooms voltage_chart; the lower canvas zooms ir_chart or
        // current_chart depending on the selected chart, though both share current_zoom.
        LineChart &target = voltage ? voltage_chart : chart == QLatin1String("RBatt") ? ir_chart : current_chart;
        std::unique_ptr<Interval[]> &zoom = voltage ? voltage_zoom : current_zoom;
        QPushButton *cancel = voltage ? window->ui->pbCancelVoltageZoom : window->ui->pbCancelCurrentZoom;

        // An earlier zoom, which a refused band must leave alone.
        zoom.reset(new Interval[2]);
        zoom[0].add(1.0);
        zoom[0].add(2.0);
        zoom[1].add(3.0);
        zoom[1].add(4.0);
        const Interval *previous = zoom.get();
        cancel->setEnabled(true);

        // Bottom axis from pixel 0 rightward, left axis from pixel 1000 upward, so y pixel 999
        // maps to one pixel step above 0.
        lay_out(target.bottom_axis, x_max, 0);
        lay_out(target.left_axis, y_max, 1000);
        ModalAnswerer answerer;
        // The band spans one pixel each way: x 0 to 1 and y 1000 to 999, giving 0 to 0.1 on both
        // axes when max is 100, or 0 to 0.09 when max is 90.
        emit box->sig_rubberband(QRect(QPoint(0, 999), QPoint(1, 1000)));
        if (accepted) {
            QCOMPARE(answerer.seen(), 0);
            // An accepted band installs a fresh interval array rather than editing the previous
            // one.
            QVERIFY(zoom.get() != previous);
            QCOMPARE(zoom[0].min(), 0.0);
            QCOMPARE(zoom[0].max(), 0.1);
            QCOMPARE(zoom[1].min(), 0.0);
            QCOMPARE(zoom[1].max(), 0.1);
        } else {
            QCOMPARE(answerer.titles, QStringList{QStringLiteral("Error")});
            QCOMPARE(answerer.texts, QStringList{QStringLiteral("Zoom limit exceeded.")});
            // A refused band keeps the same array and its old values 1 to 2 and 3 to 4.
            QCOMPARE(zoom.get(), previous);
            QCOMPARE(zoom[0].min(), 1.0);
            QCOMPARE(zoom[1].max(), 4.0);
        }
        // Either way a zoom is in place, so its cancel button stays enabled.
        QVERIFY(cancel->isEnabled());
    }

    // A click reports a band of no width; a pixel of a drawn chart spans far
    // less than 0.1.
    void plain_click_is_refused()
    {
        TestStation *station = known_station();
        // Only its presence matters: the charts need data for the paint to lay out real axes.
        Q_UNUSED(station);
        PaintBox *canvas = window->voltage_canvas;
        // Lays out the axes at the canvas's real size, so the click maps through them.
        paint(canvas);
        ModalAnswerer answerer;
        // A click without a drag gives a band of zero width, below the 0.1 limit.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(canvas->width() / 2, canvas->height() / 2));
        // Retried up to wait_bound_ms, since the error box may appear only once events are
        // processed.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen(), 1, wait_bound_ms);
        QCOMPARE(answerer.texts.first(), QStringLiteral("Zoom limit exceeded."));
        // No zoom was set, the cancel button stays off and the band has been cleared from the
        // canvas.
        QVERIFY(!voltage_zoom);
        QVERIFY(!window->ui->pbCancelVoltageZoom->isEnabled());
        QVERIFY(!canvas->band);
    }

    void cancel_zoom_buttons_data()
    {
        QTest::addColumn<QString>("canvas");
        QTest::newRow("voltage") << "voltage";
        QTest::newRow("lower") << "lower";
    }
    void cancel_zoom_buttons()
    {
        QFETCH(QString, canvas);
        const bool voltage = canvas == QLatin1String("voltage");
        PaintBox *box = canvas_named(canvas);
        LineChart &chart = voltage ? voltage_chart : current_chart;
        std::unique_ptr<Interval[]> &zoom = voltage ? voltage_zoom : current_zoom;
        QPushButton *cancel = voltage ? window->ui->pbCancelVoltageZoom : window->ui->pbCancelCurrentZoom;
        QPushButton *other = voltage ? window->ui->pbCancelCurrentZoom : window->ui->pbCancelVoltageZoom;
        QVERIFY(!cancel->isEnabled());

        // Axes of 0 to 10 over 1000 pixels: 0.01 per pixel.
        lay_out(chart.bottom_axis, 10, 0);
        lay_out(chart.left_axis, 10, 1000);
        // x pixels 100 to 300 give 1 to 3; y pixels 500 to 100 with origin 1000 give (1000 - 500)
        // / 100 = 5 to (1000 - 100) / 100 = 9.
        emit box->sig_rubberband(QRect(QPoint(100, 100), QPoint(300, 500)));
        QVERIFY(zoom);
        QVERIFY(cancel->isEnabled());
        // Each canvas enables only its own cancel button.
        QVERIFY(!other->isEnabled());
        QCOMPARE(zoom[0].min(), 1.0);
        QCOMPARE(zoom[0].max(), 3.0);
        QCOMPARE(zoom[1].min(), 5.0);
        QCOMPARE(zoom[1].max(), 9.0);

        // Cancelling drops the interval array entirely and disables the button again.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!zoom);
        QVERIFY(!cancel->isEnabled());
    }

    // The internal-resistance chart: no zoom carried over, no smoothing, dots
    // and no end labels; back again, a line with its label.
    void current_to_resistance_and_back()
    {
        TestStation *station = known_station();
        const QString name = station->name() + QStringLiteral(":1");
        lay_out(current_chart.bottom_axis, 10, 0);
        lay_out(current_chart.left_axis, 10, 1000);
        // A zoom on the current chart that the switch to resistance must discard.
        emit window->lower_canvas->sig_rubberband(QRect(QPoint(100, 100), QPoint(300, 500)));
        QVERIFY(current_zoom);

        // Leaving Current clears the current zoom and disables both its cancel button and its
        // smoothing box.
        window->ui->cbBottomChart->setCurrentText(QStringLiteral("RBatt"));
        QVERIFY(!current_zoom);
        QVERIFY(!window->ui->pbCancelCurrentZoom->isEnabled());
        QVERIFY(!window->ui->cbSmoothCurrentChart->isEnabled());
        auto dots = paint(window->lower_canvas);
        // Each of the three resistance points becomes one ellipse, with no line through them.
        QCOMPARE(dots->of_kind(PaintRecord::Ellipse).size(), 3);
        QVERIFY(dots->of_kind(PaintRecord::Polyline).isEmpty());
        // No series name is written at a line's end; the chart's top-axis label is still drawn.
        QVERIFY(!dots->texts().contains(name));
        QVERIFY(dots->texts().contains(ir_chart.top_axis.label));

        // Back on Current, smoothing is available again and the cycle is one polyline labelled
        // with its name.
        window->ui->cbBottomChart->setCurrentText(QStringLiteral("Current"));
        QVERIFY(window->ui->cbSmoothCurrentChart->isEnabled());
        auto line = paint(window->lower_canvas);
        QVERIFY(line->of_kind(PaintRecord::Ellipse).isEmpty());
        QCOMPARE(line->of_kind(PaintRecord::Polyline).size(), 1);
        QVERIFY(line->texts().contains(name));
        QVERIFY(line->texts().contains(current_chart.top_axis.label));
    }

    void cycle_boxes_data()
    {
        QTest::addColumn<QString>("checked"); // one letter per cycle
        // The tri-state the all-cycles box should show after a refresh.
        QTest::addColumn<int>("all_state");
        QTest::addColumn<QStringList>("shown"); // cycle numbers drawn
        QTest::newRow("all") << "yyy" << int(Qt::Checked) << QStringList{"1", "2", "3"};
        QTest::newRow("second cleared") << "yny" << int(Qt::PartiallyChecked) << QStringList{"1", "3"};
        QTest::newRow("only the last") << "nny" << int(Qt::PartiallyChecked) << QStringList{"3"};
        QTest::newRow("all cleared") << "nnn" << int(Qt::Unchecked) << QStringList{};
        // With no cycles at all the all-cycles box reads as unchecked.
        QTest::newRow("no cycles") << "" << int(Qt::Unchecked) << QStringList{};
    }
    void cycle_boxes()
    {
        QFETCH(QString, checked);
        QFETCH(int, all_state);
        QFETCH(QStringList, shown);
        TestStation *station = add_preview_station();
        station->color_combo.setCurrentIndex(2);
        for (int i = 0; i < checked.size(); ++i) {
            // Each cycle is a flat line at 10 + i volts, so cycles do not overlap.
            TestCycle *cycle = add_cycle(*station, {{0.0, 10.0 + i}, {1.0, 10.0 + i}});
            cycle->checkbox.setChecked(checked.at(i) == QLatin1Char('y'));
        }
        // Set to a state other than the expected one, so only the refresh can make the comparison
        // below pass.
        station->all_cycles_checkbox.setCheckState(Qt::PartiallyChecked == all_state ? Qt::Checked
                                                                                   : Qt::PartiallyChecked);
        // Invoked by name, as the window does when a checkbox changes.
        QMetaObject::invokeMethod(window.get(), "slot_refresh_charts");
        QCOMPARE(int(station->all_cycles_checkbox.checkState()), all_state);

        QStringList names;
        // Series come back in cycle order, named station name, colon, cycle number.
        for (const Series *s : window->collect_chart_series(MainWindow::VoltageKind))
            names << s->name;
        QStringList expected;
        for (const QString &n : shown)
            expected << station->name() + QLatin1Char(':') + n;
        QCOMPARE(names, expected);
        const QImage image = window->voltage_canvas->grab().toImage();
        // Red pixels appear exactly when at least one cycle is drawn.
        QCOMPARE(count_colour(image, red) > 0, !shown.isEmpty());
    }

    // Voltage on the voltage canvas, current and resistance on the lower one.
    void tooltip_names_the_point_data()
    {
        QTest::addColumn<char>("kind");
        QTest::newRow("voltage") << char(MainWindow::VoltageKind);
        QTest::newRow("current") << char(MainWindow::CurrentKind);
        QTest::newRow("resistance") << char(MainWindow::ResistanceKind);
    }
    void tooltip_names_the_point()
    {
        QFETCH(char, kind);
        TestStation *station = known_station();
        PaintBox *canvas = canvas_for(kind);
        const Series &series = series_for(*station->cycles.first(), kind);
        // The first paint lays out the axes, so to_pixel maps by the layout the second paint uses.
        paint(canvas);
        // points.at(1) is the middle point at x 1.234567.
        const QPoint q = series.to_pixel(1.234567, series.points.at(1).y());
        // Two pixels off: the nearest point need not lie under the cursor.
        put_cursor(canvas, q + QPoint(2, 1));
        auto drawing = paint(canvas);
        // The tooltip names the series, then serial and point, as tooltip_of gives for this kind.
        QCOMPARE(canvas->toolTip(), station->name() + QStringLiteral(":1") + tooltip_of(kind));
        // The marker: a 6 x 6 circle filled in the series' colour.
        const QVector<PaintRecord> ellipses = drawing->of_kind(PaintRecord::Ellipse);
        QVERIFY(!ellipses.isEmpty());
        const PaintRecord &marker = ellipses.last();
        // The marker is centred on the point's pixel, not on the cursor two pixels away.
        QCOMPARE(marker.rects.first(), QRectF(q.x() - 3, q.y() - 3, 6, 6));
        QCOMPARE(marker.brush.color(), red);
        QCOMPARE(marker.pen.color(), red);
    }

    // Markup in the serial number or in a series name reads, once the
    // tooltip shows, as it stands.
    void tooltip_shows_markup_as_it_stands_data()
    {
        QTest::addColumn<QString>("serial");
        // Only the serial row leaves name empty, so the second row tests a markup series name with
        // a plain serial.
        QTest::addColumn<QString>("name");  // empty: the one the chart gives
        QTest::newRow("serial number") << "<b>1</b>" << QString();
        QTest::newRow("series name") << "SN-42" << "<b>1</b>";
    }
    void tooltip_shows_markup_as_it_stands()
    {
        QFETCH(QString, serial);
        QFETCH(QString, name);
        TestStation *station = known_station();
        // Replaces the serial known_station set before any paint reads it.
        station->serial_number_label.setText(serial);
        PaintBox *canvas = window->voltage_canvas;
        Series &series = station->cycles.first()->voltage_series;
        paint(canvas);
        put_cursor(canvas, series.to_pixel(1.234567, 12.6));
        if (name.isEmpty()) {
            name = station->name() + QStringLiteral(":1");
            // Repaints with the cursor over the point so the tooltip is built with the default
            // series name.
            paint(canvas);
        } else {
            // A paint names the series afresh; the search takes whatever
            // name the series has.
            series.name = name;
            RecordingDevice device(canvas->size());
            QPainter painter(&device);
            // Called directly with only this series, so no paint renames it before the search
            // reads its name.
            window->show_nearest_point(&painter, {&series}, MainWindow::VoltageKind, canvas, &voltage_chart);
        }
        const QString expected = name + QLatin1Char('\n') + serial + QStringLiteral("\n1.23457 Ah, 12.6 V");
        // Compared through tooltip_as_shown against the plain text, so any tags in it must come
        // out as the characters typed.
        QCOMPARE(tooltip_as_shown(canvas->toolTip()), expected);
    }

    // Equal distances: the earlier station in name order, the earlier cycle,
    // the earlier point.
    void tie_goes_to_the_first_data()
    {
        QTest::addColumn<QString>("between");
        // Each tie case is run with and without smoothing on the voltage chart.
        QTest::addColumn<bool>("smoothing");
        for (bool smoothing : {false, true}) {
            const char *suffix = smoothing ? ", smoothed" : "";
            QTest::newRow(qPrintable(QStringLiteral("stations%1").arg(suffix))) << "stations" << smoothing;
            QTest::newRow(qPrintable(QStringLiteral("cycles%1").arg(suffix))) << "cycles" << smoothing;
            QTest::newRow(qPrintable(QStringLiteral("points%1").arg(suffix))) << "points" << smoothing;
        }
    }
    void tie_goes_to_the_first()
    {
        QFETCH(QString, between);
        QFETCH(bool, smoothing);
        // Four points at 12 V; x 1.0 is the point the cursor is placed on.
        const QVector<QPointF> line = {{0.5, 12.0}, {1.0, 12.0}, {2.0, 12.0}, {3.0, 12.0}};
        TestStation *first = add_preview_station();
        first->serial_number_label.setText(QStringLiteral("first"));
        add_cycle(*first, line);
        // stations adds a second station with the same line, cycles a second cycle on the first
        // station, and points a single cycle whose third point is moved.
        if (between == QLatin1String("stations")) {
            TestStation *second = add_preview_station();
            second->serial_number_label.setText(QStringLiteral("second"));
            add_cycle(*second, line);
        } else if (between == QLatin1String("cycles")) {
            add_cycle(*first, line);
        }
        // The winner expected is the first entry of test_stations.
        TestStation *earlier = test_stations.first();
        window->ui->cbSmoothVoltageChart->setChecked(smoothing);
        PaintBox *canvas = window->voltage_canvas;
        paint(canvas);
        Series &series = earlier->cycles.first()->voltage_series;
        QPoint at = series.to_pixel(1.0, 12.0);
        // Values print as 1 Ah and 12 V, with no trailing zeros.
        QString expected = earlier->name() + QStringLiteral(":1\n") + earlier->serial_number_label.text()
                           + QStringLiteral("\n1 Ah, 12 V");
        if (between == QLatin1String("points")) {
            // A second point an even number of pixels to the right of the
            // first, the cursor half-way between them.
            const QPoint a = series.to_pixel(1.0, 12.0);
            // Steps x up by 0.01 until the pixel gap is at least 4 and even, so the midpoint is a
            // whole pixel equally far from both; a gap of 6 from x 200 to 206 puts the cursor at
            // 203, three pixels from each.
            for (double x = 1.01; x < 2.0; x += 0.01) {
                const QPoint b = series.to_pixel(x, 12.0);
                if (b.x() - a.x() >= 4 && (b.x() - a.x()) % 2 == 0) {
                    // Points[2], at x 2.0, is replaced, so the moved point still lies between 1.0
                    // and 3.0.
                    series.points[2] = QPointF(x, 12.0);
                    at = QPoint((a.x() + b.x()) / 2, a.y());
                    break;
                }
            }
            // The cursor stays on the first point if no such spacing was found, failing here
            // rather than in a false tie.
            QVERIFY(at != a);
        }
        put_cursor(canvas, at);
        paint(canvas);
        QCOMPARE(canvas->toolTip(), expected);
    }

    // Against a search that maps every point afresh: plateaus of repeated
    // pixels, several stations and cycles, the cursor anywhere.
    void nearest_point_matches_a_full_search_data()
    {
        QTest::addColumn<bool>("smoothing");
        QTest::newRow("line") << false;
        QTest::newRow("smoothed") << true;
    }
    void nearest_point_matches_a_full_search()
    {
        QFETCH(bool, smoothing);
        window->ui->cbSmoothVoltageChart->setChecked(smoothing);
        // Seed 7 makes every run draw the same series and cursor positions.
        std::mt19937 random(7);
        for (int s = 0; s < 3; ++s) {
            TestStation *station = add_preview_station();
            station->serial_number_label.setText(QStringLiteral("SN-%1").arg(s));
            for (int c = 0; c < 2; ++c) {
                QVector<QPointF> points;
                double x = 0;
                // Each station starts one volt lower than the one before.
                double y = 12 - s;
                for (int i = 0; i < 3000; ++i) {
                    // x steps of 0, 0.0005, 0.001 or 0.0015 make many neighbouring points share a
                    // pixel; y moves by -0.004 to 0.004 per step.
                    x += (random() % 4) * 0.0005;
                    y += (int(random() % 5) - 2) * 0.002;
                    points.append(QPointF(x, y));
                }
                add_cycle(*station, points);
            }
        }
        PaintBox *canvas = window->voltage_canvas;
        paint(canvas);
        for (int trial = 0; trial < 40; ++trial) {
            // A cursor position anywhere inside the canvas.
            const QPoint at(int(random() % unsigned(canvas->width())), int(random() % unsigned(canvas->height())));
            // A series gains a point each round, as in a live test.
            Series &grow = test_stations.first()->cycles.first()->voltage_series;
            // Appended after the last point, so the search must take in points added since the
            // last paint.
            grow.add_point(grow.points.last().x() + 0.0005, grow.points.last().y() - 0.01);
            put_cursor(canvas, at);
            paint(canvas);
            QString expected;
            // Strict less-than below keeps the first of equally near points, in the order
            // collect_chart_series gives, matching the tie order the chart uses.
            qint64 best = std::numeric_limits<qint64>::max();
            for (const Series *series : window->collect_chart_series(MainWindow::VoltageKind)) {
                for (const QPointF &p : series->points) {
                    const QPoint q = series->to_pixel(p.x(), p.y());
                    // Squared pixel distance in 64 bits, the same mapping the chart draws by.
                    const qint64 d = qint64(q.x() - at.x()) * (q.x() - at.x()) + qint64(q.y() - at.y()) * (q.y() - at.y());
                    if (d < best) {
                        best = d;
                        expected = series->name + QStringLiteral(" ") + QString::number(p.x(), 'g', 6) + QStringLiteral(" ")
                                   + QString::number(p.y(), 'g', 6);
                    }
                }
            }
            // The tooltip is three lines: series name, serial, then "x Ah, y V".
            const QStringList lines = canvas->toolTip().split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), 3);
            QString got = lines.at(2);
            // Strips " Ah," and the trailing " V", so "1.5 Ah, 11.994 V" becomes "1.5 11.994",
            // comparable with the full search's text.
            got.replace(QStringLiteral(" Ah,"), QString()).chop(2);
            QCOMPARE(lines.at(0) + QStringLiteral(" ") + got, expected);
        }
    }

    void cursor_outside_keeps_tooltip_data()
    {
        QTest::addColumn<QString>("where"); // which edge the cursor is beyond
        QTest::newRow("left") << "left";
        QTest::newRow("right") << "right";
        QTest::newRow("top") << "top";
        QTest::newRow("bottom") << "bottom";
    }
    void cursor_outside_keeps_tooltip()
    {
        QFETCH(QString, where);
        known_station();
        PaintBox *canvas = window->voltage_canvas;
        // Inside the canvas, so the first paint sets a tooltip.
        put_cursor(canvas, QPoint(10, 10));
        paint(canvas);
        const QString shown = canvas->toolTip();
        QVERIFY(!shown.isEmpty());
        // One pixel past each edge; width and height themselves lie outside, since pixels run from
        // 0 to width - 1.
        const QMap<QString, QPoint> outside = {{"left", QPoint(-1, 10)},
                                               {"right", QPoint(canvas->width(), 10)},
                                               {"top", QPoint(10, -1)},
                                               {"bottom", QPoint(10, canvas->height())}};
        put_cursor(canvas, outside.value(where));
        // A recomputed tooltip would now read differently, so equality shows that none was built.
        test_stations.first()->serial_number_label.setText(QStringLiteral("changed"));
        auto drawing = paint(canvas);
        QCOMPARE(canvas->toolTip(), shown);
        QVERIFY(drawing->of_kind(PaintRecord::Ellipse).isEmpty()); // no marker either
    }

    // Axes only, and the tooltip cleared.
    void nothing_to_draw_data()
    {
        QTest::addColumn<bool>("station");
        QTest::newRow("no stations") << false;
        QTest::newRow("no checked cycles") << true;
    }
    void nothing_to_draw()
    {
        QFETCH(bool, station);
        if (station) {
            TestStation *s = known_station();
            // The station's only cycle is unchecked, leaving nothing to draw.
            s->cycles.first()->checkbox.setChecked(false);
        }
        for (PaintBox *canvas : {window->voltage_canvas, window->lower_canvas}) {
            // A stale tooltip that the paint must clear.
            canvas->setToolTip(QStringLiteral("stale"));
            put_cursor(canvas, QPoint(canvas->width() / 2, canvas->height() / 2));
            auto drawing = paint(canvas);
            QCOMPARE(canvas->toolTip(), QString());
            QVERIFY(drawing->of_kind(PaintRecord::Polyline).isEmpty());
            QVERIFY(drawing->of_kind(PaintRecord::Ellipse).isEmpty());
            // Titles and axis text are still drawn.
            QVERIFY(!drawing->of_kind(PaintRecord::Text).isEmpty()); // titles
        }
    }

    void logo_data()
    {
        // 267 is the logo's width, as the expected rectangle shows, so room 0 fits legend and logo
        // exactly.
        QTest::addColumn<int>("room"); // canvas width minus the legend and the logo
        QTest::addColumn<bool>("shown");
        QTest::newRow("one pixel short") << -1 << false;
        QTest::newRow("just fits") << 0 << true;
        QTest::newRow("wide") << 300 << true;
    }
    void logo()
    {
        QFETCH(int, room);
        QFETCH(bool, shown);
        // A second cycle, with no points, on known_station.
        add_cycle(*known_station(), {});
        QVERIFY(window->legend_width > 0);
        const int width = window->legend_width + 267 + room;
        RecordingDevice device(QSize(width, 80));
        QPainter painter(&device);
        // Painted straight into a recording of the chosen width rather than the legend canvas's
        // own size.
        emit window->legend_canvas->sig_paint(&painter, QRect(0, 0, width, 80));
        const QVector<PaintRecord> pixmaps = device.of_kind(PaintRecord::Pixmap);
        QCOMPARE(pixmaps.size(), shown ? 1 : 0);
        if (shown)
            QCOMPARE(pixmaps.first().rects.first(), QRectF(width - 267 - 3, 0, 267, 67));
    }

    // Two loaded logs in their colours: each series' colour where its points lie.
    void two_loaded_logs_render()
    {
        QTemporaryDir dir;
        const struct
        {
            QString serial;
            double amps;
            double volts;
            int colour;
        } logs[] = {{QStringLiteral("SN-A"), 2.0, 12.6, 2}, {QStringLiteral("SN-B"), 3.0, 12.0, 6}};
        for (const auto &log : logs) {
            TestStation *station = add_preview_station();
            const QString path = dir.filePath(log.serial + QStringLiteral(".csv"));
            // 3600 one-second lines, so 2 A reaches 2 Ah and 3 A reaches 3 Ah.
            QVERIFY(write_test_file(path, discharge_log(log.serial, log.amps, log.volts, 3600)));
            station->data_log = new QFile(path);
            station->event_log = new QFile(dir.filePath(log.serial + QStringLiteral(".txt")));
            QVERIFY(station->open_log_files());
            QVERIFY(station->load_log_file());
            station->color_combo.setCurrentIndex(log.colour);
            QCOMPARE(station->cycles.size(), 1);
            QCOMPARE(station->serial_number_label.text(), log.serial);
        }
        // Without smoothing the lines pass through the logged points the checks below map.
        window->ui->cbSmoothVoltageChart->setChecked(false);
        const QImage voltage = window->voltage_canvas->grab().toImage();
        const QImage current = window->lower_canvas->grab().toImage();
        // Both images are kept for viewing; the test only asserts that saving succeeds.
        QVERIFY(keep_screenshot(voltage, QStringLiteral("voltage_chart.png")));
        QVERIFY(keep_screenshot(current, QStringLiteral("current_chart.png")));
        for (const TestStation *station : test_stations) {
            const TestCycle *cycle = station->cycles.first();
            for (const auto &pair : {std::make_pair(&cycle->voltage_series, &voltage),
                                     std::make_pair(&cycle->current_series, &current)}) {
                const Series &series = *pair.first;
                QCOMPARE(series.points.size(), 3600);
                // Three points spread over the run, each checked on both the voltage and current
                // images.
                for (int i : {400, 1800, 3000}) {
                    const QPointF p = series.points.at(i);
                    QVERIFY2(has_colour_near(*pair.second, series.to_pixel(p.x(), p.y()), station->color),
                             qPrintable(series.name + QStringLiteral(" point %1").arg(i)));
                }
            }
        }
    }

    // Gen. PDF draws through the window's charts, at the page's size and with
    // the resistance axis stretched to the error bars' tops (220 mOhm here,
    // above points of at most 100). The window's charts look, and are, as
    // they were before the report.
    void a_report_leaves_the_charts_as_they_were()
    {
        QTemporaryDir dir;
        TestStation *station = add_preview_station();
        QString text = QStringLiteral("Kelvane Log\nBattery Name:  Pack A\nSerial Number: SN-R\n"
                                      "Discharge Number:            1\n"
                                      "Timestamp:                   2020-04-16 14:00:00\n"
                                      "Time (s),Amp-Hours (Ah),Voltage (V),Current (A),IR (mOhms)\n");
        for (int i = 1; i <= 60; ++i) {
            text += QStringLiteral("%1,%2,%3,1.25").arg(i * 60).arg(1.25 * i / 60, 0, 'f', 3).arg(12.6 - 0.02 * i, 0, 'f', 2);
            // Every tenth line also carries an IR value, so the cycle gets six resistance points.
            if (i % 10 == 0)
                text += QStringLiteral(",%1").arg(0.09 + i / 6000.0, 0, 'f', 3);
            text += QLatin1Char('\n');
        }
        const QString path = dir.filePath(QStringLiteral("Pack A_SN-R.csv"));
        QVERIFY(write_test_file(path, text.toUtf8()));
        station->data_log = new QFile(path);
        station->event_log = new QFile(dir.filePath(QStringLiteral("Pack A_SN-R.txt")));
        QVERIFY(station->open_log_files());
        QVERIFY(station->load_log_file());
        station->color_combo.setCurrentIndex(2);
        QCOMPARE(station->cycles.size(), 1);
        QCOMPARE(station->cycles.first()->ir_series.points.size(), 6);

        // Four images: voltage and lower canvas with Current, then with RBatt below.
        const auto render = [this] {
            QList<QImage> images;
            for (const QString &lower : {QStringLiteral("Current"), QStringLiteral("RBatt")}) {
                window->ui->cbBottomChart->setCurrentText(lower);
                images << window->voltage_canvas->grab().toImage() << window->lower_canvas->grab().toImage();
            }
            return images;
        };
        const auto state = [] {
            return QList<QStringList>{chart_state(voltage_chart), chart_state(current_chart), chart_state(ir_chart)};
        };
        const QList<QImage> before = render();
        const QList<QStringList> state_before = state();
        // Before the report the resistance axis stays below 150, so a stretch to the error bars'
        // tops left behind would show.
        QVERIFY(ir_chart.left_axis.max < 150);

        QList<QUrl> opened;
        // Records the URL instead of opening the PDF; reset right after the click.
        Desktop::set_opener([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        ModalAnswerer answerer;
        station->findChild<QPushButton *>(QStringLiteral("pbGeneratePDF"))->click();
        Desktop::set_opener({});
        // No message box appeared during the report.
        QCOMPARE(answerer.texts, QStringList());
        QCOMPARE(opened.size(), 1);

        // Before anything repaints: a rubber band now maps by these axes.
        const QList<QStringList> state_after = state();
        // Compares every chart's axes, pens and fonts as text before any grab repaints them.
        for (int chart = 0; chart < state_before.size(); ++chart)
            QCOMPARE(state_after.at(chart), state_before.at(chart));
        const QList<QImage> after = render();
        for (int canvas = 0; canvas < before.size(); ++canvas)
            QVERIFY2(after.at(canvas) == before.at(canvas), qPrintable(QStringLiteral("canvas %1").arg(canvas)));
    }

    // With a screen the charts take its resolution; the window's own canvas
    // reports one of its own too.
    void dpi_of_the_screen()
    {
        const QWidget *canvas = window->voltage_canvas;
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // With a screen, its physical resolution is used as it stands.
        QCOMPARE(MainWindow::chart_dpi(screen, canvas), screen->physicalDotsPerInch());
        // Without one, the window's canvas gives a positive physical resolution of its own.
        QCOMPARE(MainWindow::chart_dpi(nullptr, canvas), double(canvas->physicalDpiX()));
        QVERIFY(MainWindow::chart_dpi(nullptr, canvas) > 0);
    }

    // Without a screen (the last monitor unplugged, some remote sessions)
    // the charts take the canvas's physical resolution, else its logical
    // one, else 96: never 0.
    void dpi_without_a_screen_data()
    {
        QTest::addColumn<int>("physical");
        QTest::addColumn<int>("logical");
        QTest::addColumn<double>("dpi");
        QTest::newRow("physical dpi reported") << 110 << 72 << 110.0;
        QTest::newRow("only logical dpi reported") << 0 << 72 << 72.0;
        QTest::newRow("neither reported") << 0 << 0 << 96.0;
    }
    void dpi_without_a_screen()
    {
        QFETCH(int, physical);
        QFETCH(int, logical);
        QFETCH(double, dpi);
        // A canvas that reports the row's resolutions, with 0 meaning none.
        const DpiCanvas canvas(physical, logical);
        // Confirms the override is in effect before the fallback is checked.
        QCOMPARE(canvas.physicalDpiX(), physical);
        QCOMPARE(canvas.logicalDpiX(), logical);
        QCOMPARE(MainWindow::chart_dpi(nullptr, &canvas), dpi);
    }
};

// Builds the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(TestMainWindowCharts)
#include "tst_mainwindowcharts.moc"
