/*
 * Exercises the Kelvane tester link against a simulated tester on a pseudo-terminal. The shared
 * Clock is fixed so that line times and ages can be compared exactly. init builds a fresh
 * simulator and link for every test function, and cleanup destroys the link before the simulator
 * and then restores the clock. send_line steps the clock one second, writes a CRLF-terminated line
 * and waits until last_line_time moves, so the checks after it see the handling of exactly that
 * line. The cases cover field parsing, rejection rules, the stuck counter and resending, port
 * reopening, buffer bounds and closing.
 */
#include "device/kelvane.h"
#include "settings/clock.h"

#include "support/modalanswerer.h"
#include "support/simulatedtester.h"
#include "support/stdoutcapture.h"
#include "support/waitbound.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

// Every case talks to a simulated tester through a real serial port on a pty.
class TestKelvane : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimulatedTester> sim;
    std::unique_ptr<Kelvane> link;

    // Sends a line and waits until the link has handled it (its printable copy
    // changes on every line, valid or not).
    void send_line(const QByteArray &line)
    {
        const QDateTime before = link->last_line_time;
        // The one-second step makes last_line_time differ even when the same line is sent twice.
        // It also spaces successive lines exactly one second apart, which
        // valid_line_times_skip_rejected_lines relies on.
        Clock::advance_ms(1000);
        sim->send_raw(line + "\r\n");
        // Waits on the time rather than on a signal, because rejected lines emit nothing.
        QTRY_VERIFY_WITH_TIMEOUT(link->last_line_time != before, wait_bound_ms);
    }

