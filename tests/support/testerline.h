#pragma once

#include <QtGlobal>

class Kelvane;
class SimulatedTester;

// Moves the pinned clock on by ms (positive), runs the simulated pack for that
// time and sends one status line. Returns once the link has handled the line
// and, unless the simulator ignores commands, the simulator has taken the
// state the link now commands. False on a timeout.
bool send_tester_line(SimulatedTester &sim, const Kelvane &link, qint64 ms, int timeout_ms = 5000);
