/*
 * Carries payloads over the serial link in frames. Outgoing payloads wait in command_queue; each
 * timer tick encodes one and writes it. Incoming bytes collect in rx_frame until the buffer ends
 * in an unescaped terminator. The whole buffer is then taken out and decoded: sync bytes are
 * stripped, escapes removed and the checksum checked. A good payload goes to handle_response, and
 * a failure's text is shown to the user.
 */
#include "device/tarvoserialdevice.h"

#include "device/serialport.h"
#include "settings/gui.h"

namespace {

// The three bytes that frame a message, so inside it they only travel escaped.
const char sync_byte = 0x55;
const char escape_byte = 0x05;
const char terminator_byte = 0x04;

bool needs_escape(char byte)
{
    return byte == sync_byte || byte == escape_byte || byte == terminator_byte;
}

QString hex_byte(quint8 byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

void append_escaped(QByteArray &frame, char byte)
{
    if (needs_escape(byte))
        frame += escape_byte;
    frame += byte;
}

} // namespace

TarvoSerialDevice::TarvoSerialDevice(const QString &name)
{
    connect(&port, &QSerialPort::readyRead, this, &TarvoSerialDevice::slot_receive_response);
    connect(&command_timer, &QTimer::timeout, this, &TarvoSerialDevice::slot_command_timeout);
    // A port that fails to open gives no responses.
    open_serial_port(port, name);
    // The timer runs even if the port did not open; commands taken from the queue then are dropped
    // by send_frame.
    command_timer.start(command_interval_ms);
}

TarvoSerialDevice::~TarvoSerialDevice()
{
    port.close();
}

QByteArray TarvoSerialDevice::encode(const QByteArray &payload)
{
    QByteArray frame;
    // An empty payload gives an empty frame, which send_frame does not send.
    if (payload.isEmpty())
        return frame;
    // Worst case: two sync bytes, every payload byte and the checksum escaped, plus the
    // terminator.
    frame.reserve(2 * payload.size() + 5);
    frame += sync_byte;
    frame += sync_byte;
    quint8 sum = 0;
    for (const char byte : payload) {
        append_escaped(frame, byte);
        sum += quint8(byte);
    }
    // The checksum is the negated sum, modulo 256. Payload 01 04 sums to 05 and gives checksum FB,
    // so the frame is 55 55 01 05 04 FB 04.
    append_escaped(frame, char(quint8(-sum)));
    frame += terminator_byte;
    return frame;
}

bool TarvoSerialDevice::decode(const QByteArray &frame, QByteArray &payload, QString &error)
{
    payload.clear();
    error.clear();
    // Only the first byte is checked here; the loop skips any further leading sync bytes.
    if (frame.isEmpty() || frame.at(0) != sync_byte) {
        error = QStringLiteral("TarvoSerialDevice::decode(): response is not prefixed with sync bytes.");
        return false;
    }
    // Checked first, so the loop can stop before the last two bytes.
    if (!is_terminated(frame)) {
        error = QStringLiteral("TarvoSerialDevice::decode(): response is not properly terminated.");
        return false;
    }

    enum { Sync, Data, Escaped } state = Sync;
    quint8 sum = 0;
    QByteArray bytes;
    const int n = frame.size();
    bytes.reserve(n);
    // The last two bytes are the checksum and the terminator.
    for (int i = 0; i + 2 < n; ++i) {
        const char byte = frame.at(i);
        if (state == Escaped) {
            // A validly escaped byte falls through and is kept as data.
            if (!needs_escape(byte)) {
                error = QStringLiteral("TarvoSerialDevice::decode(): response byte at position %1 (%2) was needlessly escaped.")
                            .arg(i)
                            .arg(hex_byte(quint8(byte)));
                return false;
            }
        } else if (byte == sync_byte) {
            // Any number of leading 55 bytes is skipped, but an unescaped 55 after data is an
            // error.
            if (state == Sync)
                continue;
            error = QStringLiteral("TarvoSerialDevice::decode(): response contains unexpected sync symbol at position %1.").arg(i);
            return false;
        } else if (byte == terminator_byte) {
            error = QStringLiteral("TarvoSerialDevice::decode(): response contains premature terminator symbol at position %1.").arg(i);
            return false;
        } else if (byte == escape_byte) {
            state = Escaped;
            continue;
        }
        bytes += byte;
        sum += quint8(byte);
        state = Data;
    }
    // No data byte was kept.
    if (state == Sync) {
        error = QStringLiteral("TarvoSerialDevice::decode(): response contained only SYNC symbols");
        return false;
    }
    const char checksum = frame.at(n - 2);
    // An escaped checksum leaves its escape byte as the last one the loop saw.
    if (state == Escaped && !needs_escape(checksum)) {
        error = QStringLiteral("response contained a needlessly-escaped checksum");
        return false;
    }
    // In the example above, 05 + FB = 100, which wraps to 00.
    if (quint8(sum + quint8(checksum)) != 0) {
        error = QStringLiteral("response checksum mismatch (expected %1, got %2)")
                    .arg(hex_byte(quint8(-sum)), hex_byte(quint8(checksum)));
        return false;
    }
    payload = bytes;
    return true;
}

bool TarvoSerialDevice::is_terminated(const QByteArray &bytes)
{
    // 05 04 has one escape, so the 04 is escaped data and the frame is not terminated; 05 05 04 is
    // an escaped 05 followed by the terminator.
    int i = bytes.size() - 1;
    if (i < 0 || bytes.at(i) != terminator_byte)
        return false;
    int escapes = 0;
    while (--i >= 0 && bytes.at(i) == escape_byte)
        ++escapes;
    return escapes % 2 == 0;
}

void TarvoSerialDevice::send_frame(const QByteArray &payload)
{
    const QByteArray frame = encode(payload);
    // Write errors and a closed port are not reported.
    if (frame.isEmpty() || !port.isOpen())
        return;  // write errors are not reported
    port.write(frame);
}

QString TarvoSerialDevice::port_name() const
{
    return port.portName();
}

void TarvoSerialDevice::handle_response(const QByteArray &)
{
}

TarvoSerialDevice::Reception TarvoSerialDevice::receive_bytes(const QByteArray &bytes,
                                                              QByteArray &payload, QString &error)
{
    payload.clear();
    error.clear();
    // A frame may arrive over several reads.
    rx_frame += bytes;
    if (!is_terminated(rx_frame)) {
        // For example, 4097 bytes without a terminator are discarded.
        if (rx_frame.size() <= max_rx_frame)
            return Reception::Incomplete;
        error = QStringLiteral("TarvoSerialDevice::slot_receive_response(): %1 bytes without a terminator were discarded.")
                    .arg(rx_frame.size());
        rx_frame.clear();
        return Reception::Failure;
    }
    QByteArray frame;
    // The swap empties rx_frame before the frame is decoded.
    frame.swap(rx_frame);
    return decode(frame, payload, error) ? Reception::Payload : Reception::Failure;
}

void TarvoSerialDevice::slot_command_timeout()
{
    // One payload per tick, in queue order.
    if (!command_queue.isEmpty())
        send_frame(command_queue.takeFirst());
}

void TarvoSerialDevice::slot_receive_response()
{
    // readyRead is not emitted again while its slot runs, so bytes that came
    // in while a box or a handler ran the event loop are taken here.
    do {
        QByteArray payload;
        QString error;
        switch (receive_bytes(port.readAll(), payload, error)) {
        case Reception::Payload:
            handle_response(payload);
            break;
        case Reception::Failure:
            // The failed bytes are already out of rx_frame, so the next read starts a new frame.
            Gui::show_error(error);
            break;
        case Reception::Incomplete:
            break;
        }
    } while (port.bytesAvailable() > 0);
}