private slots:
    void init()
    {
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
        sim = std::make_unique<SimulatedTester>();
        QVERIFY(sim->is_open());
        link = std::make_unique<Kelvane>(sim->slave_name());
        QVERIFY(link->port.isOpen());
    }

    void cleanup()
    {
        // The link goes first, while the simulator's end of the pty still exists.
        link.reset();
        sim.reset();
        Clock::reset();
    }

    void initial_fields()
    {
        // Before any line there is no identity, the reported state is Off, nothing is commanded,
        // and status_text shows a zero age with an empty copy.
        QCOMPARE(link->id, -1);
        QCOMPARE(link->state, int(Kelvane::Off));
        QCOMPARE(link->commanded_state, int(Kelvane::Unknown));
        QCOMPARE(link->stuck_count, 0);
        QVERIFY(!link->last_line_time.isValid());
        QCOMPARE(link->port.baudRate(), 9600);
        QCOMPARE(link->status_text(), QStringLiteral("00s ago: "));
    }

    void valid_line_emits_id_change_then_measurement()
    {
        QStringList order;
        // The lambdas record the order of emission: the identity change must come before the
        // measurement of the same line.
        connect(link.get(), &Kelvane::sig_id_change, this, [&] { order << "id"; });
        connect(link.get(), &Kelvane::sig_measurement, this, [&] {
            order << "measurement";
            // By the time sig_measurement fires, the last-valid copies already hold this line's
            // values.
            QCOMPARE(link->last_valid_voltage, link->voltage);
            QCOMPARE(link->last_valid_current, link->current);
        });
        // Voltage is the second field, current the third, identity the sixth and the state letter
        // the seventh; the other fields are not checked.
        send_line("1\t12.50\t-2.00\tx\ty\tID=7\tD");
        QCOMPARE(order, QStringList({"id", "measurement"}));
        QCOMPARE(link->voltage, 12.5);
        QCOMPARE(link->current, -2.0);
        QCOMPARE(link->id, 7);
        QCOMPARE(link->state, int(Kelvane::Discharge));
        QCOMPARE(link->raw_text, QStringLiteral("1\t12.50\t-2.00\tx\ty\tID=7\tD"));

        // Same identity again: no second identity change.
        send_line("1\t12.40\t-2.00\tx\ty\tID=7\tD");
        QCOMPARE(order, QStringList({"id", "measurement", "measurement"}));
    }

    void line_split_between_cr_and_lf()
    {
        QSignalSpy measurements(link.get(), &Kelvane::sig_measurement);
        // A line ending in CR alone stays unparsed in rx_text; only the LF completes it.
        sim->send_raw("1\t12.5\t1\t0\t0\tID=3\tO\r");
        QTest::qWait(50);
        QCOMPARE(measurements.count(), 0);
        QCOMPARE(link->rx_text, QStringLiteral("1\t12.5\t1\t0\t0\tID=3\tO\r"));
        sim->send_raw("\n");
        QTRY_COMPARE_WITH_TIMEOUT(measurements.count(), 1, wait_bound_ms);
        QVERIFY(link->rx_text.isEmpty());
        QCOMPARE(link->id, 3);
    }

    void identity_forms_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("id");
        // The "ID=" prefix is optional and case-sensitive. 0x/0X, 0b and 0o select base 16, 2 and
        // 8, while a plain leading zero stays decimal, so 017 gives 17.
        QTest::newRow("hex") << QByteArray("ID=0x1F") << true << 31;
        QTest::newRow("HEX upper") << QByteArray("ID=0X1f") << true << 31;
        QTest::newRow("binary") << QByteArray("ID=0b101") << true << 5;
        QTest::newRow("octal") << QByteArray("ID=0o17") << true << 15;
        QTest::newRow("bare number") << QByteArray("12") << true << 12;
        QTest::newRow("leading zero is decimal") << QByteArray("ID=017") << true << 17;
        QTest::newRow("negative") << QByteArray("ID=-4") << true << -4;
        QTest::newRow("largest") << QByteArray("ID=2147483647") << true << 2147483647;
        QTest::newRow("only ID=") << QByteArray("ID=") << false << -1;
        QTest::newRow("letters") << QByteArray("ID=abc") << false << -1;
        // 5000000000 does not fit an int, so the line is rejected with no signals. Yet id still
        // takes the low 32 bits: 5000000000 - 4294967296 = 705032704.
        QTest::newRow("too large keeps low bits") << QByteArray("ID=5000000000") << false << 705032704;
        QTest::newRow("lower-case id= stays") << QByteArray("id=5") << false << -1;
    }

    void identity_forms()
    {
        QFETCH(QByteArray, field);
        QFETCH(bool, valid);
        QFETCH(int, id);
        QSignalSpy measurements(link.get(), &Kelvane::sig_measurement);
        QSignalSpy id_changes(link.get(), &Kelvane::sig_id_change);
        send_line("1\t12.5\t1.0\t0\t0\t" + field + "\tO");
        QCOMPARE(measurements.count(), valid ? 1 : 0);
        QCOMPARE(id_changes.count(), valid ? 1 : 0);
        QCOMPARE(link->id, id);
    }

    void rejected_lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        // Exactly seven fields are needed, so a trailing tab that makes an empty eighth is
        // rejected. The state must be a single character with nothing around it, and numbers need
        // a dot and a finite value.
        QTest::newRow("six fields") << QByteArray("1\t12.5\t1.0\t0\tID=7\tO");
        QTest::newRow("eight fields") << QByteArray("1\t12.5\t1.0\t0\t0\tID=7\tO\t");
        QTest::newRow("empty line") << QByteArray("");
        QTest::newRow("empty state") << QByteArray("1\t12.5\t1.0\t0\t0\tID=7\t");
        QTest::newRow("two letters") << QByteArray("1\t12.5\t1.0\t0\t0\tID=7\tOD");
        QTest::newRow("trailing blank") << QByteArray("1\t12.5\t1.0\t0\t0\tID=7\tO ");
        QTest::newRow("bad voltage") << QByteArray("1\tx\t1.0\t0\t0\tID=7\tO");
        QTest::newRow("bad current") << QByteArray("1\t12.5\t\t0\t0\tID=7\tO");
        QTest::newRow("comma decimal") << QByteArray("1\t12,5\t1.0\t0\t0\tID=7\tO");
        QTest::newRow("nan voltage") << QByteArray("1\tnan\t1.0\t0\t0\tID=7\tO");
        QTest::newRow("inf voltage") << QByteArray("1\tinf\t1.0\t0\t0\tID=7\tO");
        QTest::newRow("nan current") << QByteArray("1\t12.5\tNaN\t0\t0\tID=7\tO");
        QTest::newRow("-infinity current") << QByteArray("1\t12.5\t-infinity\t0\t0\tID=7\tO");
        QTest::newRow("current beyond the range") << QByteArray("1\t12.5\t1e999\t0\t0\tID=7\tO");
    }

    void rejected_lines()
    {
        QFETCH(QByteArray, line);
        QSignalSpy measurements(link.get(), &Kelvane::sig_measurement);
        QSignalSpy id_changes(link.get(), &Kelvane::sig_id_change);
        // Preset so the row can show that a rejected line leaves the state and the stuck count
        // alone.
        link->state = Kelvane::Charge;
        link->stuck_count = 3;
        const QDateTime before = link->last_line_time;
        send_line(line);
        QCOMPARE(measurements.count(), 0);
        QCOMPARE(id_changes.count(), 0);
        QCOMPARE(link->state, int(Kelvane::Charge));
        QCOMPARE(link->stuck_count, 3);
        // Every line, rejected or not, shifts last_line_time into previous_line_time and stamps
        // the new time and printable copy; the valid-line times stay unset here.
        QCOMPARE(link->previous_line_time, before);
        QCOMPARE(link->last_line_time, Clock::now());
        QCOMPARE(link->raw_text, QString::fromUtf8(line).trimmed());
        // What the station reads: no reading that is not a number.
        QVERIFY(std::isfinite(link->voltage));
        QVERIFY(std::isfinite(link->current));
        QVERIFY(!link->last_valid_line_time.isValid());
    }

    void valid_line_times_skip_rejected_lines()
    {
        send_line("1\t12.5\t1.0\t0\t0\tID=7\tO");
        const QDateTime first = Clock::now();
        send_line("garbage");
        send_line("1\t12.5\t1.0\t0\t0\tID=7\tO");
        // The first valid line is at T, the garbage at T+1 s and the second valid line at T+2 s,
        // so the valid-line times skip the garbage.
        QCOMPARE(link->previous_valid_line_time, first);
        QCOMPARE(link->last_valid_line_time, Clock::now());
        // The times of every line stay as they were.
        QCOMPARE(link->previous_line_time, first.addSecs(1));
        QCOMPARE(link->last_line_time, Clock::now());
    }

    void rejected_line_keeps_fields_stored_before_rejection()
    {
        send_line("1\t12.5\t1.0\t0\t0\tID=7\tO");
        send_line("1\t11.0\tbad\t0\t0\tID=7\tO");
        QCOMPARE(link->voltage, 11.0);            // stored before the current failed
        QCOMPARE(link->last_valid_voltage, 12.5); // copies belong to valid lines only
        QCOMPARE(link->current, 0.0);             // a failed number reads as 0
    }

    void state_letters_data()
    {
        QTest::addColumn<QByteArray>("letter");
        QTest::addColumn<int>("state");
        QTest::newRow("O") << QByteArray("O") << int(Kelvane::Off);
        QTest::newRow("C") << QByteArray("C") << int(Kelvane::Charge);
        QTest::newRow("D") << QByteArray("D") << int(Kelvane::Discharge);
        // Letters are case-sensitive; any other single letter gives Unknown, but the line still
        // counts as a measurement.
        QTest::newRow("lower-case o") << QByteArray("o") << int(Kelvane::Unknown);
        QTest::newRow("X") << QByteArray("X") << int(Kelvane::Unknown);
    }

    void state_letters()
    {
        QFETCH(QByteArray, letter);
        QFETCH(int, state);
        QSignalSpy measurements(link.get(), &Kelvane::sig_measurement);
        send_line("1\t12.5\t1.0\t0\t0\tID=7\t" + letter);
        QCOMPARE(measurements.count(), 1);
        QCOMPARE(link->state, state);
    }

    void printable_copy_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("raw");
        // Control and non-ASCII characters appear as [0x..] in upper-case hex without padding. ESC
        // becomes [0x1B], the UTF-8 pair C3 A9 decodes to é and shows as [0xE9], and an inner CR
        // becomes [0xD]. DEL is kept as is, and outer blanks are trimmed.
        QTest::newRow("escape") << QByteArray("a\x1b" "b") << QStringLiteral("a[0x1B]b");
        QTest::newRow("e acute") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf[0xE9]");
        QTest::newRow("trimmed") << QByteArray("  x\ty  ") << QStringLiteral("x\ty");
        QTest::newRow("delete kept") << QByteArray("a\x7f") << QStringLiteral("a\x7f");
        QTest::newRow("inner CR") << QByteArray("a\rb") << QStringLiteral("a[0xD]b");
    }

    void printable_copy()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, raw);
        send_line(line);
        QCOMPARE(link->raw_text, raw);
    }

    void stuck_counter_resends_every_second_line()
    {
        // The simulator ignores letters, so it keeps reporting O while C is commanded.
        sim->ignore_commands = true;
        link->set_state(Kelvane::Charge);
        QTRY_COMPARE_WITH_TIMEOUT(sim->received, QByteArray("C"), wait_bound_ms);

        StdoutCapture capture;
        const QByteArray off_line("1\t12.5\t0\t0\t0\tID=9\tO");
        // Each O line adds one to stuck_count. The command is re-sent at counts 2 and 4, so the C
        // letters received go 1, 2, 2, 3, 3, and is_stuck holds only once the count passes 4.
        const QList<int> expected_counts{1, 2, 3, 4, 5};
        const QList<int> expected_letters{1, 2, 2, 3, 3};
        for (int i = 0; i < expected_counts.size(); ++i) {
            send_line(off_line);
            QCOMPARE(link->stuck_count, expected_counts[i]);
            QTRY_COMPARE_WITH_TIMEOUT(sim->command_count('C'), expected_letters[i], wait_bound_ms);
            QCOMPARE(link->is_stuck(), expected_counts[i] > 4);
        }
        QCOMPARE(capture.text(),
                 QByteArray("Kelvane 9 has been stuck for 2 reads, re-sending last command.\n"
                            "Kelvane 9 has been stuck for 4 reads, re-sending last command.\n"));

        // A line that reports the commanded state clears the count.
        send_line("1\t12.5\t0\t0\t0\tID=9\tC");
        QCOMPARE(link->stuck_count, 0);
        QVERIFY(!link->is_stuck());
    }

    void no_stuck_logic_before_first_command()
    {
        // Nothing has been commanded yet, so a reported D is compared with nothing and no letter
        // is sent.
        send_line("1\t12.5\t0\t0\t0\tID=9\tD");
        send_line("1\t12.5\t0\t0\t0\tID=9\tD");
        QCOMPARE(link->stuck_count, 0);
        QVERIFY(sim->received.isEmpty());
    }

    void stuck_check_uses_state_commanded_by_receivers()
    {
        // A receiver that commands the reported state on this very line leaves
        // nothing to be stuck about.
        connect(link.get(), &Kelvane::sig_measurement, this, [&] { link->set_state(Kelvane::Discharge); });
        // The receiver runs while this line is being handled, before the stuck check, so the check
        // compares D with D.
        send_line("1\t12.5\t1\t0\t0\tID=9\tD");
        QCOMPARE(link->commanded_state, int(Kelvane::Discharge));
        QCOMPARE(link->stuck_count, 0);
    }

    void set_state_repeats_until_reported()
    {
        sim->ignore_commands = true;
        link->set_state(Kelvane::Off);  // initial reported Off, but nothing commanded yet
        link->set_state(Kelvane::Charge);
        // Sent again because the tester has not yet reported C.
        link->set_state(Kelvane::Charge);
        QTRY_COMPARE_WITH_TIMEOUT(sim->received, QByteArray("OCC"), wait_bound_ms);

        send_line("1\t12.5\t0\t0\t0\tID=9\tC");
        // C is now reported, so commanding C again sends nothing.
        link->set_state(Kelvane::Charge);
        link->set_state(7);  // no letter for an unknown state
        QCOMPARE(link->commanded_state, 7);
        link->set_state(Kelvane::Off);
        QTRY_COMPARE_WITH_TIMEOUT(sim->received, QByteArray("OCCO"), wait_bound_ms);
    }

    void reset_sequence()
    {
        link->send_reset();
        QTRY_COMPARE_WITH_TIMEOUT(sim->received,
                                  QByteArray("\x55\x55\x55\x55\x55\x55\x00\x00\x00\x04", 10), wait_bound_ms);
    }

    void empty_command_shows_error_and_sends_nothing()
    {
        ModalAnswerer answerer;
        // An empty command raises an error dialog, answered by ModalAnswerer, and writes nothing;
        // the next command still arrives on its own.
        link->send_command(QByteArray());
        QCOMPARE(answerer.titles, QStringList{"Error"});
        QCOMPARE(answerer.texts, QStringList{"Attempting to send zero-length command."});
        link->send_command("D");
        QTRY_COMPARE_WITH_TIMEOUT(sim->received, QByteArray("D"), wait_bound_ms);
    }

    void status_text_age_data()
    {
        QTest::addColumn<int>("age_s");
        QTest::addColumn<int>("wall_step_s"); // the wall clock alone moves by this meanwhile
        QTest::addColumn<QString>("text");
        // Under a minute shows two-digit seconds. Minutes and hours add two-digit fields, and days
        // are an unpadded count: 2*86400+187 seconds is 2 d 00 h 03 m 07 s.
        QTest::newRow("seconds") << 7 << 0 << QStringLiteral("07s ago: x");
        QTest::newRow("minutes") << 187 << 0 << QStringLiteral("03m 07s ago: x");
        QTest::newRow("hours") << 3600 << 0 << QStringLiteral("01h 00m 00s ago: x");
        QTest::newRow("days") << 2 * 86400 + 187 << 0 << QStringLiteral("2d 00h 03m 07s ago: x");
        // Moving only the wall clock, forward or back, leaves the age unchanged.
        QTest::newRow("seconds, wall clock an hour on") << 7 << 3600 << QStringLiteral("07s ago: x");
        QTest::newRow("minutes, wall clock an hour back") << 187 << -3600 << QStringLiteral("03m 07s ago: x");
    }

    void status_text_age()
    {
        QFETCH(int, age_s);
        QFETCH(int, wall_step_s);
        QFETCH(QString, text);
        send_line("x");
        Clock::advance_ms(qint64(age_s) * 1000);
        Clock::step_wall_ms(wall_step_s * qint64(1000));
        QCOMPARE(link->status_text(), text);
    }

    void garbage_never_grows_the_buffer()
    {
        QSignalSpy measurements(link.get(), &Kelvane::sig_measurement);
        // 64 KiB with no line end must not push rx_text past max_rx_text.
        const QByteArray junk(64 * 1024, 'A');
        sim->send_raw(junk);
        QTest::qWait(100);
        QVERIFY(link->rx_text.size() <= Kelvane::max_rx_text);
        // Lines of binary bytes, only tabs, or nothing at all are rejected, and they do not stop
        // the valid line that follows.
        sim->send_raw(QByteArray("\xff\xfe\x01\x02\t\t\r\n\r\n\t\r\n", 12));
        sim->send_raw(QByteArray(9000, '\t') + "\r\n");
        send_line("1\t12.5\t1.0\t0\t0\tID=7\tO");
        QTRY_COMPARE_WITH_TIMEOUT(measurements.count(), 1, wait_bound_ms);
        QCOMPARE(link->voltage, 12.5);
        QVERIFY(link->rx_text.size() <= Kelvane::max_rx_text);
    }

    void port_that_cannot_open()
    {
        Kelvane missing(QStringLiteral("/dev/no-such-tester"));
        QVERIFY(!missing.port.isOpen());
        QSignalSpy measurements(&missing, &Kelvane::sig_measurement);
        missing.set_state(Kelvane::Charge);  // write errors are ignored
        QTest::qWait(50);
        QCOMPARE(measurements.count(), 0);
        // With no line ever received, the status text is the same as at start.
        QCOMPARE(missing.status_text(), QStringLiteral("00s ago: "));
    }

    // A port that cannot be opened at first (the add-station dialog on a
    // tester not yet plugged in) is tried again at the link's pace, not in a
    // loop, and works once the device is there.
    void port_that_appears_later_is_opened()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("ttyLater"));
        Kelvane later(name);
        QVERIFY(!later.port.isOpen());
        later.set_state(Kelvane::Charge);
        SimulatedTester other;
        QVERIFY(other.link_as(name));
        // One second short of reopen_every_s, plus 1.3 s of real time for the event loop, the port
        // is still closed. The next second makes the link try again and succeed.
        Clock::advance_ms((Kelvane::reopen_every_s - 1) * 1000);
        QTest::qWait(1300);
        QVERIFY(!later.port.isOpen());
        Clock::advance_ms(1000);
        QTRY_VERIFY_WITH_TIMEOUT(later.port.isOpen(), wait_bound_ms);
        // The commanded state is sent again at once.
        QTRY_COMPARE_WITH_TIMEOUT(other.state_letter, 'C', wait_bound_ms);
        QSignalSpy measurements(&later, &Kelvane::sig_measurement);
        other.send_status();
        QTRY_COMPARE_WITH_TIMEOUT(measurements.count(), 1, wait_bound_ms);
        QCOMPARE(later.state, int(Kelvane::Charge));
    }

    void unplugged_port_is_closed_and_reopened()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("ttyKelvane"));
        QVERIFY(sim->link_as(name));
        // The link of init() lets go first: the port is held exclusively,
        // and only root may open it a second time.
        link.reset();
        link = std::make_unique<Kelvane>(name);
        QVERIFY(link->port.isOpen());
        link->set_state(Kelvane::Discharge);
        QTRY_COMPARE_WITH_TIMEOUT(sim->state_letter, 'D', wait_bound_ms);
        sim->unplug();
        // The link notices the device is gone and closes its port.
        QTRY_VERIFY_WITH_TIMEOUT(!link->port.isOpen(), wait_bound_ms);
        // Commands while it is gone go nowhere and pile up nowhere.
        link->send_reset();
        link->set_state(Kelvane::Off);
        link->set_state(Kelvane::Discharge);
        // Nothing is queued while the port is closed.
        QCOMPARE(link->port.bytesToWrite(), qint64(0));

        sim = std::make_unique<SimulatedTester>();
        QVERIFY(sim->link_as(name));
        // A full interval lets the link retry. On reopening it sends its last commanded state, D,
        // rather than the Off sent while unplugged.
        Clock::advance_ms(Kelvane::reopen_every_s * 1000);
        QTRY_VERIFY_WITH_TIMEOUT(link->port.isOpen(), wait_bound_ms);
        QTRY_COMPARE_WITH_TIMEOUT(sim->state_letter, 'D', wait_bound_ms);
        QSignalSpy measurements(link.get(), &Kelvane::sig_measurement);
        sim->send_status();
        QTRY_COMPARE_WITH_TIMEOUT(measurements.count(), 1, wait_bound_ms);
        QCOMPARE(link->state, int(Kelvane::Discharge));
    }

    // Closing waits for the last command to leave the port, but briefly: a
    // tester that takes nothing in does not hold up the window.
    void closing_waits_for_the_last_command_briefly()
    {
        link->set_state(Kelvane::Discharge);
        QTRY_COMPARE_WITH_TIMEOUT(sim->state_letter, 'D', wait_bound_ms);
        // Once the simulator stops taking bytes, the 256 KiB command cannot drain. The Off queued
        // after it never arrives, so the tester stays on D.
        sim->stop_reading();
        link->send_command(QByteArray(256 * 1024, '.'));
        link->set_state(Kelvane::Off);
        QElapsedTimer closing;
        closing.start();
        link.reset();
        // Destroying the link must return within a second despite the bytes still pending.
        QVERIFY2(closing.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(closing.elapsed())));
        QCOMPARE(sim->state_letter, 'D');
    }

    void streaming_model_reports_state()
    {
        QSignalSpy measurements(link.get(), &Kelvane::sig_measurement);
        link->set_state(Kelvane::Discharge);
        sim->start_streaming(10);
        // Waits for at least three streamed measurements while the link reports D.
        QTRY_VERIFY_WITH_TIMEOUT(measurements.count() >= 3 && link->state == Kelvane::Discharge, wait_bound_ms);
        sim->go_silent();
        // In the model, a discharging tester reports a positive current and a voltage below its
        // open-circuit voltage.
        QVERIFY(link->current > 0);
        QVERIFY(link->voltage < sim->open_circuit_voltage());
    }
};

QTEST_MAIN(TestKelvane)
#include "tst_kelvane.moc"
