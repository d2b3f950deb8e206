/*
 * Draws the voltage chart and the lower chart from the checked cycles of every station, marks the
 * drawn point nearest the cursor and turns rubber-band rectangles into zooms. A refresh sets each
 * station's all-cycles checkbox from its cycle checkboxes and schedules both canvases. Each paint
 * then collects and names the checked series, draws them at sizes scaled by the screen's dots per
 * inch and searches the pixels just drawn. The lower canvas draws whichever chart the selector's
 * text names, and the current and resistance charts share one zoom, which a change of chart
 * clears.
 */
#include "app/mainwindow.h"

#include "charts/interval.h"
#include "charts/linechart.h"
#include "charts/paintbox.h"
#include "charts/processcharts.h"
#include "charts/series.h"
#include "settings/gui.h"
#include "settings/numberformat.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_mainwindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <limits>

namespace {

// The selector texts that choose the lower chart; with any other text the lower canvas draws no
// series and ignores a rubber band.
const QString current_chart_text = QStringLiteral("Current");
const QString ir_chart_text = QStringLiteral("RBatt");
// The customary desktop resolution, for a canvas that reports none.
constexpr int fallback_dpi = 96;

// Any kind other than current or resistance falls back to the voltage series.
Series &series_of_kind(TestCycle &cycle, char kind)
{
    if (kind == MainWindow::CurrentKind)
        return cycle.current_series;
    if (kind == MainWindow::ResistanceKind)
        return cycle.ir_series;
    return cycle.voltage_series;
}

QString unit_of_kind(char kind)
{
    if (kind == MainWindow::CurrentKind)
        return QStringLiteral("A");
    if (kind == MainWindow::ResistanceKind)
        return QStringLiteral("m") + QChar(0x2126); // the ohm sign, not omega
    return QStringLiteral("V");
}

// The station one of whose cycles holds the series, or null.
TestStation *owner_of(const Series *series)
{
    // Matches by address, so only a series held inside one of the stations' cycles is found.
    for (TestStation *station : test_stations) {
        for (const TestCycle *cycle : station->cycles) {
            if (series == &cycle->voltage_series || series == &cycle->current_series
                || series == &cycle->ir_series)
                return station;
        }
    }
    return nullptr;
}

// The first point at the smallest distance from the cursor: a later one
// replaces it only when strictly nearer.
struct Nearest
{
    // Null and -1 until a pixel is checked; after that, index is the point's position in
    // series->points and pixel is where it was drawn.
    const Series *series = nullptr;
    int index = -1;
    QPoint pixel;
    qint64 distance = std::numeric_limits<qint64>::max();

    // Every point of the series that a pixel leaves out lies on the pixel of
    // the entry before it, so it never is strictly nearer.
    void search(const Series *s, const Series::DrawnPixels &drawn, QPoint cursor)
    {
        for (int k = 0; k < drawn.count; ++k) {
            const qint64 dx = cursor.x() - qint64(drawn.pixels[k].x());
            const qint64 dy = cursor.y() - qint64(drawn.pixels[k].y());
            // The squared distance orders points as the true distance would, without a square
            // root; the 64-bit type keeps the squares from overflowing.
            const qint64 d = dx * dx + dy * dy;
            if (d < distance) {
                distance = d;
                series = s;
                index = drawn.indexes[k];
                pixel = drawn.pixels[k].toPoint();
            }
        }
    }
};

} // namespace

// Each station's all-cycles box shows whether none, some or all of its cycles are checked: with 3
// cycles, 2 checked gives PartiallyChecked. A station with no cycles counts 0 checked and shows
// Unchecked, because that test comes first.
void MainWindow::slot_refresh_charts()
{
    for (TestStation *station : test_stations) {
        int checked = 0;
        for (const TestCycle *cycle : station->cycles)
            checked += cycle->checkbox.isChecked();
        Qt::CheckState state = Qt::PartiallyChecked;
        if (checked == 0)
            state = Qt::Unchecked;
        else if (checked == station->cycles.size())
            state = Qt::Checked;
        station->all_cycles_checkbox.setCheckState(state);
    }
    voltage_canvas->update();
    lower_canvas->update();
}

