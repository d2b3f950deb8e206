#include "windowstations.h"

#include "app/mainwindow.h"
#include "station/testcycle.h"
#include "station/teststation.h"

TestStation *add_station_to_window(MainWindow &window, TestStation *station)
{
    // The window's slots are private; the tests reach them by name.
    QObject::connect(station, SIGNAL(sig_id_change()), &window, SLOT(slot_id_change()));
    QObject::connect(station, SIGNAL(sig_max_cycle_change()), &window, SLOT(slot_refresh_chart_cycle_list()));
    QObject::connect(station, SIGNAL(sig_close_request(TestStation *)), &window,
                     SLOT(slot_close_request(TestStation *)));
    QObject::connect(station, SIGNAL(sig_repaint_chart_request()), &window, SLOT(slot_refresh_charts()));
    QObject::connect(&window, &MainWindow::sig_blink, station, &TestStation::slot_blink);
    QMetaObject::invokeMethod(&window, "slot_id_change");
    window.refresh_legend_grid();
    return station;
}

TestStation *add_preview_station(MainWindow &window)
{
    return add_station_to_window(window, new TestStation(&window, nullptr));
}

TestCycle *add_cycle(TestStation &station, const QVector<QPointF> &voltage, const QVector<QPointF> &current,
                     const QVector<QPointF> &ir)
{
    station.start_new_cycle();
    TestCycle *cycle = station.current_cycle;
    for (const QPointF &p : voltage)
        cycle->voltage_series.add_point(p.x(), p.y());
    for (const QPointF &p : current)
        cycle->current_series.add_point(p.x(), p.y());
    for (const QPointF &p : ir)
        cycle->ir_series.add_point(p.x(), p.y());
    return cycle;
}

void close_all_stations(MainWindow &window)
{
    while (!test_stations.isEmpty())
        delete test_stations.first();
    window.refresh_legend_grid();
}
