#pragma once

#include <QPointF>
#include <QVector>
#include <memory>

class MainWindow;
class StationEnvironment;
class TestCycle;
class TestStation;

// A shown main window over the environment whose stations come as Preview
// Only through the add-station dialog (the port list is emptied; undo with
// set_port_names_source(nullptr)), its timers stopped so that the tests paint
// when they choose. Null when a box came up or the window was not exposed.
std::unique_ptr<MainWindow> new_chart_window(const StationEnvironment &environment);

// A new cycle of the station holding these points (x = Ah).
TestCycle *add_cycle(TestStation &station, const QVector<QPointF> &voltage,
                     const QVector<QPointF> &current = {}, const QVector<QPointF> &ir = {});

// Deletes every station, then rebuilds the legend.
void close_all_stations(MainWindow &window);