void MainWindow::slot_paint_voltage_chart(QPainter *painter, QRect bounds)
{
    paint_chart(painter, bounds, VoltageKind, &voltage_chart, voltage_zoom.get(), false,
                ui->cbSmoothVoltageChart->isChecked());
}

void MainWindow::slot_paint_current_chart(QPainter *painter, QRect bounds)
{
    // Resistance is drawn as points, without smoothing, and with the same zoom as current.
    const QString chart = ui->cbBottomChart->currentText();
    if (chart == current_chart_text)
        paint_chart(painter, bounds, CurrentKind, &current_chart, current_zoom.get(), false,
                    ui->cbSmoothCurrentChart->isChecked());
    else if (chart == ir_chart_text)
        paint_chart(painter, bounds, ResistanceKind, &ir_chart, current_zoom.get(), true, false);
}

void MainWindow::slot_paint_tarvo_logo(QPainter *painter, QRect bounds)
{
    position_chart_selector();
    // Never freed: a pixmap must not outlive the application object.
    static const QPixmap *logo_pixmap = new QPixmap(QStringLiteral(":/battery_tester_logo_267x67.png"));
    // The logo needs the width to the right of the legend: with a canvas 800 px wide and a legend
    // 600 px wide, a logo wider than 200 px is left out.
    if (bounds.width() - legend_width < logo_pixmap->width())
        return;
    painter->drawPixmap(QRect(bounds.width() - logo_pixmap->width() - 3, 0, logo_pixmap->width(),
                              logo_pixmap->height()),
                        *logo_pixmap);
}

void MainWindow::paint_chart(QPainter *painter, QRect bounds, char kind, LineChart *chart, Interval *zoom,
                             bool points_mode, bool smoothing)
{
    painter->setBrush(Qt::white);
    painter->drawRect(bounds);
    const QList<Series *> series = collect_chart_series(kind);
    QWidget *canvas = kind == VoltageKind ? voltage_canvas : lower_canvas;
    // The resolution comes from the primary screen, not the screen the canvas is on. At 96 dpi the
    // chart gets 48.0, 1 and 96 as the three values derived from it.
    const double dpi = chart_dpi(QGuiApplication::primaryScreen(), canvas);
    chart->draw(series, painter, bounds, dpi * 0.5, points_mode, smoothing ? 0.2 : 0.0,
                int(dpi * 0.015625), int(dpi), false, zoom);
    if (!points_mode)
        draw_series_end_labels(painter, series);
    show_nearest_point(painter, series, kind, canvas, chart);
}

double MainWindow::chart_dpi(const QScreen *screen, const QWidget *canvas)
{
    if (screen)
        return screen->physicalDotsPerInch();
    // With no screen at all the canvas may know no resolution either; 0
    // would lay the chart out with ticks and markers of no size.
    if (canvas->physicalDpiX() > 0)
        return canvas->physicalDpiX();
    if (canvas->logicalDpiX() > 0)
        return canvas->logicalDpiX();
    return fallback_dpi;
}

QList<Series *> MainWindow::collect_chart_series(char kind)
{
    // Stations in list order, each with its checked cycles in cycle order; this order decides
    // which of several equally near points is marked.
    QList<Series *> series;
    for (TestStation *station : test_stations) {
        const QString name = station->name();
        for (int i = 0; i < station->cycles.size(); ++i) {
            TestCycle *cycle = station->cycles.at(i);
            if (!cycle->checkbox.isChecked())
                continue;
            Series &s = series_of_kind(*cycle, kind);
            // Afresh every time: the station's name follows its tester.
            s.name = QStringLiteral("%1:%2").arg(name).arg(i + 1);
            series.append(&s);
        }
    }
    return series;
}

