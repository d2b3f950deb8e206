/*
 * Plays a battery tester on the master end of a raw pseudo-terminal. Incoming bytes arrive through
 * a read notifier, or through a helper thread whose bytes finish_reading merges. Either way they
 * pass through take, which records them and switches state_letter on O, C or D. Outgoing lines are
 * built from the pack model and queued in pending, then written as the pty accepts them. The
 * stream timer advances the pack and sends a line on each tick, and unplug tears everything down.
 */
#include "simulatedtester.h"

#include "rawpty.h"

#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

SimulatedTester::SimulatedTester(QObject *parent) : QObject(parent)
{
    // On failure both descriptors stay -1 and no notifiers exist, so is_open() is false and
    // send_raw drops everything.
    if (!open_raw_pty(master_fd, slave_fd, slave_path))
        return;
    slave_link.make(slave_path);
    notifier = new QSocketNotifier(master_fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SimulatedTester::read_master);
    write_notifier = new QSocketNotifier(master_fd, QSocketNotifier::Write, this);
    // Enabled only while pending holds bytes, since a writable pty would otherwise fire it on
    // every pass of the event loop.
    write_notifier->setEnabled(false);
    connect(write_notifier, &QSocketNotifier::activated, this, &SimulatedTester::flush_pending);
    // Each tick advances the pack by the period in seconds: 250 ms gives 0.25 s.
    connect(&stream_timer, &QTimer::timeout, this, [this] { step_and_send(stream_period_ms / 1000.0); });
}

SimulatedTester::~SimulatedTester()
{
    // The thread reads master_fd, so it is stopped and joined before that descriptor is closed
    // below.
    if (reader_thread.joinable()) {
        reader_stop = true;
        reader_thread.join();
    }
    delete notifier;
    delete write_notifier;
    if (master_fd >= 0)
        ::close(master_fd);
    // The slave stays open until now so the master never sees a hang-up while
    // the code under test reopens the port.
    if (slave_fd >= 0)
        ::close(slave_fd);
}

double SimulatedTester::open_circuit_voltage() const
{
    // With 2 Ah capacity and 0.5 Ah out, the fraction is 0.25, so OCV = 25 - 7 x 0.25 = 23.25 V.
    const double fraction = std::clamp(discharged_ah / capacity_ah, 0.0, 1.0);
    return full_voltage - (full_voltage - empty_voltage) * fraction;
}

double SimulatedTester::reported_current() const
{
    if (fixed_readings)
        return fixed_current;
    switch (state_letter) {
    case 'D': return discharge_current_a;
    case 'C': return -charge_current_a;
    default: return 0.0;
    }
}

double SimulatedTester::terminal_voltage() const
{
    if (fixed_readings)
        return fixed_voltage;
    // Discharging at 1 A through 0.1 ohm puts the terminal 0.1 V below OCV; a charge current is
    // negative, so the voltage rises above it.
    return open_circuit_voltage() - reported_current() * internal_resistance_ohm;
}

void SimulatedTester::advance(double dt_s)
{
    if (fixed_readings)
        return;
    // Amp-seconds over 3600: one second at 1 A is about 0.000278 Ah. Charging gives a negative
    // amount, and discharged_ah is floored at zero, while true_discharged_ah only ever grows.
    const double ah = reported_current() * dt_s / 3600.0;
    discharged_ah = std::max(0.0, discharged_ah + ah);
    if (ah > 0)
        true_discharged_ah += ah;
}

void SimulatedTester::step_and_send(double dt_s)
{
    advance(dt_s);
    send_status();
}

QByteArray SimulatedTester::status_line() const
{
    // Tab-separated: a leading 1, then voltage and current to three decimals, two zeros, the ID
    // and the state letter, ending in CR LF. A full default pack discharging gives 24.900 and
    // 1.000.
    return QStringLiteral("1\t%1\t%2\t0\t0\tID=%3\t%4\r\n")
        .arg(terminal_voltage(), 0, 'f', 3)
        .arg(reported_current(), 0, 'f', 3)
        .arg(id_text)
        .arg(QLatin1Char(state_letter))
        .toUtf8();
}

