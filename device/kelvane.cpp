#include "device/kelvane.h"

#include "device/serialport.h"
#include "settings/clock.h"
#include "settings/durationtext.h"
#include "settings/gui.h"
#include "settings/numberparsing.h"

#include <QStringList>
#include <cstdio>
#include <limits>

namespace {

const QByteArray reset_sequence("\x55\x55\x55\x55\x55\x55\x00\x00\x00\x04", 10);

QString printable_copy(const QString &line)
{
    QString out;
    for (const QChar c : line.trimmed()) {
        const ushort code = c.unicode();
        if (code == '\t' || (code >= 0x20 && code <= 0x7F))
            out += c;
        else
            out += QStringLiteral("[0x%1]").arg(QString::number(code, 16).toUpper());
    }
    return out;
}

// Fields 1 and 2: a reading that is not a finite number reads as 0 and
// rejects the line.
bool read_reading(const QString &field, double &value)
{
    value = 0;
    return parse_double(field, value);
}

} // namespace

Kelvane::Kelvane(const QString &name) : opened_ms(Clock::monotonic_ms())
{
    connect(&port, &QSerialPort::readyRead, this, &Kelvane::receive_data);
    connect(&port, &QSerialPort::errorOccurred, this, &Kelvane::handle_port_error);
    reopen_timer.setInterval(1000);
    connect(&reopen_timer, &QTimer::timeout, this, &Kelvane::try_reopen);
    // A port that fails to open shows as silence on the panel while the link
    // keeps trying it; open_error tells why.
    if (!open_serial_port(port, name))
        open_error = port.errorString();
}

Kelvane::~Kelvane()
{
    // The last command (a station commands Off before it lets go of its
    // tester) must not be lost to a close before it went out: a pack would be
    // left charging or discharging. Meanwhile the port's signals would reach
    // a half-destroyed owner.
    disconnect(&port, nullptr, this, nullptr);
    const qint64 until_ms = Clock::monotonic_ms() + close_wait_ms;
    for (qint64 left_ms = close_wait_ms; port.isOpen() && port.bytesToWrite() > 0 && left_ms > 0;
         left_ms = until_ms - Clock::monotonic_ms()) {
        if (!port.waitForBytesWritten(int(left_ms)))
            break;
    }
    port.close();
}

void Kelvane::receive_data()
{
    QByteArray bytes = port.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    rx_text += QString::fromUtf8(bytes);

    int end;
    while ((end = rx_text.indexOf(QLatin1String("\r\n"))) >= 0) {
        // Take the line out before handling it: a handler that re-enters the
        // event loop must not see it twice.
        const QString line = rx_text.left(end);
        rx_text.remove(0, end + 2);
        process_line(line);
    }
    if (rx_text.size() > max_rx_text)
        rx_text.clear();
}

void Kelvane::process_line(const QString &line)
{
    raw_text = printable_copy(line);
    previous_line_time = last_line_time;
    last_line_time = Clock::now();
    last_line_ms = Clock::monotonic_ms();

    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() != 7)
        return;

    if (!read_reading(fields.at(1), voltage) || !read_reading(fields.at(2), current))
        return;

    bool ok = false;
    QString id_text = fields.at(5);
    id_text.remove(QStringLiteral("ID="));
    // The identity is read as 64 bits first so that an out-of-range value can
    // still leave its low 32 bits in id before it is refused.
    const int base = detect_number_base(id_text);
    if (base != 10)
        id_text.remove(0, 2);
    const qint64 value = id_text.toLongLong(&ok, base);
    if (!ok)
        return;
    const qint32 previous_id = id;
    id = static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(value) & 0xFFFFFFFFu));
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return;

    const QString &letter = fields.at(6);
    if (letter.size() != 1)
        return;

    if (id != previous_id)
        emit sig_id_change();
    last_valid_voltage = voltage;
    last_valid_current = current;
    previous_valid_line_time = last_valid_line_time;
    last_valid_line_time = last_line_time;
    previous_valid_line_ms = last_valid_line_ms;
    last_valid_line_ms = last_line_ms;
    switch (letter.at(0).unicode()) {
    case 'O': state = Off; break;
    case 'C': state = Charge; break;
    case 'D': state = Discharge; break;
    default: state = Unknown; break;
    }
    emit sig_measurement();

    // The receivers may have commanded a new state; check against that one.
    if (commanded_state == Unknown)
        return;
    if (commanded_state == state) {
        stuck_count = 0;
        return;
    }
    ++stuck_count;
    if (stuck_count % 2 == 0) {
        std::printf("Kelvane %d has been stuck for %d reads, re-sending last command.\n", id, stuck_count);
        std::fflush(stdout);
        set_state(commanded_state);
    }
}

// Every port error comes here. A port whose device went away (a tester
// unplugged, a pseudo-terminal closed) reports a failed read on every turn of
// the event loop, and fails every write; it is closed, and the link tries to
// open the same name again.
void Kelvane::handle_port_error(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    const bool device_lost = error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
    if (device_lost && port.isOpen()) {
        // Not from inside the port's own notification: close once it returns.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (port.isOpen())
                    port.close();
                schedule_reopen();
            },
            Qt::QueuedConnection);
        return;
    }
    if (!port.isOpen())
        schedule_reopen();
}

void Kelvane::schedule_reopen()
{
    if (reopen_timer.isActive())
        return;
    next_reopen_ms = Clock::monotonic_ms() + reopen_every_s * 1000;
    reopen_timer.start();
}

void Kelvane::try_reopen()
{
    if (port.isOpen()) {
        reopen_timer.stop();
        return;
    }
    const qint64 now_ms = Clock::monotonic_ms();
    if (now_ms < next_reopen_ms)
        return;
    next_reopen_ms = now_ms + reopen_every_s * 1000;
    // A line cut off by the loss is no line.
    rx_text.clear();
    port.clearError();
    if (!port.open(QIODevice::ReadWrite)) {
        open_error = port.errorString();
        return;
    }
    open_error.clear();
    reopen_timer.stop();
    // A tester that comes back (restarted, plugged in again) hears at once
    // what it is to do.
    send_state_letter(commanded_state);
}

void Kelvane::set_state(int s)
{
    if (s == state && s == commanded_state)
        return;
    commanded_state = s;
    send_state_letter(s);
}

void Kelvane::send_state_letter(int s)
{
    switch (s) {
    case Off: send_command("O"); break;
    case Charge: send_command("C"); break;
    case Discharge: send_command("D"); break;
    default: break;
    }
}

void Kelvane::send_command(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        Gui::show_error(QStringLiteral("Attempting to send zero-length command."));
        return;
    }
    if (!port.isOpen())
        return;  // write errors are not reported; the silence shows instead
    port.write(bytes);
    port.flush();
}

void Kelvane::send_reset()
{
    send_command(reset_sequence);
}

bool Kelvane::is_stuck() const
{
    return stuck_count > 4;
}

QString Kelvane::status_text() const
{
    const qint64 age_s = last_line_ms != Clock::no_time_ms ? (Clock::monotonic_ms() - last_line_ms) / 1000 : 0;
    return QStringLiteral("%1 ago: %2").arg(format_duration(age_s), raw_text);
}

qint64 Kelvane::silence_ms() const
{
    return Clock::monotonic_ms() - (last_line_ms != Clock::no_time_ms ? last_line_ms : opened_ms);
}

QString Kelvane::port_name() const
{
    return port.portName();
}

QString Kelvane::open_failure_text() const
{
    if (open_error.isEmpty())
        return QString();
    return QStringLiteral("Cannot open %1: %2").arg(port_name(), open_error);
}
