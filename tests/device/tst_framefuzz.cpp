#include "device/tarvoserialdevice.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

// Seeded random runs over the frame decoder and the receive buffer: a fixed
// number of inputs (the same every run), drawn so that most of them get past
// the sync and terminator checks into the walk.
namespace {

const int inputs = 1000000;
const quint32 seed = 20260301;

class Bytes
{
public:
    explicit Bytes(quint32 seed) : random(seed) {}

    // Mostly the bytes the protocol gives meaning to, some of any value.
    char byte()
    {
        static const char special[] = {0x04, 0x05, 0x55};
        const quint32 r = random.bounded(8u);
        return r < 3 ? special[r] : char(random.bounded(256u));
    }
    QByteArray payload(int max_size)
    {
        QByteArray bytes(int(random.bounded(1u, quint32(max_size) + 1)), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256u));
        return bytes;
    }
    // Garbage, or a good frame with a few bytes changed, dropped or added.
    QByteArray frame()
    {
        QByteArray bytes;
        if (random.bounded(2u) == 0) {
            bytes.resize(int(random.bounded(12u)));
            for (char &b : bytes)
                b = byte();
            if (random.bounded(4u) != 0 && !bytes.isEmpty())
                bytes[0] = 0x55;
            if (random.bounded(4u) != 0)
                bytes += char(0x04);
            return bytes;
        }
        bytes = TarvoSerialDevice::encode(payload(8));
        for (quint32 n = random.bounded(3u); n > 0 && !bytes.isEmpty(); --n) {
            const int at = int(random.bounded(quint32(bytes.size())));
            switch (random.bounded(3u)) {
            case 0: bytes[at] = byte(); break;
            case 1: bytes.remove(at, 1); break;
            default: bytes.insert(at, byte()); break;
            }
        }
        return bytes;
    }
    quint32 bounded(quint32 n) { return random.bounded(n); }

private:
    QRandomGenerator random;
};

} // namespace

class TestFrameFuzz : public QObject
{
    Q_OBJECT

private slots:
    // Every input decodes to a payload or names an error, never both.
    void decode_answers_every_input()
    {
        Bytes bytes(seed);
        QElapsedTimer clock;
        clock.start();
        int decoded = 0;
        for (int i = 0; i < inputs; ++i) {
            const QByteArray frame = bytes.frame();
            QByteArray payload("stale");
            QString error("stale");
            if (TarvoSerialDevice::decode(frame, payload, error)) {
                ++decoded;
                if (payload.isEmpty() || !error.isEmpty() || payload.size() > frame.size())
                    QFAIL(qPrintable("bad success on " + frame.toHex(' ')));
                QByteArray again;
                if (!TarvoSerialDevice::decode(TarvoSerialDevice::encode(payload), again, error) || again != payload)
                    QFAIL(qPrintable("payload not re-encoded: " + frame.toHex(' ')));
            } else if (!payload.isEmpty() || error.isEmpty()) {
                QFAIL(qPrintable("failure without a reason on " + frame.toHex(' ')));
            }
        }
        // Both outcomes must be well represented for the run to mean much.
        QVERIFY2(decoded > inputs / 20 && decoded < inputs - inputs / 20, qPrintable(QString::number(decoded)));
        qInfo("%d inputs, %d decoded, %lld ms", inputs, decoded, clock.elapsed());
    }

    // encode then decode gives back every payload; only the whole frame looks
    // terminated, so a frame is never cut short in the receive buffer.
    void encode_decode_round_trip()
    {
        Bytes bytes(seed + 1);
        for (int i = 0; i < inputs; ++i) {
            const QByteArray payload = bytes.payload(24);
            const QByteArray frame = TarvoSerialDevice::encode(payload);
            QByteArray decoded;
            QString error;
            if (!TarvoSerialDevice::decode(frame, decoded, error) || decoded != payload)
                QFAIL(qPrintable(payload.toHex(' ') + ": " + error));
            for (int n = 1; n < frame.size(); ++n)
                if (TarvoSerialDevice::is_terminated(QByteArray::fromRawData(frame.constData(), n)))
                    QFAIL(qPrintable(payload.toHex(' ') + " terminated early at " + QString::number(n)));
        }
    }

    // Random reads into the receive buffer: it stays bounded and unterminated
    // between frames, every outcome is a payload or a reason, and a good
    // frame sent in pieces after a completed one comes back whole.
    void receive_answers_every_read()
    {
        Bytes bytes(seed + 2);
        TarvoSerialDevice device(QStringLiteral("no-such-fuzz-port"));
        QByteArray expected;  // payload of a good frame under way, if any
        int payloads = 0;
        int failures = 0;
        for (int i = 0; i < inputs;) {
            QList<QByteArray> reads;
            expected.clear();
            if (device.rx_frame.isEmpty() && bytes.bounded(3u) == 0) {
                expected = bytes.payload(12);
                const QByteArray frame = TarvoSerialDevice::encode(expected);
                for (int at = 0; at < frame.size();) {
                    const int n = 1 + int(bytes.bounded(quint32(frame.size() - at)));
                    reads << frame.mid(at, n);
                    at += n;
                }
            } else {
                reads << bytes.frame().left(1 + int(bytes.bounded(8u)));
                if (bytes.bounded(200u) == 0)
                    reads.last() += QByteArray(int(bytes.bounded(5000u)), 'x');
            }
            for (int r = 0; r < reads.size(); ++r, ++i) {
                QByteArray payload("stale");
                QString error("stale");
                const auto reception = device.receive_bytes(reads.at(r), payload, error);
                const bool last = r == reads.size() - 1;
                switch (reception) {
                case TarvoSerialDevice::Reception::Incomplete:
                    if (!payload.isEmpty() || !error.isEmpty() || device.rx_frame.size() > TarvoSerialDevice::max_rx_frame
                        || TarvoSerialDevice::is_terminated(device.rx_frame) || (last && !expected.isEmpty()))
                        QFAIL("bad incomplete reception");
                    break;
                case TarvoSerialDevice::Reception::Payload:
                    ++payloads;
                    if (payload.isEmpty() || !error.isEmpty() || !device.rx_frame.isEmpty()
                        || (!expected.isEmpty() && (!last || payload != expected)))
                        QFAIL(qPrintable("bad payload " + payload.toHex(' ')));
                    break;
                case TarvoSerialDevice::Reception::Failure:
                    ++failures;
                    if (!payload.isEmpty() || error.isEmpty() || !device.rx_frame.isEmpty() || !expected.isEmpty())
                        QFAIL(qPrintable("bad failure " + error));
                    break;
                }
            }
        }
        QVERIFY(payloads > 0 && failures > 0);
    }
};

QTEST_MAIN(TestFrameFuzz)
#include "tst_framefuzz.moc"
