#pragma once

#include "simulatedtester.h"
#include "stationenvironment.h"

#include <QStringList>

// What a test of the new-station dialog stands on: the station environment,
// a simulated tester, the port list the dialog sees (ports, empty at first)
// and the clock pinned. Undone when it goes.
class PortListBench
{
public:
    PortListBench();
    ~PortListBench();
    PortListBench(const PortListBench &) = delete;
    PortListBench &operator=(const PortListBench &) = delete;

    bool ok() const { return environment.ok() && sim.is_open(); }

    StationEnvironment environment;
    SimulatedTester sim;
    QStringList ports;
};
