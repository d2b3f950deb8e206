#pragma once

#include "rawpty.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <thread>

class QSocketNotifier;

// A battery tester played on the master side of a pseudo-terminal. The code
// under test opens slave_name() through the real QSerialPort path.
//
// The pack model: open-circuit voltage falls linearly from full_voltage to
// empty_voltage as amp-hours are taken out (capacity_ah), and climbs back while
// charging; terminal voltage = OCV - I x R with I positive while discharging
// (the load current the tester reports) and negative while charging.
class SimulatedTester : public QObject
{
    Q_OBJECT

public:
    explicit SimulatedTester(QObject *parent = nullptr);
    ~SimulatedTester() override;

    bool is_open() const { return master_fd >= 0; }
    // A name of the slave that only this object uses (see PtyLink).
    QString slave_name() const { return slave_link.path(); }

    // Identity as written after "ID=" in field 5 (any text, e.g. "0x1F").
    QString id_text = QStringLiteral("7");
    // State letter reported in field 6.
    char state_letter = 'O';
    // When set, commands are recorded but not obeyed (a stuck tester).
    bool ignore_commands = false;

    // Pack model.
    double capacity_ah = 2.0;
    double full_voltage = 25.0;
    double empty_voltage = 18.0;
    double internal_resistance_ohm = 0.1;
    double discharge_current_a = 1.0;
    double charge_current_a = 1.0;
    double discharged_ah = 0.0;       // charge taken out of a full pack
    double true_discharged_ah = 0.0;  // integral of the discharge current, never reset

    // While set, these readings replace the model's.
    bool fixed_readings = false;
    double fixed_voltage = 0;
    double fixed_current = 0;

    double open_circuit_voltage() const;
    double terminal_voltage() const;
    double reported_current() const;

    // Advance the pack by dt seconds in its present state (and send nothing).
    void advance(double dt_s);
    // Advance the pack by dt seconds in its present state, then send one line.
    void step_and_send(double dt_s);
    // One status line from the present readings, without advancing the pack.
    void send_status();
    QByteArray status_line() const;
    // Raw writes: a split line, garbage, anything.
    void send_raw(const QByteArray &bytes);

    // The tester unplugged: both sides of the pseudo-terminal are closed, so
    // the code under test holds a port whose device is gone.
    void unplug();
    // Makes link_path a symbolic link to slave_name(), replacing whatever was
    // there: a port name that a test can move to another simulator.
    bool link_as(const QString &link_path) const;

    // Stream a status line every period_ms (advancing the pack by that time).
    void start_streaming(int period_ms);
    void go_silent();

    // A tester that takes nothing in: what the code under test writes piles
    // up in the pseudo-terminal until the kernel takes no more.
    void stop_reading();
    // Reads on a thread of its own from delay_ms on, for a case in which the
    // code under test blocks this thread; finish_reading() joins it and takes
    // in what it read as if read here, and reading goes on as before.
    void read_on_thread(int delay_ms);
    void finish_reading();

    QByteArray received;  // every byte the tester got
    int command_count(char letter) const { return received.count(letter); }

signals:
    void sig_bytes_received();

private slots:
    void read_master();
    void flush_pending();

private:
    // Records the bytes and obeys the command letters among them.
    void take(const char *bytes, int n);

    int master_fd = -1;
    int slave_fd = -1;
    QString slave_path;
    PtyLink slave_link;
    QSocketNotifier *notifier = nullptr;
    QSocketNotifier *write_notifier = nullptr;
    QByteArray pending;  // bytes the pty would not take yet
    QTimer stream_timer;
    int stream_period_ms = 0;
    std::thread reader_thread;
    std::atomic<bool> reader_stop {false};
    QByteArray thread_received;  // touched by the thread until it is joined
};
