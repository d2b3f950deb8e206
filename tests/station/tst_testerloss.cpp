#include "device/kelvane.h"
#include "settings/clock.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_teststation.h"

#include "support/simulatedtester.h"
#include "support/stationdriver.h"
#include "support/stationenvironment.h"
#include "support/stationlogs.h"
#include "support/testerline.h"
#include "support/waitbound.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <sys/resource.h>

namespace {

// User and system CPU time of this process so far, in milliseconds.
qint64 cpu_time_ms()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

// A tester that goes away in the middle of a test (unplugged, or its
// pseudo-terminal closed) and comes back at the same port name.
class TestTesterLoss : public QObject
{
    Q_OBJECT

private:
    StationEnvironment environment;
    QTemporaryDir dir;

private slots:
    void init()
    {
        QVERIFY(environment.ok());
        QVERIFY(dir.isValid());
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
    }

    void cleanup()
    {
        Clock::reset();
    }

    void unplugged_tester_costs_no_cpu_and_the_test_resumes()
    {
        const QString port_name = dir.filePath(QStringLiteral("ttyKelvane"));
        auto sim = std::make_unique<SimulatedTester>();
        QVERIFY(sim->is_open());
        QVERIFY(sim->link_as(port_name));
        auto *link = new Kelvane(port_name);
        QVERIFY(link->port.isOpen());
        auto station = std::make_unique<TestStation>(nullptr, link);
        QVERIFY(open_fresh_logs(*station, dir.filePath(QStringLiteral("Pack A_SN7.csv")),
                                dir.filePath(QStringLiteral("Pack A_SN7.txt"))));
        station->profile_name = QStringLiteral("Pack A");
        station->serial_number = QStringLiteral("SN7");
        station->number_of_cycles = 1;
        station->max_charge_time_s = 600;
        sim->capacity_ah = 0.5;
        QVERIFY(send_tester_line(*sim, *link, 1000));
        station->switch_phase(TestStation::Discharging, QStringLiteral("User clicked 'Skip'"));
        QVERIFY(run_lines_until(*sim, *link, [&] { return station->current_cycle->amp_hours > 0.1; }, 10000, 100));
        const double discharged = sim->discharged_ah;

        // Gone mid-discharge, device node and all (another pseudo-terminal
        // may get the old one's number). The station's blink goes on once a
        // second, as the main window's timer drives it.
        sim->unplug();
        QVERIFY(QFile::remove(port_name));
        const qint64 cpu_before = cpu_time_ms();
        QEventLoop loop;
        QTimer blink;
        bool normal = false;
        connect(&blink, &QTimer::timeout, &loop, [&] {
            Clock::advance_ms(1000);
            normal = !normal;
            station->slot_blink(normal);
        });
        blink.start(1000);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        blink.stop();
        const qint64 cpu_ms = cpu_time_ms() - cpu_before;
        qInfo("CPU time over 5 s without the tester: %lld ms", cpu_ms);
        QVERIFY2(cpu_ms < 250, qPrintable(QStringLiteral("%1 ms of CPU time in 5 s").arg(cpu_ms)));
        QVERIFY(!link->port.isOpen());
        QVERIFY(station->ui->laLostCommunication->isVisibleTo(station.get()));
        QCOMPARE(station->phase(), int(TestStation::Discharging));

        // The tester comes back at the same name with the same pack.
        sim = std::make_unique<SimulatedTester>();
        sim->capacity_ah = 0.5;
        sim->discharged_ah = discharged;
        QVERIFY(sim->link_as(port_name));
        Clock::advance_ms(Kelvane::reopen_every_s * 1000);
        QTRY_VERIFY_WITH_TIMEOUT(link->port.isOpen(), wait_bound_ms);
        QTRY_COMPARE_WITH_TIMEOUT(sim->state_letter, 'D', wait_bound_ms);
        QVERIFY(run_lines_until(*sim, *link, [&] { return station->phase() == TestStation::Done; }, 10000, 2000));
        QCOMPARE(station->cycles.size(), 1);
        QVERIFY(station->current_cycle->amp_hours > 0.35);
        station->slot_blink(true);
        QVERIFY(!station->ui->laLostCommunication->isVisibleTo(station.get()));
    }
};

QTEST_MAIN(TestTesterLoss)
#include "tst_testerloss.moc"
