#include "testerline.h"

#include "simulatedtester.h"

#include "device/kelvane.h"
#include "settings/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace {

// Handles events as they come until the condition holds; a guard timer bounds
// the wait. (Polling with sleeps would cost milliseconds per line, and a test
// sends thousands.)
bool wait_until(const std::function<bool()> &condition, int timeout_ms)
{
    bool timed_out = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timed_out] { timed_out = true; });
    guard.start(timeout_ms);
    while (!condition()) {
        if (timed_out)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

char command_letter(int state)
{
    switch (state) {
    case Kelvane::Off: return 'O';
    case Kelvane::Charge: return 'C';
    case Kelvane::Discharge: return 'D';
    default: return 0;
    }
}

} // namespace

bool send_tester_line(SimulatedTester &sim, const Kelvane &link, qint64 ms, int timeout_ms)
{
    // The line is recognised by its time, so the clock must move.
    if (ms <= 0)
        return false;
    Clock::advance_ms(ms);
    const qint64 line_ms = Clock::monotonic_ms();
    sim.step_and_send(ms / 1000.0);
    if (!wait_until([&] { return link.last_line_ms == line_ms; }, timeout_ms))
        return false;
    const char wanted = command_letter(link.commanded_state);
    if (sim.ignore_commands || !wanted)
        return true;
    return wait_until([&] { return sim.state_letter == wanted; }, timeout_ms);
}

bool send_other_line(SimulatedTester &sim, const Kelvane &link, const QByteArray &line, qint64 ms, int timeout_ms)
{
    if (ms <= 0)
        return false;
    Clock::advance_ms(ms);
    const qint64 line_ms = Clock::monotonic_ms();
    sim.advance(ms / 1000.0);
    sim.send_raw(line + "\r\n");
    return wait_until([&] { return link.last_line_ms == line_ms; }, timeout_ms);
}
