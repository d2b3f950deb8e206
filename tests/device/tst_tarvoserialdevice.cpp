/*
 * Tests a serial link that wraps each payload in a frame: a sync prefix, escaped payload bytes, an
 * escaped checksum and a terminator byte. The static encode, decode and is_terminated are checked
 * against fixed byte tables, and receive_bytes is fed reads one at a time through a ResponseProbe
 * whose port name does not open. The other tests open the device on the slave side of a PtyPeer,
 * so written frames can be read back and responses injected, while ModalAnswerer closes the error
 * boxes that a failure raises. Each port test builds its own peer and link through start_link, and
 * cleanup destroys both.
 */
#include "device/tarvoserialdevice.h"

#include "support/modalanswerer.h"
#include "support/ptypeer.h"
#include "support/waitbound.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// The spaces in the table strings are not hex digits, and QByteArray::fromHex skips them, so "55
// 55 04" gives three bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Keeps every payload the link hands over.
class ResponseProbe : public TarvoSerialDevice
{
public:
    using TarvoSerialDevice::TarvoSerialDevice;
    // The device calls this with each decoded payload, so tests can read responses in the order
    // they arrived.
    void handle_response(const QByteArray &payload) override { responses.append(payload); }
    QList<QByteArray> responses;
};

// What receive_bytes left after one read, as one short text.
QString outcome(TarvoSerialDevice::Reception reception, const QByteArray &payload, const QString &error)
{
    // Formats results to match the strings in reception_data. toHex(' ') gives lower-case hex, so
    // a decoded 01 FB reads "payload 01 fb". The error text only counts for Failure.
    switch (reception) {
    case TarvoSerialDevice::Reception::Incomplete: return QStringLiteral("incomplete");
    case TarvoSerialDevice::Reception::Payload: return QStringLiteral("payload ") + payload.toHex(' ');
    case TarvoSerialDevice::Reception::Failure: return QStringLiteral("failure ") + error;
    }
    // Reached only for a value outside the three enumerators.
    return QString();
}

// No serial port answers to this name, so a device built on it stays closed and is driven purely
// through its methods.
const QString no_port = QStringLiteral("no-such-framed-port");

} // namespace

class TestTarvoSerialDevice : public QObject
{
    Q_OBJECT

private:
    // Master side of a pseudo-terminal; the device under test opens its slave name.
    std::unique_ptr<PtyPeer> peer;
    std::unique_ptr<ResponseProbe> link;

    // Opens a fresh pseudo-terminal and a device on its slave, and checks that both opened; every
    // test that uses a real port calls this first.
    void start_link()
    {
        peer = std::make_unique<PtyPeer>();
        QVERIFY(peer->is_open());
        link = std::make_unique<ResponseProbe>(peer->slave_name());
        QVERIFY(link->port.isOpen());
    }

private slots:
    // Runs after every test function. The device is released before the peer whose slave it has
    // open.
    void cleanup()
    {
        link.reset();
        peer.reset();
    }

