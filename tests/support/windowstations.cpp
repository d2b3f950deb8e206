/*
 * Sets up a shown main window for chart tests, fills stations with cycles of given points, and
 * removes every station again.
 */
#include "windowstations.h"

#include "modalanswerer.h"
#include "stationenvironment.h"
#include "waitbound.h"
#include "windowdriver.h"

#include "app/mainwindow.h"
#include "device/portnames.h"
#include "settings/settings.h"
#include "station/testcycle.h"
#include "station/teststation.h"

#include <QtTest>

std::unique_ptr<MainWindow> new_chart_window(const StationEnvironment &environment)
{
    Settings::set_log_directory(environment.path(QString()));
    Settings::set_pdf_directory(environment.path(QString()));
    if (!Settings::save())
        return nullptr;
    // The empty port list stays in place after this returns, so later dialogs offer no port
    // either.
    set_port_names_source([] { return QStringList(); });
    // Made before the window, so any box raised during start-up is answered and counted; a count
    // above zero gives null.
    ModalAnswerer answerer;
    std::unique_ptr<MainWindow> window = new_main_window();
    window->refresh_timer.stop();
    window->blink_timer.stop();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get(), wait_bound_ms) || answerer.seen() != 0)
        return nullptr;
    return window;
}

TestCycle *add_cycle(TestStation &station, const QVector<QPointF> &voltage, const QVector<QPointF> &current,
                     const QVector<QPointF> &ir)
{
    // start_new_cycle makes current_cycle the new cycle, and the points go into it in the order
    // given.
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
    // The loop ends only because deleting a station takes it out of test_stations.
    while (!test_stations.isEmpty())
        delete test_stations.first();
    window.refresh_legend_grid();
}
