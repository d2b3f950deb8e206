#include "app/mainwindow.h"

#include "charts/interval.h"
#include "charts/linechart.h"
#include "charts/paintbox.h"
#include "charts/processcharts.h"
#include "charts/series.h"
#include "station/teststation.h"
#include "ui_mainwindow.h"

#include <QPainter>

void MainWindow::slot_refresh_charts()
{
    voltage_canvas->update();
    lower_canvas->update();
}

void MainWindow::slot_paint_voltage_chart(QPainter *painter, QRect bounds)
{
    paint_chart(painter, bounds, 'V', &voltage_chart, voltage_zoom.get(), false,
                ui->cbSmoothVoltageChart->isChecked());
}

void MainWindow::slot_paint_current_chart(QPainter *painter, QRect bounds)
{
    if (ui->cbBottomChart->currentText() == QLatin1String("Current"))
        paint_chart(painter, bounds, 'I', &current_chart, current_zoom.get(), false,
                    ui->cbSmoothCurrentChart->isChecked());
    else if (ui->cbBottomChart->currentText() == QLatin1String("RBatt"))
        paint_chart(painter, bounds, 'R', &ir_chart, current_zoom.get(), true, false);
}

void MainWindow::slot_paint_tarvo_logo(QPainter *, QRect)
{
    position_chart_selector();
}

void MainWindow::paint_chart(QPainter *painter, QRect bounds, char, LineChart *chart, Interval *zoom,
                             bool points_mode, bool smoothing)
{
    painter->setBrush(Qt::white);
    painter->drawRect(bounds);
    chart->draw(QList<Series *>(), painter, bounds, 48.0, points_mode, smoothing ? 0.2 : 0.0, 1, 96,
                false, zoom);
}

QList<Series *> MainWindow::collect_chart_series(char)
{
    return QList<Series *>();
}

void MainWindow::show_nearest_point(const QList<Series *> &, char, QWidget *, LineChart *)
{
}

void MainWindow::slot_rubberband(QRect)
{
}

void MainWindow::on_pbCancelVoltageZoom_clicked()
{
}

void MainWindow::on_pbCancelCurrentZoom_clicked()
{
}

void MainWindow::on_cbSmoothVoltageChart_stateChanged(int)
{
}

void MainWindow::on_cbSmoothCurrentChart_stateChanged(int)
{
}

void MainWindow::on_cbBottomChart_currentTextChanged(const QString &)
{
}
