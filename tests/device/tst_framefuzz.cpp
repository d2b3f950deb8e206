#include "device/tarvoserialdevice.h"

#include <QElapsedTimer>
#include <QtTest>

// Seeded random runs over the frame decoder and the receive buffer: a fixed
// number of inputs (the same every run), drawn so that most of them get past
// the sync and terminator checks into the walk.
namespace {

// A million frames for the decoder; the round trip and the receive buffer
// take fewer, as each of their inputs costs several decodes' allocations.
const int inputs = 1000000;
const int payloads = inputs / 2;
const int reads = inputs / 4;
const quint32 seed = 20260301;

// splitmix64: cheap enough that the run's time goes to the code under test,
// also in the sanitizer build.
class Bytes
{
public:
    explicit Bytes(quint64 seed) : state(seed) {}

    quint32 bounded(quint32 n) { return quint32(next() % n); }

    // Mostly the bytes the protocol gives meaning to, some of any value.
    char byte()
    {
        static const char special[] = {0x04, 0x05, 0x55};
        const quint64 r = next();
        return (r & 7) < 3 ? special[r & 7] : char(r >> 8);
    }
    QByteArray payload(int max_size)
    {
        QByteArray bytes(1 + int(bounded(quint32(max_size))), Qt::Uninitialized);
        quint64 r = 0;
        for (int i = 0; i < bytes.size(); ++i, r >>= 8)
            bytes[i] = char(i % 8 == 0 ? (r = next()) : r);
        return bytes;
    }
    // Garbage, or a good frame with a few bytes changed, dropped or added.
    QByteArray frame()
    {
        QByteArray bytes;
        if (bounded(2) == 0) {
            bytes.resize(int(bounded(12)));
            for (char &b : bytes)
                b = byte();
            if (bounded(4) != 0 && !bytes.isEmpty())
                bytes[0] = 0x55;
            if (bounded(4) != 0)
                bytes += char(0x04);
            return bytes;
        }
        bytes = TarvoSerialDevice::encode(payload(8));
        for (quint32 n = bounded(3); n > 0 && !bytes.isEmpty(); --n) {
            const int at = int(bounded(quint32(bytes.size())));
            switch (bounded(3)) {
            case 0: bytes[at] = byte(); break;
            case 1: bytes.remove(at, 1); break;
            default: bytes.insert(at, byte()); break;
            }
        }
        return bytes;
    }

private:
    quint64 next()
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    quint64 state;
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
        // Kept across inputs: each decode must clear what the last one left.
        QByteArray payload;
        QString error;
        for (int i = 0; i < inputs; ++i) {
            const QByteArray frame = bytes.frame();
            if (TarvoSerialDevice::decode(frame, payload, error)) {
                ++decoded;
                if (payload.isEmpty() || !error.isEmpty() || payload.size() > frame.size())
                    QFAIL(qPrintable("bad success on " + frame.toHex(' ')));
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
        for (int i = 0; i < payloads; ++i) {
            const QByteArray payload = bytes.payload(24);
            const QByteArray frame = TarvoSerialDevice::encode(payload);
            QByteArray decoded;
            QString error;
            if (!TarvoSerialDevice::decode(frame, decoded, error) || decoded != payload)
                QFAIL(qPrintable(payload.toHex(' ') + ": " + error));
            // Only a prefix that ends in 04 can look terminated.
            for (int n = frame.indexOf(char(0x04)) + 1; n > 0 && n < frame.size(); n = frame.indexOf(char(0x04), n) + 1)
                if (TarvoSerialDevice::is_terminated(frame.left(n)))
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
        int decoded = 0;
        int failures = 0;
        QByteArray payload;
        QString error;
        for (int i = 0; i < reads;) {
            QList<QByteArray> chunks;
            expected.clear();
            if (device.rx_frame.isEmpty() && bytes.bounded(3) == 0) {
                expected = bytes.payload(12);
                const QByteArray frame = TarvoSerialDevice::encode(expected);
                for (int at = 0; at < frame.size();) {
                    const int n = 1 + int(bytes.bounded(quint32(frame.size() - at)));
                    chunks << frame.mid(at, n);
                    at += n;
                }
            } else {
                chunks << bytes.frame().left(1 + int(bytes.bounded(8)));
                if (bytes.bounded(200) == 0)
                    chunks.last() += QByteArray(int(bytes.bounded(5000)), 'x');
            }
            for (int r = 0; r < chunks.size(); ++r, ++i) {
                const auto reception = device.receive_bytes(chunks.at(r), payload, error);
                const bool last = r == chunks.size() - 1;
                switch (reception) {
                case TarvoSerialDevice::Reception::Incomplete:
                    if (!payload.isEmpty() || !error.isEmpty() || device.rx_frame.size() > TarvoSerialDevice::max_rx_frame
                        || TarvoSerialDevice::is_terminated(device.rx_frame) || (last && !expected.isEmpty()))
                        QFAIL("bad incomplete reception");
                    break;
                case TarvoSerialDevice::Reception::Payload:
                    ++decoded;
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
        QVERIFY(decoded > reads / 100 && failures > reads / 100);
    }
};

QTEST_MAIN(TestFrameFuzz)
#include "tst_framefuzz.moc"
