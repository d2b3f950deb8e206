#pragma once

#include "waitbound.h"

#include <QByteArray>
#include <QtGlobal>

class Kelvane;
class SimulatedTester;

// Moves the pinned clock on by ms (positive), runs the simulated pack for that
// time and sends one status line. Returns once the link has handled the line
// and, unless the simulator ignores commands, the simulator has taken the
// state the link now commands. False on a timeout.
bool send_tester_line(SimulatedTester &sim, const Kelvane &link, qint64 ms, int timeout_ms = wait_bound_ms);

// Like send_tester_line, with the given bytes (CR LF is added) in place of a
// status line: moves the clock and the pack on by ms and returns once the
// link has taken the line in. False on a timeout.
bool send_other_line(SimulatedTester &sim, const Kelvane &link, const QByteArray &line, qint64 ms,
                     int timeout_ms = wait_bound_ms);