    // Each row pairs a payload with its full frame. In every row the payload bytes plus the
    // checksum sum to zero modulo 256, for example 02 + 05 + F9 = 0x100. Any payload or checksum
    // byte 04, 05 or 55 is preceded by 05.
    void frames_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("escaped payload byte") << hex("02 05") << hex("55 55 02 05 05 F9 04");
        QTest::newRow("sync as payload") << hex("55") << hex("55 55 05 55 AB 04");
        QTest::newRow("escaped checksum 04") << hex("01 FB") << hex("55 55 01 FB 05 04 04");
        QTest::newRow("terminator as payload") << hex("04") << hex("55 55 05 04 FC 04");
        QTest::newRow("checksum 0") << hex("80 80") << hex("55 55 80 80 00 04");
        QTest::newRow("escaped checksum 55") << hex("AB") << hex("55 55 AB 05 55 04");
    }

    void frames()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, frame);
        // Comparing hex text makes a mismatch print readable bytes.
        QCOMPARE(TarvoSerialDevice::encode(payload).toHex(' '), frame.toHex(' '));
        // The outputs are seeded with "stale" to show that decode overwrites both, and clears the
        // error on success.
        QByteArray decoded("stale");
        QString error("stale");
        QVERIFY(TarvoSerialDevice::decode(frame, decoded, error));
        QCOMPARE(decoded.toHex(' '), payload.toHex(' '));
        QVERIFY(error.isEmpty());
    }

    void empty_payload_gives_empty_frame()
    {
        // An empty payload yields no bytes at all, not a frame holding only sync, checksum and
        // terminator.
        QVERIFY(TarvoSerialDevice::encode(QByteArray()).isEmpty());
    }

    // The good rows show that one to three sync bytes are accepted. The error rows expect an empty
    // payload and the exact message; structural errors carry the "decode(): " prefix and checksum
    // errors do not.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("error");
        const QString prefix = QStringLiteral("TarvoSerialDevice::decode(): ");
        QTest::newRow("three sync bytes") << hex("55 55 55 01 FF 04") << hex("01") << QString();
        QTest::newRow("one sync byte") << hex("55 02 FE 04") << hex("02") << QString();
        // FB + 05 = 0x100, so the checksum is 05 and is sent as 05 05.
        QTest::newRow("escaped checksum 05") << hex("55 FB 05 05 04") << hex("FB") << QString();
        QTest::newRow("empty") << QByteArray() << QByteArray()
                               << prefix + "response is not prefixed with sync bytes.";
        QTest::newRow("no sync") << hex("01 02 04") << QByteArray()
                                 << prefix + "response is not prefixed with sync bytes.";
        QTest::newRow("no terminator") << hex("55 01 FF") << QByteArray()
                                       << prefix + "response is not properly terminated.";
        // The final 04 follows an escape, so it is data and no terminator is left.
        QTest::newRow("escaped terminator") << hex("55 01 FB 05 04") << QByteArray()
                                            << prefix + "response is not properly terminated.";
        // Positions count from zero over the whole frame: 55 is at 0, 01 is at 1 and the stray 55
        // is at 2.
        QTest::newRow("unexpected sync") << hex("55 01 55 FF 04") << QByteArray()
                                         << prefix + "response contains unexpected sync symbol at position 2.";
        QTest::newRow("premature terminator") << hex("55 01 04 FF 04") << QByteArray()
                                              << prefix + "response contains premature terminator symbol at position 2.";
        // Only 04, 05 and 55 may follow an escape, so 07 at position 2 is rejected.
        QTest::newRow("needless escape") << hex("55 05 07 F9 04") << QByteArray()
                                         << prefix + "response byte at position 2 (07) was needlessly escaped.";
        // Positions run 55 (0), 55 (1), 03 (2), 05 (3), AB (4). The byte is printed in upper-case
        // hex, unlike the toHex output used elsewhere.
        QTest::newRow("needless escape, hex upper case") << hex("55 55 03 05 AB 52 04") << QByteArray()
                                                         << prefix + "response byte at position 4 (AB) was needlessly escaped.";
        // Neither row holds a payload byte before the terminator, whether or not a byte follows
        // the sync run.
        QTest::newRow("only sync") << hex("55 55 00 04") << QByteArray()
                                   << prefix + "response contained only SYNC symbols";
        QTest::newRow("sync and terminator") << hex("55 04") << QByteArray()
                                             << prefix + "response contained only SYNC symbols";
        // 01 + FF = 0x100, so the checksum is FF, which needs no escape; escaping it anyway gets
        // its own message.
        QTest::newRow("needlessly escaped checksum") << hex("55 01 05 FF 04") << QByteArray()
                                                     << "response contained a needlessly-escaped checksum";
        // The payload 02 needs FE to reach 0x100, but FD was sent.
        QTest::newRow("checksum mismatch") << hex("55 02 FD 04") << QByteArray()
                                           << "response checksum mismatch (expected FE, got FD)";
        // The checksum is computed on the unescaped payload 55, so AB is expected.
        QTest::newRow("mismatch after escapes") << hex("55 55 05 55 AA 04") << QByteArray()
                                                << "response checksum mismatch (expected AB, got AA)";
    }

    void decode()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, payload);
        QFETCH(QString, error);
        QByteArray decoded("stale");
        QString text("stale");
        // decode must return true exactly when no error text is expected.
        QCOMPARE(TarvoSerialDevice::decode(frame, decoded, text), error.isEmpty());
        QCOMPARE(decoded.toHex(' '), payload.toHex(' '));
        QCOMPARE(text, error);
    }

    // A run of bytes counts as terminated when it ends in 04 preceded by an even number of 05
    // bytes, so that the final 04 is not itself escaped.
    void is_terminated_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("terminated");
        // Only the whole frame ends in a terminator: its checksum 04 is escaped.
        const QByteArray frame = hex("55 55 01 FB 05 04 04");
        // Adds prefixes of length 0 to 7. Prefix 6 ends in "05 04", an escaped checksum, so only
        // the full length of 7 counts.
        for (int n = 0; n <= frame.size(); ++n)
            QTest::addRow("prefix %d", n) << frame.left(n) << (n == frame.size());
        QTest::newRow("lone 04") << hex("04") << true;
        // The pair 05 05 is an escaped 05, which leaves the 04 unescaped.
        QTest::newRow("two escapes") << hex("05 05 04") << true;
        QTest::newRow("three escapes") << hex("05 05 05 04") << false;
        QTest::newRow("escape after") << hex("04 05") << false;
    }

    void is_terminated()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, terminated);
        QCOMPARE(TarvoSerialDevice::is_terminated(bytes), terminated);
    }

    // Each row lists successive reads and the outcome after each one. Bytes collect in rx_frame
    // until a terminator arrives; after a payload or a failure the buffer is empty again, so the
    // next read starts a new frame.
    void reception_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QStringList>("outcomes");
        QTest::newRow("frame in one read") << QList<QByteArray>{hex("55 55 02 05 05 F9 04")}
                                           << QStringList{"payload 02 05"};
        QTest::newRow("completed across two reads")
            << QList<QByteArray>{hex("55 55 01 FB 05 04"), hex("04")}
            << QStringList{"incomplete", "payload 01 fb"};
        // After "55 55 05" the next 04 is escaped data, so the read "04 FC" is still incomplete
        // even though it contains a terminator byte.
        QTest::newRow("split after an escape")
            << QList<QByteArray>{hex("55 55 05"), hex("04 FC"), hex("04")}
            << QStringList{"incomplete", "incomplete", "payload 04"};
        QTest::newRow("failure, then a good frame")
            << QList<QByteArray>{hex("55 02 FD 04"), hex("55 55 02 FE 04")}
            << QStringList{"failure response checksum mismatch (expected FE, got FD)", "payload 02"};
        // The noise ends in 04, so it is decoded at once and fails for lack of sync bytes.
        QTest::newRow("noise, then a good frame")
            << QList<QByteArray>{hex("13 37 04"), hex("55 03"), hex("FD 04")}
            << QStringList{"failure TarvoSerialDevice::decode(): response is not prefixed with sync bytes.",
                           "incomplete", "payload 03"};
        // The bound is 4096 buffered bytes. Exactly 4096 unterminated bytes keep waiting, but 4000
        // + 97 = 4097 are dropped with this message, and the following frame decodes from an empty
        // buffer.
        const QString overflow = "failure TarvoSerialDevice::slot_receive_response(): "
                                 "4097 bytes without a terminator were discarded.";
        QTest::newRow("unterminated up to the bound") << QList<QByteArray>{QByteArray(4096, 'x')}
                                                      << QStringList{"incomplete"};
        QTest::newRow("unterminated past the bound, then a good frame")
            << QList<QByteArray>{QByteArray(4000, 'x'), QByteArray(97, 'x'), hex("55 02 FE 04")}
            << QStringList{"incomplete", overflow, "payload 02"};
    }

    void reception()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QStringList, outcomes);
        // No port is open, so receive_bytes is tested without any I/O.
        ResponseProbe device(no_port);
        QStringList seen;
        for (const QByteArray &read : reads) {
            QByteArray payload;
            QString error;
            const auto reception = device.receive_bytes(read, payload, error);
            seen << outcome(reception, payload, error);
            // After a payload or a failure, no leftover bytes may carry over into the next frame.
            if (reception != TarvoSerialDevice::Reception::Incomplete)
                QVERIFY(device.rx_frame.isEmpty());
        }
        QCOMPARE(seen, outcomes);
    }

    // The device must set up 9600 baud, 8 data bits, no parity and one stop bit, start its command
    // timer, and begin with an empty queue and receive buffer. A device on a name that cannot open
    // still reports that name.
    void construction()
    {
        start_link();
        QSerialPort named;  // the name as the serial library gives it back
        named.setPortName(peer->slave_name());
        QCOMPARE(link->port_name(), named.portName());
        QCOMPARE(link->port.baudRate(), 9600);
        QCOMPARE(link->port.dataBits(), QSerialPort::Data8);
        QCOMPARE(link->port.parity(), QSerialPort::NoParity);
        QCOMPARE(link->port.stopBits(), QSerialPort::OneStop);
        QVERIFY(link->command_timer.isActive());
        QVERIFY(link->command_queue.isEmpty());
        QVERIFY(link->rx_frame.isEmpty());
        ResponseProbe absent(no_port);
        QVERIFY(!absent.port.isOpen());
        QCOMPARE(absent.port_name(), no_port);
        absent.command_queue << hex("01");
        absent.slot_command_timeout();  // nothing to write to: no effect, no failure
        // The queued payload is consumed even though nothing could be written.
        QVERIFY(absent.command_queue.isEmpty());
    }

    // The timer is stopped, so each call to slot_command_timeout acts as one tick. Each tick
    // writes exactly one queued payload, encoded, and removes it from the front of the queue.
    void one_payload_per_tick()
    {
        start_link();
        link->command_timer.stop();
        link->command_queue << hex("02 05") << hex("55");
        link->slot_command_timeout();
        const QByteArray first = hex("55 55 02 05 05 F9 04");
        QTRY_COMPARE_WITH_TIMEOUT(peer->received.toHex(' '), first.toHex(' '), wait_bound_ms);
        QCOMPARE(link->command_queue, QList<QByteArray>{hex("55")});
        // The wait shows that the second payload is not sent without another tick.
        QTest::qWait(50);
        QCOMPARE(peer->received.toHex(' '), first.toHex(' '));

        link->slot_command_timeout();
        const QByteArray both = first + hex("55 55 05 55 AB 04");
        QTRY_COMPARE_WITH_TIMEOUT(peer->received.toHex(' '), both.toHex(' '), wait_bound_ms);
        link->slot_command_timeout();  // empty queue: sends nothing
        // An empty payload encodes to nothing, so send_frame writes no bytes.
        link->send_frame(QByteArray());
        QTest::qWait(50);
        QCOMPARE(peer->received.toHex(' '), both.toHex(' '));
    }

    // With the timer left running, a queued payload goes out on its own; its checksum 04 arrives
    // escaped as 05 04.
    void timer_sends_queued_payload()
    {
        start_link();
        link->command_queue << hex("01 FB");
        QTRY_COMPARE_WITH_TIMEOUT(peer->received.toHex(' '), hex("55 55 01 FB 05 04 04").toHex(' '), wait_bound_ms);
        QVERIFY(link->command_queue.isEmpty());
    }

    // The first read ends in the escaped checksum, so the device keeps it in rx_frame and hands
    // nothing over until the real terminator arrives.
    void response_split_over_reads()
    {
        start_link();
        peer->send(hex("55 55 01 FB 05 04"));
        QTRY_COMPARE_WITH_TIMEOUT(link->rx_frame.toHex(' '), hex("55 55 01 FB 05 04").toHex(' '), wait_bound_ms);
        QVERIFY(link->responses.isEmpty());
        peer->send(hex("04"));
        QTRY_COMPARE_WITH_TIMEOUT(link->responses.size(), 1, wait_bound_ms);
        // The extra wait would catch a second, duplicate response.
        QTest::qWait(50);
        QCOMPARE(link->responses, QList<QByteArray>{hex("01 FB")});
        QVERIFY(link->rx_frame.isEmpty());
    }

    // Data for the next test: each row is a bad input and the exact warning it must raise. The
    // 4097 bytes without a terminator pass the buffer bound.
    void failure_warns_once_then_next_frame_decodes_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("warning");
        QTest::newRow("checksum mismatch") << hex("55 02 FD 04")
                                           << "response checksum mismatch (expected FE, got FD)";
        QTest::newRow("needless escape")
            << hex("55 05 07 F9 04") << "TarvoSerialDevice::decode(): response byte at position 2 (07) was needlessly escaped.";
        QTest::newRow("endless stream") << QByteArray(4097, 'x')
                                        << "TarvoSerialDevice::slot_receive_response(): 4097 bytes without a terminator were discarded.";
    }

    // A bad input must raise exactly one modal box, titled "Error" and carrying the failure text.
    // After the box closes the buffer is empty, and a good frame still decodes without a second
    // warning.
    void failure_warns_once_then_next_frame_decodes()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QString, warning);
        start_link();
        ModalAnswerer answerer;
        peer->send(bad);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen(), 1, wait_bound_ms);
        QCOMPARE(answerer.titles, QStringList{"Error"});
        QCOMPARE(answerer.texts, QStringList{warning});
        // Waits for the box to close before the good frame is sent.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), wait_bound_ms);
        QVERIFY(link->rx_frame.isEmpty());
        QVERIFY(link->responses.isEmpty());

        peer->send(hex("55 55 02 FE 04"));
        QTRY_COMPARE_WITH_TIMEOUT(link->responses, QList<QByteArray>{hex("02")}, wait_bound_ms);
        QCOMPARE(answerer.seen(), 1);
    }

    // Qt does not announce bytes that arrive while the warning runs its own
    // event loop; they must still be decoded without waiting for more. The
    // box stays open until the good frame sits in the port's buffer.
    void frame_arriving_under_the_warning_is_decoded()
    {
        start_link();
        bool sent = false;
        QElapsedTimer shown;
        QTimer answerer;
        // Polls every 5 ms. The first time a box is visible, the good frame is sent and a clock
        // starts. On later polls OK is clicked once the port has bytes waiting, or after
        // wait_bound_ms as a fallback.
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (!sent) {
                sent = true;
                shown.start();
                peer->send(hex("55 55 02 FE 04"));
            } else if (link->port.bytesAvailable() > 0 || shown.elapsed() > wait_bound_ms) {
                box->button(QMessageBox::Ok)->click();
            }
        });
        answerer.start(5);
        // This checksum mismatch raises the box that the timer answers.
        peer->send(hex("55 02 FD 04"));
        QTRY_VERIFY_WITH_TIMEOUT(sent, wait_bound_ms);
        // Past the box's own bound, so that a frame that never came is told as such.
        QTRY_COMPARE_WITH_TIMEOUT(link->responses, QList<QByteArray>{hex("02")}, 2 * wait_bound_ms);
        // If the box closed only through the fallback, the elapsed time is past the bound and this
        // check fails with its message.
        QVERIFY2(shown.elapsed() < wait_bound_ms, "the frame never reached the port while the box was open");
    }
};

// With QtWidgets available, QTEST_MAIN creates a QApplication, which the modal boxes need.
QTEST_MAIN(TestTarvoSerialDevice)
#include "tst_tarvoserialdevice.moc"
