/*
 * Checks how Brimwell turns charger responses into stored fields, debug lines and status signals.
 * The data-driven case passes each payload straight to handle_response on a charger whose port
 * never opens. A message handler records debug output during that single call. The four fields
 * start at -1, so each row can tell stored values from untouched ones. Each row expects exactly
 * two debug lines: the hex echo of the payload, then either a decoded confirmation or "unexpected
 * response".
 */
#include "device/brimwell.h"

#include "support/ptypeer.h"
#include "support/waitbound.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Filled by record_debug, which as a plain message handler has nowhere else to put text; init
// empties it before every row.
QStringList debug_lines;

void record_debug(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Only debug messages are kept, so any warning printed during the call cannot upset the exact
    // two-line comparison.
    if (type == QtDebugMsg)
        debug_lines << text;
}

// A device that does not exist, so the charger is built without an open port and responses reach
// it only through direct calls.
const QString no_port = QStringLiteral("no-such-charger-port");

} // namespace

class TestBrimwell : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        debug_lines.clear();
    }

    void name_tables()
    {
        QCOMPARE(chemistry_names.value(Lithium), QStringLiteral("Lithium"));
        QCOMPARE(chemistry_names.value(Nickel), QStringLiteral("Nickel"));
        QCOMPARE(chemistry_names.value(Lead), QStringLiteral("Lead"));
        QCOMPARE(chemistry_names.size(), 3);
        // The twelve codes that have names, in ascending order; codes outside this list, such as 3
        // or 240 below, decode to an empty name.
        const QList<int> codes{2, 6, 7, 9, 10, 11, 13, 14, 15, 18, 19, 20};
        QCOMPARE(charge_state_names.keys(), codes);
        QCOMPARE(charge_state_names.value(ErrorReverseVoltage), QStringLiteral("error reverse voltage"));
        QCOMPARE(charge_state_names.value(LowCurrentPreCharge), QStringLiteral("low-current pre-charge"));
    }

    void responses_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("debug");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("chemistry");
        QTest::addColumn<double>("max_voltage");
        QTest::addColumn<double>("max_current");
        QTest::addColumn<QStringList>("updates");
        const int keep = -1;  // the field keeps its value from before
        const QString unexpected = QStringLiteral("unexpected response");
        QTest::newRow("terminate_charge") << QByteArray::fromHex("0100") << "...terminate_charge confirmation"
                                          << keep << keep << -1.0 << -1.0 << QStringList();
        QTest::newRow("read_charge_status") << QByteArray::fromHex("0207")
                                            << "...read_charge_status confirmation, state = charge complete"
                                            << 7 << keep << -1.0 << -1.0 << QStringList{"charge complete"};
        QTest::newRow("read_charge_status, fault") << QByteArray::fromHex("0213")
                                                   << "...read_charge_status confirmation, state = error thermistor"
                                                   << 19 << keep << -1.0 << -1.0 << QStringList{"error thermistor"};
        QTest::newRow("read_charge_status, unnamed") << QByteArray::fromHex("0203")
                                                     << "...read_charge_status confirmation, state = "
                                                     << 3 << keep << -1.0 << -1.0 << QStringList{""};
        // 0xF0 comes back as 240, not -16, and having no name it still emits one update, carrying
        // an empty string.
        QTest::newRow("read_charge_status, code above 127") << QByteArray::fromHex("02F0")
                                                            << "...read_charge_status confirmation, state = "
                                                            << 240 << keep << -1.0 << -1.0 << QStringList{""};
        // Voltage and current are big-endian 16-bit words in hundredths of a volt and thousandths
        // of an ampere: 0x1068 = 4200 gives 42.0 V, 0x03E8 = 1000 gives 1.0 A, and chemistry byte
        // 0 is Lithium.
        QTest::newRow("select_profile 42.0 V 1.0 A")
            << QByteArray::fromHex("03001068 03E8")
            << "...select_profile confirmation, chemistry = Lithium, max_voltage = 42V, max_current = 1A"
            << keep << 0 << 42.0 << 1.0 << QStringList();
        // 0x1090 = 4240 gives 42.4 V and 0x01F4 = 500 gives 0.5 A; whole values print without a
        // decimal point, as "42V" in the row above.
        QTest::newRow("select_profile 42.4 V")
            << QByteArray::fromHex("0302109001F4")
            << "...select_profile confirmation, chemistry = Lead, max_voltage = 42.4V, max_current = 0.5A"
            << keep << 2 << 42.4 << 0.5 << QStringList();
        // 0xFFFF = 65535 in both words gives 655.35 V and 65.535 A, so the words are read
        // unsigned.
        QTest::newRow("select_profile, top of both words")
            << QByteArray::fromHex("0301FFFFFFFF")
            << "...select_profile confirmation, chemistry = Nickel, max_voltage = 655.35V, max_current = 65.535A"
            << keep << 1 << 655.35 << 65.535 << QStringList();
        // Chemistry 9 has no name and shows as empty, yet it is still stored; 0x000A and 0x0001
        // give 0.1 V and 0.001 A.
        QTest::newRow("select_profile, unnamed chemistry")
            << QByteArray::fromHex("0309000A0001")
            << "...select_profile confirmation, chemistry = , max_voltage = 0.1V, max_current = 0.001A"
            << keep << 9 << 0.1 << 0.001 << QStringList();
        // force_charge stores its second byte as the status but, unlike read_charge_status, emits
        // no update.
        QTest::newRow("force_charge") << QByteArray::fromHex("0409") << "...force_charge confirmation"
                                      << 9 << keep << -1.0 << -1.0 << QStringList();
        // Every malformed row leaves all four fields at -1 and emits nothing. The cases are a
        // wrong length, a nonzero byte after terminate_charge, an unknown code, a code with the
        // high bit set, and an empty payload.
        QTest::newRow("terminate_charge, second byte not 0") << QByteArray::fromHex("0101") << unexpected
                                                             << keep << keep << -1.0 << -1.0 << QStringList();
        QTest::newRow("read_charge_status alone") << QByteArray::fromHex("02") << unexpected
                                                  << keep << keep << -1.0 << -1.0 << QStringList();
        QTest::newRow("read_charge_status, too long") << QByteArray::fromHex("020700") << unexpected
                                                      << keep << keep << -1.0 << -1.0 << QStringList();
        QTest::newRow("select_profile, too short") << QByteArray::fromHex("0300106803") << unexpected
                                                   << keep << keep << -1.0 << -1.0 << QStringList();
        QTest::newRow("force_charge, too long") << QByteArray::fromHex("040900") << unexpected
                                                << keep << keep << -1.0 << -1.0 << QStringList();
        QTest::newRow("unknown code") << QByteArray::fromHex("0500") << unexpected
                                      << keep << keep << -1.0 << -1.0 << QStringList();
        QTest::newRow("code with the high bit") << QByteArray::fromHex("8207") << unexpected
                                                << keep << keep << -1.0 << -1.0 << QStringList();
        QTest::newRow("empty") << QByteArray() << unexpected
                               << keep << keep << -1.0 << -1.0 << QStringList();
    }

    void responses()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, debug);
        QFETCH(int, status);
        QFETCH(int, chemistry);
        QFETCH(double, max_voltage);
        QFETCH(double, max_current);
        QFETCH(QStringList, updates);

        Brimwell charger(no_port);
        // Marks that show whether a response stored anything.
        charger.status = -1;
        charger.chemistry = -1;
        charger.max_voltage = -1;
        charger.max_current = -1;
        QSignalSpy spy(&charger, &Brimwell::sig_status_update);
        // Installed only around handle_response and restored straight after, so the test
        // framework's own output is neither captured nor lost.
        const QtMessageHandler previous = qInstallMessageHandler(record_debug);
        charger.handle_response(payload);
        qInstallMessageHandler(previous);

        // The echo is spaced upper-case hex, such as "02 07"; for the empty payload the line ends
        // right after the colon and space.
        const QString received = QStringLiteral("received response: ") + payload.toHex(' ').toUpper();
        QCOMPARE(debug_lines, QStringList({received, debug}));
        QCOMPARE(charger.status, status);
        QCOMPARE(charger.chemistry, chemistry);
        QCOMPARE(charger.max_voltage, max_voltage);
        QCOMPARE(charger.max_current, max_current);
        QStringList emitted;
        for (const QList<QVariant> &arguments : spy)
            emitted << arguments.at(0).toString();
        QCOMPARE(emitted, updates);
    }

    // The status arrives as a frame on the charger's serial port.
    void status_over_the_link()
    {
        PtyPeer peer;
        QVERIFY(peer.is_open());
        Brimwell charger(peer.slave_name());
        QVERIFY(charger.port.isOpen());
        QSignalSpy spy(&charger, &Brimwell::sig_status_update);
        const QtMessageHandler previous = qInstallMessageHandler(record_debug);
        peer.send(TarvoSerialDevice::encode(QByteArray::fromHex("020B")));
        // The count check covers a signal emitted before wait began, in which case wait times out
        // and returns false.
        const bool arrived = spy.wait(wait_bound_ms) || spy.count() == 1;
        qInstallMessageHandler(previous);
        QVERIFY(arrived);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("bulk charging"));
        // 0x0B is 11, bulk charging.
        QCOMPARE(charger.status, int(BulkCharging));
        QCOMPARE(debug_lines.value(0), QStringLiteral("received response: 02 0B"));
    }
};

QTEST_MAIN(TestBrimwell)
#include "tst_brimwell.moc"
