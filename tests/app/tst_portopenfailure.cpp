#include "app/addteststationdialog.h"
#include "device/kelvane.h"
#include "settings/clock.h"
#include "settings/settings.h"
#include "station/teststation.h"

#include "support/portlistbench.h"
#include "support/waitbound.h"

#include <QDir>
#include <QLabel>
#include <QSerialPort>
#include <QtTest>
#include <memory>

// A port that cannot be opened says why: the link keeps the system's reason,
// the new-station dialog and the station show it with the port's name. The
// ways to fail hold for root too: a missing device, a directory, a port that
// another QSerialPort holds (Qt locks the ports it opens).
class TestPortOpenFailure : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PortListBench> bench;
    // Holds the port of the "held" case open, as another program would.
    std::unique_ptr<QSerialPort> holder;

    // The port of the case, named so that the dialog selects it by itself.
    QString failing_port(const QString &kind)
    {
        const QString path = bench->environment.path(QStringLiteral("COM7"));
        if (kind == QLatin1String("missing"))
            return path;
        if (kind == QLatin1String("directory"))
            return QDir().mkpath(path) ? path : QString();
        if (!bench->sim.link_as(path))
            return QString();
        holder = std::make_unique<QSerialPort>(path);
        return holder->open(QIODevice::ReadWrite) ? path : QString();
    }

    // What a port of that name reports when it is opened now.
    static QString reason_of(const QString &path)
    {
        QSerialPort port(path);
        return port.open(QIODevice::ReadWrite) ? QString() : port.errorString();
    }

    static void add_cases()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing device") << "missing";
        QTest::newRow("directory") << "directory";
        QTest::newRow("held by another port") << "held";
    }

private slots:
    void init()
    {
        bench = std::make_unique<PortListBench>();
        QVERIFY(bench->ok());
    }

    void cleanup()
    {
        QVERIFY(!QApplication::activeModalWidget());
        holder.reset();
        bench.reset();
    }

    void link_keeps_the_reason_data() { add_cases(); }
    void link_keeps_the_reason()
    {
        QFETCH(QString, kind);
        const QString path = failing_port(kind);
        QVERIFY(!path.isEmpty());
        const QString reason = reason_of(path);
        QVERIFY(!reason.isEmpty());
        Kelvane link(path);
        QVERIFY(!link.port.isOpen());
        QCOMPARE(link.open_error, reason);
        QCOMPARE(link.open_failure_text(), QStringLiteral("Cannot open %1: %2").arg(path, reason));
    }

    void reason_is_cleared_when_the_port_opens()
    {
        const QString path = bench->environment.path(QStringLiteral("ttyLater"));
        Kelvane link(path);
        QVERIFY(!link.open_error.isEmpty());
        QVERIFY(bench->sim.link_as(path));
        Clock::advance_ms(Kelvane::reopen_every_s * 1000);
        QTRY_VERIFY_WITH_TIMEOUT(link.port.isOpen(), wait_bound_ms);
        QCOMPARE(link.open_error, QString());
        QCOMPARE(link.open_failure_text(), QString());
    }

    void open_port_has_no_reason()
    {
        Kelvane link(bench->sim.slave_name());
        QVERIFY(link.port.isOpen());
        QCOMPARE(link.open_failure_text(), QString());
    }

    void dialog_names_port_and_reason_data() { add_cases(); }
    void dialog_names_port_and_reason()
    {
        QFETCH(QString, kind);
        const QString path = failing_port(kind);
        QVERIFY(!path.isEmpty());
        const QString reason = reason_of(path);
        bench->ports = QStringList{path};
        AddTestStationDialog dialog;
        QVERIFY(dialog.tester());
        const QString waiting = QStringLiteral("Attempting to read Kelvane ID...\nCannot open %1: %2").arg(path, reason);
        QCOMPARE(dialog.findChild<QLabel *>("laStationID")->text(), waiting);
        // The link keeps trying the port: the text stays while it fails.
        Clock::advance_ms(Kelvane::reopen_every_s * 1000);
        QTest::qWait(1200);
        QCOMPARE(dialog.findChild<QLabel *>("laStationID")->text(), waiting);
    }

    // Once the port opens the waiting text is the plain one again.
    void dialog_drops_the_reason_once_the_port_opens()
    {
        const QString path = bench->environment.path(QStringLiteral("COM8"));
        bench->ports = QStringList{path};
        AddTestStationDialog dialog;
        auto *label = dialog.findChild<QLabel *>("laStationID");
        QVERIFY(label->text().contains(QStringLiteral("Cannot open")));
        QVERIFY(bench->sim.link_as(path));
        Clock::advance_ms(Kelvane::reopen_every_s * 1000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.tester()->port.isOpen(), wait_bound_ms);
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Attempting to read Kelvane ID..."), wait_bound_ms);
    }

    void station_status_line_shows_the_reason_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("debug information on") << true;
        QTest::newRow("debug information off") << false;
    }
    void station_status_line_shows_the_reason()
    {
        QFETCH(bool, debug);
        Settings::set_show_debug_info(debug);
        const QString path = failing_port(QStringLiteral("missing"));
        const QString reason = reason_of(path);
        TestStation station(nullptr, new Kelvane(path));
        station.slot_blink(true);
        auto *status = station.findChild<QLabel *>("laKelvaneStatus");
        QVERIFY(!status->isHidden());
        QCOMPARE(status->text(), QStringLiteral("Cannot open %1: %2").arg(path, reason));
        Settings::set_show_debug_info(false);
    }

    // A port that opens keeps the status line as it was: the tester's text,
    // shown only with debug information on.
    void station_status_line_of_an_open_port()
    {
        Settings::set_show_debug_info(false);
        TestStation station(nullptr, new Kelvane(bench->sim.slave_name()));
        station.slot_blink(true);
        auto *status = station.findChild<QLabel *>("laKelvaneStatus");
        QVERIFY(status->isHidden());
        QVERIFY(status->text().endsWith(QStringLiteral(" ago: ")));
    }
};

QTEST_MAIN(TestPortOpenFailure)
#include "tst_portopenfailure.moc"
