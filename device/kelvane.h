#pragma once

#include "settings/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

// Link to one battery discharge tester on a serial port. The tester streams
// CR LF-terminated status lines of seven TAB-separated fields; we command it
// with single letters. Receivers of the signals read the public fields.
class Kelvane : public QObject
{
    Q_OBJECT

public:
    enum State { Off = 0, Charge = 1, Discharge = 2, Unknown = 3 };

    explicit Kelvane(const QString &port_name);
    ~Kelvane() override;

    void set_state(int state);
    void send_command(const QByteArray &bytes);
    void send_reset();
    bool is_stuck() const;
    QString status_text() const;
    QString port_name() const;
    // "Cannot open <port>: <reason>" while the port could not be opened the
    // last time it was tried; empty once it is open.
    QString open_failure_text() const;
    // Milliseconds without a line: since the last one, or since the port was
    // opened while none has come (a tester that never speaks is silent too).
    qint64 silence_ms() const;

    // Beyond this many characters without CR LF the receive buffer is dropped,
    // so a device that never ends its lines cannot grow memory without bound.
    static constexpr int max_rx_text = 4096;
    // A port that is gone (unplugged) or never opened is tried again this
    // often, the pace of the station's reset attempts.
    static constexpr int reopen_every_s = 5;
    // How long closing waits for the last command (Off) to leave the port.
    static constexpr int close_wait_ms = 200;

    QString rx_text;
    QSerialPort port;
    int commanded_state = Unknown;
    int stuck_count = 0;
    QString raw_text;
    QDateTime last_line_time;
    qint64 last_line_ms = Clock::no_time_ms;  // Clock::monotonic_ms() at last_line_time
    double voltage = 0;
    double current = 0;
    QDateTime previous_line_time;
    double last_valid_voltage = 0;
    double last_valid_current = 0;
    // Arrival times of the last valid line and of the valid line before it:
    // the interval a measurement stands for, whatever came in between.
    QDateTime last_valid_line_time;
    QDateTime previous_valid_line_time;
    // Clock::monotonic_ms() at the two valid line times.
    qint64 last_valid_line_ms = Clock::no_time_ms;
    qint64 previous_valid_line_ms = Clock::no_time_ms;
    // Clock::monotonic_ms() when the constructor opened (or tried) the port.
    const qint64 opened_ms;
    qint32 id = -1;
    int state = Off;
    // The system's reason the last attempt to open the port failed (a user not
    // allowed to use serial ports, a port another program holds); cleared
    // when the port opens.
    QString open_error;

signals:
    void sig_measurement();
    void sig_id_change();

private slots:
    void receive_data();
    void handle_port_error(QSerialPort::SerialPortError error);
    void try_reopen();

private:
    void process_line(const QString &line);
    void schedule_reopen();
    // The letter of Off, Charge or Discharge; nothing for any other state.
    void send_state_letter(int state);

    // Runs while the port is closed; an attempt is made once reopen_every_s
    // have passed on the clock since the port closed or the last attempt.
    QTimer reopen_timer;
    qint64 next_reopen_ms = 0;  // on Clock::monotonic_ms()
};