void SimulatedTester::send_status()
{
    send_raw(status_line());
}

void SimulatedTester::send_raw(const QByteArray &bytes)
{
    if (master_fd < 0)
        return;
    pending += bytes;
    flush_pending();
}

void SimulatedTester::flush_pending()
{
    // Write what the pty takes now; the rest goes out when it has room, so a
    // large burst never blocks the event loop the reader runs on.
    while (!pending.isEmpty()) {
        const ssize_t n = ::write(master_fd, pending.constData(), size_t(pending.size()));
        if (n > 0) {
            // A partial write removes only what went out; zero, or a failure other than EINTR,
            // leaves the rest queued for the write notifier.
            pending.remove(0, int(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    write_notifier->setEnabled(!pending.isEmpty());
}

void SimulatedTester::unplug()
{
    // The helper thread is joined first so it never reads a descriptor that is about to close.
    finish_reading();
    stream_timer.stop();
    delete notifier;
    notifier = nullptr;
    delete write_notifier;
    write_notifier = nullptr;
    pending.clear();
    if (master_fd >= 0)
        ::close(master_fd);
    if (slave_fd >= 0)
        ::close(slave_fd);
    // Reset to -1 so is_open turns false, send_raw drops later bytes and the destructor closes
    // nothing twice.
    master_fd = slave_fd = -1;
    slave_link.remove();
}

bool SimulatedTester::link_as(const QString &link_path) const
{
    // Whatever is at the name is removed first, since QFile::link does not replace an existing
    // entry.
    QFile::remove(link_path);
    // Through the private name, so that the link dies with the terminal.
    return !slave_name().isEmpty() && QFile::link(slave_name(), link_path);
}

void SimulatedTester::start_streaming(int period_ms)
{
    stream_period_ms = period_ms;
    stream_timer.start(period_ms);
}

void SimulatedTester::go_silent()
{
    stream_timer.stop();
}

void SimulatedTester::read_master()
{
    char buffer[512];
    ssize_t n;
    bool any = false;
    while ((n = ::read(master_fd, buffer, sizeof buffer)) > 0) {
        any = true;
        take(buffer, int(n));
    }
    if (n < 0 && errno == EIO)
        notifier->setEnabled(false);  // nobody holds the slave side
    if (any)
        emit sig_bytes_received();
}

void SimulatedTester::take(const char *bytes, int n)
{
    received.append(bytes, n);
    if (ignore_commands)
        return;
    // Only the three command letters change the state, and the last one in the chunk wins; other
    // bytes are only recorded.
    for (int i = 0; i < n; ++i) {
        if (bytes[i] == 'O' || bytes[i] == 'C' || bytes[i] == 'D')
            state_letter = bytes[i];
    }
}

void SimulatedTester::stop_reading()
{
    if (notifier)
        notifier->setEnabled(false);
}

void SimulatedTester::read_on_thread(int delay_ms)
{
    if (master_fd < 0 || reader_thread.joinable())
        return;
    stop_reading();
    reader_stop = false;
    // thread_received belongs to this thread alone until finish_reading joins it.
    reader_thread = std::thread([this, delay_ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        char buffer[4096];
        // Everything there is, and only then a look at the stop flag.
        for (;;) {
            const ssize_t n = ::read(master_fd, buffer, sizeof buffer);
            if (n > 0) {
                thread_received.append(buffer, int(n));
                continue;
            }
            if (reader_stop)
                return;
            // Waits at most 10 ms for data, so a stop request is seen within about that time.
            pollfd readable {master_fd, POLLIN, 0};
            ::poll(&readable, 1, 10);
        }
    });
}

void SimulatedTester::finish_reading()
{
    if (!reader_thread.joinable())
        return;
    reader_stop = true;
    reader_thread.join();
    // The thread's bytes go through take only now, on this thread, so the commands among them
    // still set state_letter.
    take(thread_received.constData(), thread_received.size());
    thread_received.clear();
    if (notifier)
        notifier->setEnabled(true);
    emit sig_bytes_received();
}