void MainWindow::show_nearest_point(QPainter *painter, const QList<Series *> &series, char kind,
                                    QWidget *canvas, LineChart *chart)
{
    Q_UNUSED(chart); // the series map through the axes this paint just laid out
    // Outside the canvas nothing is marked, and the tooltip from the last paint stays.
    const QPoint p = canvas->mapFromGlobal(QCursor::pos());
    if (p.x() < 0 || p.y() < 0 || p.x() >= canvas->width() || p.y() >= canvas->height())
        return;

    Nearest best;
    for (const Series *s : series) {
        Series::DrawnPixels drawn = s->drawn_pixels();
        // Smoothed vertices are not points.
        if (!drawn.points)
            drawn = s->point_pixels();
        best.search(s, drawn, p);
    }
    // With no checked series, or none with pixels, the tooltip is cleared.
    if (!best.series) {
        canvas->setToolTip(QString());
        return;
    }

    painter->save();
    painter->setPen(best.series->pen);
    painter->setBrush(QBrush(best.series->pen.color()));
    const QPoint q = best.pixel;
    // Both corners are inclusive, so the dot is 6 by 6 px: a point at (100, 50) fills x 97 to 102
    // and y 47 to 52.
    painter->drawEllipse(QRect(QPoint(q.x() - 3, q.y() - 3), QPoint(q.x() + 2, q.y() + 2)));
    painter->restore();

    const TestStation *station = owner_of(best.series);
    // A series that no station owns keeps its marker but leaves the tooltip unchanged.
    if (!station)
        return;
    const QPointF &point = best.series->points.at(best.index);
    // One pass, so that no filled-in text is taken for a placeholder.
    canvas->setToolTip(Gui::plain_tooltip(QStringLiteral("%1\n%5\n%2 Ah, %3 %4")
                                              .arg(best.series->name, format_g(point.x()),
                                                   format_g(point.y()), unit_of_kind(kind),
                                                   station->serial_number_label.text())));
}

void MainWindow::slot_rubberband(QRect rect)
{
    // The sender picks the chart, the zoom and the cancel button; a rectangle from any other
    // sender is ignored.
    LineChart *chart = nullptr;
    std::unique_ptr<Interval[]> *zoom = nullptr;
    QPushButton *cancel = nullptr;
    if (sender() == voltage_canvas) {
        chart = &voltage_chart;
        zoom = &voltage_zoom;
        cancel = ui->pbCancelVoltageZoom;
    } else if (sender() == lower_canvas) {
        const QString shown = ui->cbBottomChart->currentText();
        if (shown == current_chart_text)
            chart = &current_chart;
        else if (shown == ir_chart_text)
            chart = &ir_chart;
        zoom = &current_zoom;
        cancel = ui->pbCancelCurrentZoom;
    }
    if (!chart)
        return;

    // Index 0 is the x range and index 1 the y range, each built from both edges of the rectangle
    // converted through the chart's axes.
    std::unique_ptr<Interval[]> candidate(new Interval[2]);
    candidate[0].add(chart->bottom_axis.pixel_to_value(rect.left()));
    candidate[0].add(chart->bottom_axis.pixel_to_value(rect.right()));
    candidate[1].add(chart->left_axis.pixel_to_value(rect.bottom()));
    candidate[1].add(chart->left_axis.pixel_to_value(rect.top()));
    // A span of exactly 0.1 is accepted.
    if (candidate[0].max() - candidate[0].min() < 0.1 || candidate[1].max() - candidate[1].min() < 0.1) {
        Gui::show_error(QStringLiteral("Zoom limit exceeded."));
        return;
    }
    *zoom = std::move(candidate);
    cancel->setEnabled(true);
    slot_refresh_charts();
}

void MainWindow::on_pbCancelVoltageZoom_clicked()
{
    ui->pbCancelVoltageZoom->setEnabled(false);
    // This leaves the pointer null, which paint_chart passes on as no zoom; repaint draws at once
    // rather than scheduling a paint.
    voltage_zoom.reset();
    voltage_canvas->repaint();
}

void MainWindow::on_pbCancelCurrentZoom_clicked()
{
    ui->pbCancelCurrentZoom->setEnabled(false);
    current_zoom.reset();
    lower_canvas->repaint();
}

void MainWindow::on_cbSmoothVoltageChart_stateChanged(int)
{
    voltage_canvas->repaint();
}

void MainWindow::on_cbSmoothCurrentChart_stateChanged(int)
{
    lower_canvas->repaint();
}

void MainWindow::on_cbBottomChart_currentTextChanged(const QString &arg1)
{
    // The internal-resistance chart is drawn as dots, never smoothed.
    ui->cbSmoothCurrentChart->setEnabled(arg1 == current_chart_text);
    // A zoom never carries over from one lower chart to the other.
    on_pbCancelCurrentZoom_clicked();
}
