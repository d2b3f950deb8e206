#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

// Base of serial devices that speak a framed request/response protocol: each
// payload travels as sync bytes 55 55, the payload with 04, 05 and 55 escaped
// by 05, an 8-bit checksum (escaped the same way) and the terminator 04.
// Queued command payloads leave one per timer tick; each good response payload
// goes to handle_response, which derived devices override.
class TarvoSerialDevice : public QObject
{
    Q_OBJECT

public:
    // Opens the port at 9600 baud, 8N1, like the tester link; a port that
    // fails to open is not reported.
    explicit TarvoSerialDevice(const QString &port_name);
    ~TarvoSerialDevice() override;

    static QByteArray encode(const QByteArray &payload);
    // On failure payload is empty and error says why (with the byte position
    // counted over the whole frame).
    static bool decode(const QByteArray &frame, QByteArray &payload, QString &error);
    // Ends in 04 that is not escaped data: preceded by an even run of 05.
    static bool is_terminated(const QByteArray &bytes);

    void send_frame(const QByteArray &payload);
    QString port_name() const;

    // Called once for every correctly decoded response.
    virtual void handle_response(const QByteArray &payload);

    // What one read leaves in rx_frame: a frame still incomplete, a good
    // payload, or a failure whose text the user is shown. The frame leaves
    // the buffer before it is decoded, so a handler or box that re-enters the
    // event loop never sees it twice.
    enum class Reception { Incomplete, Payload, Failure };
    Reception receive_bytes(const QByteArray &bytes, QByteArray &payload, QString &error);

    // An unterminated buffer longer than this is discarded, with one warning,
    // so a device that never ends a frame cannot grow memory without bound.
    static constexpr int max_rx_frame = 4096;
    static constexpr int command_interval_ms = 100;

    QSerialPort port;
    QList<QByteArray> command_queue;
    QByteArray rx_frame;
    QTimer command_timer;

public slots:
    void slot_command_timeout();
    void slot_receive_response();
};
