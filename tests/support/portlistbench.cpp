/*
 * Points the port-name source at the bench's ports list and pins the clock, both undone in the
 * destructor.
 */
#include "portlistbench.h"

#include "device/portnames.h"
#include "settings/clock.h"

PortListBench::PortListBench()
{
    set_port_names_source([this] { return ports; });
    Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
}

PortListBench::~PortListBench()
{
    set_port_names_source(nullptr);
    Clock::reset();
}
