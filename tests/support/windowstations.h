#pragma once

#include <QPointF>
#include <QVector>

class MainWindow;
class TestCycle;
class TestStation;

// Stations in a main window without the add-station dialog: built on the
// window, wired to it as the window wires the stations it creates, sorted
// into the list and shown in the legend.
TestStation *add_station_to_window(MainWindow &window, TestStation *station);
TestStation *add_preview_station(MainWindow &window);

// A new cycle of the station holding these points (x = Ah).
TestCycle *add_cycle(TestStation &station, const QVector<QPointF> &voltage,
                     const QVector<QPointF> &current = {}, const QVector<QPointF> &ir = {});

// Deletes every station, then rebuilds the legend.
void close_all_stations(MainWindow &window);
