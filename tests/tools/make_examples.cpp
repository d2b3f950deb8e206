// Writes the sample data log and event log of examples/: a two-cycle test of
// a small pack, run by a real station on the simulated tester with the clock
// pinned, so that a newcomer has something to load without a tester.
//
//   make_examples OUTPUT_FOLDER
//
// The logs come from the application's own writers; this program only plays
// the pack and the technician, then copies the two files out. A log already
// there that differs only in the build named on its "Software Version:"
// lines is kept as it is.

#include "device/kelvane.h"
#include "settings/clock.h"
#include "station/teststation.h"
#include "ui_teststation.h"

#include "support/modalanswerer.h"
#include "support/simulatedtester.h"
#include "support/stationdriver.h"
#include "support/stationenvironment.h"
#include "support/testerline.h"
#include "support/testfiles.h"
#include "support/windowdriver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <cstdio>

namespace {

// One status line a minute keeps an hour's charge to sixty data lines.
constexpr qint64 step_ms = 60000;

int fail(const QString &what)
{
    std::fprintf(stderr, "make_examples: %s\n", qPrintable(what));
    return 1;
}

// True when the two logs differ at most in the values of their "Software
// Version:" lines, which name the build that wrote them.
bool same_but_for_the_build(const QByteArray &log, const QByteArray &other)
{
    const QList<QByteArray> lines = log.split('\n');
    const QList<QByteArray> other_lines = other.split('\n');
    if (lines.size() != other_lines.size())
        return false;
    const QByteArray version("Software Version:");
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i) != other_lines.at(i)
            && !(lines.at(i).startsWith(version) && other_lines.at(i).startsWith(version)))
            return false;
    }
    return true;
}

// Puts a copy of source at target, unless target holds the same log but for
// the build: a run that changes nothing else leaves the tracked examples as
// they are. kept says which.
bool put_in_place(const QString &source, const QString &target, bool &kept)
{
    kept = same_but_for_the_build(test_file_content(source), test_file_content(target));
    if (kept)
        return true;
    QFile::remove(target);
    return QFile::copy(source, target);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: make_examples OUTPUT_FOLDER"));
    const QString output = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(output))
        return fail(QStringLiteral("cannot create %1").arg(output));

    StationEnvironment environment;
    if (!environment.ok())
        return fail(QStringLiteral("no settings directory"));
    // The tester's first line comes a minute later, and Start with it: 09:00.
    Clock::set(QDateTime(QDate(2026, 3, 2), QTime(8, 59, 0)));

    // A 6S 1300 mAh pack off the shelf at storage charge, charged and
    // discharged at 1C.
    SimulatedTester sim;
    if (!sim.is_open())
        return fail(QStringLiteral("no pseudo-terminal"));
    sim.capacity_ah = 1.3;
    sim.full_voltage = 25.2;
    sim.empty_voltage = 19.8;
    sim.internal_resistance_ohm = 0.08;
    sim.discharge_current_a = 1.3;
    sim.charge_current_a = 1.3;
    sim.discharged_ah = 0.6;

    // The station owns the link.
    auto *link = new Kelvane(sim.slave_name());
    TestStation station(nullptr, link);
    if (!link->port.isOpen())
        return fail(QStringLiteral("cannot open %1").arg(sim.slave_name()));
    station.log_directory = environment.path(QString());
    station.show();

    // The technician fills in the panel.
    type_into(station.ui->leProfileName, QStringLiteral("LiPo 6S 1300"));
    type_into(station.ui->leSerialNumber, QStringLiteral("SN0417"));
    type_into(station.ui->leMaxChargeTime, QStringLiteral("1"));
    type_into(station.ui->leLowVoltageCutoff, QStringLiteral("21"));
    type_into(station.ui->leFinalCharge, QStringLiteral("22.8"));
    type_into(station.ui->leInternalResistanceTestIntervalAh, QStringLiteral("0.3"));
    station.ui->sbNumberOfCycles->setValue(2);
    if (station.profile_name != QLatin1String("LiPo 6S 1300") || station.serial_number != QLatin1String("SN0417")
        || station.max_charge_time_s != 3600 || station.low_voltage_cutoff != 21.0 || station.final_voltage != 22.8
        || station.ir_test_interval_ah != 0.3 || station.number_of_cycles != 2
        || !station.measure_internal_resistance || station.detect_full_charge || station.prompt_to_discharge)
        return fail(QStringLiteral("the panel did not take the test parameters"));

    // Any box at all means the run went wrong; it is answered so that
    // nothing waits, and reported.
    ModalAnswerer answerer;
    if (!send_tester_line(sim, *link, step_ms))
        return fail(QStringLiteral("the link heard no tester line"));
    station.ui->pbStartSkip->click();
    if (station.phase() != TestStation::Charging)
        return fail(QStringLiteral("Start did not begin the test"));
    // The pack ages a little before its second discharge, so that the two
    // cycles do not draw one over the other.
    bool aged_yet = false;
    auto aged = [&] {
        if (station.cycles.size() == 2 && !aged_yet) {
            aged_yet = true;
            sim.capacity_ah = 1.2;
            sim.internal_resistance_ohm = 0.09;
        }
        return station.phase() == TestStation::Done;
    };
    if (!run_lines_until(sim, *link, aged, step_ms, 2000))
        return fail(QStringLiteral("the test did not finish (phase %1)").arg(station.phase()));
    if (answerer.seen() > 0)
        return fail(QStringLiteral("a box came up: %1").arg(answerer.texts.join(QStringLiteral(" / "))));
    if (station.cycles.size() != 2)
        return fail(QStringLiteral("%1 cycles instead of 2").arg(station.cycles.size()));

    const QString data_path = station.data_log->fileName();
    const QString event_path = station.event_log->fileName();
    station.close_log_files();
    for (const QString &path : {data_path, event_path}) {
        const QString target = QDir(output).filePath(QFileInfo(path).fileName());
        bool kept = false;
        if (!put_in_place(path, target, kept))
            return fail(QStringLiteral("cannot write %1").arg(target));
        std::printf("%s%s\n", qPrintable(QDir::toNativeSeparators(target)),
                    kept ? " (kept as it was)" : "");
    }
    Clock::reset();
    return 0;
}
