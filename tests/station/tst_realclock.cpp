#include "settings/clock.h"

#include "support/processstate.h"
#include "support/realtimedischarge.h"
#include "support/waitbound.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

constexpr int discharge_lines = 24;
constexpr qint64 hour_ms = 3600 * 1000;
// Two runs of the same lines drift apart by what the machine's load does to
// their timers; a stepped wall clock moves a line by an hour.
constexpr double jitter_s = 5.0;

double amp_hours_in(double ms)
{
    return RealTimeDischarge::current_a * ms / 3.6e6;
}

// One run of the helper: what it printed, by name, and its data log.
struct ChildRun
{
    QTemporaryDir dir;
    QProcess process;
    QMap<QString, QList<qint64>> walls;
    double amp_hours = 0;
    QVector<RealTimeDischarge::DataLine> lines;
    QString failure;

    QString stamp_file() const { return dir.filePath(QStringLiteral("faketime")); }
};

// Starts the helper under libfaketime, the wall clock stepped from the
// timestamp file when stepped is set, the monotonic clocks left alone. The
// file starts with the clock's offset.
void start_child(ChildRun &run, bool stepped, const QByteArray &offset = "+0")
{
    QFile stamp(run.stamp_file());
    if (!run.dir.isValid() || !stamp.open(QIODevice::WriteOnly) || stamp.write(offset + '\n') != offset.size() + 1) {
        run.failure = QStringLiteral("cannot write %1").arg(run.stamp_file());
        return;
    }
    stamp.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(BT_FAKETIME_LIBRARY));
    environment.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    environment.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), run.stamp_file());
    // A preloaded library comes before the sanitizer's runtime.
    QStringList asan = environment.value(QStringLiteral("ASAN_OPTIONS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    asan << QStringLiteral("verify_asan_link_order=0");
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan.join(QLatin1Char(':')));
    run.process.setProcessEnvironment(environment);
    QStringList arguments {run.dir.path(), QString::number(discharge_lines)};
    if (stepped)
        arguments << run.stamp_file();
    run.process.start(QStringLiteral(BT_UNPINNED_DISCHARGE), arguments);
}

void finish_child(ChildRun &run)
{
    if (!run.failure.isEmpty())
        return;
    if (!run.process.waitForFinished(wait_bound_ms) || run.process.exitStatus() != QProcess::NormalExit
        || run.process.exitCode() != 0) {
        run.failure = QStringLiteral("the helper under libfaketime ") + describe_process(run.process);
        run.process.kill();
        return;
    }
    for (const QByteArray &line : run.process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2 && fields.at(0) == "amp_hours")
            run.amp_hours = fields.at(1).toDouble();
        if (fields.size() == 3 && fields.at(0).startsWith("wall_"))
            run.walls[QString::fromLatin1(fields.at(0))] = {fields.at(1).toLongLong(), fields.at(2).toLongLong()};
    }
    run.lines = RealTimeDischarge::read_data_lines(run.dir.filePath(QStringLiteral("Pack A_SN7.csv")));
    if (run.walls.size() != 2 || run.lines.size() < discharge_lines)
        run.failure = QStringLiteral("the helper printed %1 wall readings and logged %2 lines")
                          .arg(run.walls.size()).arg(run.lines.size());
}

// How far the wall clock moved across the named moment of a run.
qint64 wall_step_ms(const ChildRun &run, const QString &name)
{
    const QList<qint64> wall = run.walls.value(name);
    return wall.size() == 2 ? wall.at(1) - wall.at(0) : 0;
}

} // namespace

// Stations on the clock as production reads it: nothing pinned.
class TestRealClock : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(!Clock::is_pinned()); }

    // A few seconds at a known current count what the current over the real
    // time makes, and the time column counts the real seconds. A line on its
    // way when the discharge begins (a busy machine) carries no current: it
    // makes no data line and counts no amp-hours.
    void discharge_counts_real_time_data()
    {
        QTest::addColumn<bool>("line_on_its_way");
        QTest::newRow("switch between lines") << false;
        QTest::newRow("a line on its way at the switch") << true;
    }

    void discharge_counts_real_time()
    {
        QFETCH(bool, line_on_its_way);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data_path = dir.filePath(QStringLiteral("Pack A_SN7.csv"));
        RealTimeDischarge discharge(data_path, dir.filePath(QStringLiteral("Pack A_SN7.txt")));
        QVERIFY2(discharge.run(discharge_lines, {}, line_on_its_way), qPrintable(discharge.error));

        const double expected_ah = amp_hours_in(discharge.counted_real_ms());
        QVERIFY2(std::fabs(discharge.counted_ah() - expected_ah) <= 0.03 * expected_ah,
                 qPrintable(QStringLiteral("%1 Ah counted, %2 Ah in %3 ms")
                                .arg(discharge.counted_ah()).arg(expected_ah).arg(discharge.counted_real_ms())));
        const QVector<RealTimeDischarge::DataLine> lines = RealTimeDischarge::read_data_lines(data_path);
        QVERIFY2(lines.size() >= discharge_lines, qPrintable(QString::number(lines.size())));
        // Rounded to the column's tenth of a second.
        const double least_s = discharge.section_least_ms() / 1000 - 0.06;
        const double most_s = discharge.section_most_ms() / 1000 + 0.06;
        QVERIFY2(lines.last().seconds >= least_s && lines.last().seconds <= most_s,
                 qPrintable(QStringLiteral("last line at %1 s, %2 to %3 s passed")
                                .arg(lines.last().seconds).arg(least_s).arg(most_s)));
    }

    // A faked clock that cannot run is told by how the helper ended and
    // what libfaketime printed: here it cannot read the offset and names it.
    void a_faked_clock_that_cannot_run_is_told()
    {
        QVERIFY2(QFileInfo(QStringLiteral(BT_FAKETIME_LIBRARY)).isFile(),
                 "no libfaketime.so.1 at " BT_FAKETIME_LIBRARY ": install the package faketime and configure again");
        ChildRun run;
        start_child(run, false, "not-a-clock");
        finish_child(run);
        const QString printed = run.failure.section(QStringLiteral("; its standard error:\n"), 1);
        QVERIFY2(run.failure.startsWith(QStringLiteral("the helper under libfaketime exited with code ")),
                 qPrintable(run.failure));
        QVERIFY2(printed.contains(QStringLiteral("not-a-clock")), qPrintable(run.failure));
    }

    // The wall clock stepped an hour back and later on again (a time
    // synchronisation) under a running discharge leaves its amp-hours and its
    // time column as a run without a step has them. Only the system can step
    // its wall clock under the code, so both runs are helper processes with
    // libfaketime preloaded.
    void stepped_wall_clock_changes_no_amp_hour_or_second()
    {
        QVERIFY2(QFileInfo(QStringLiteral(BT_FAKETIME_LIBRARY)).isFile(),
                 "no libfaketime.so.1 at " BT_FAKETIME_LIBRARY ": install the package faketime and configure again");
        ChildRun unstepped;
        ChildRun stepped;
        start_child(unstepped, false);
        start_child(stepped, true);
        finish_child(unstepped);
        finish_child(stepped);
        QVERIFY2(unstepped.failure.isEmpty(), qPrintable(unstepped.failure));
        QVERIFY2(stepped.failure.isEmpty(), qPrintable(stepped.failure));

        // The step really happened in the stepped run, and only there.
        const qint64 back_ms = wall_step_ms(stepped, QStringLiteral("wall_back"));
        const qint64 on_ms = wall_step_ms(stepped, QStringLiteral("wall_on"));
        QVERIFY2(std::abs(back_ms + hour_ms) < 60000 && std::abs(on_ms - hour_ms) < 60000,
                 qPrintable(QStringLiteral("the wall clock stepped by %1 ms and %2 ms instead of an hour back "
                                           "and on: did libfaketime (package faketime) load? The helper %3")
                                .arg(back_ms).arg(on_ms).arg(describe_process(stepped.process))));
        for (const QString &name : {QStringLiteral("wall_back"), QStringLiteral("wall_on")})
            QVERIFY2(std::abs(wall_step_ms(unstepped, name)) < 60000, qPrintable(name));

        // Line by line, as far as both runs went.
        const double jitter_ah = amp_hours_in(jitter_s * 1000);
        for (int i = 0; i < discharge_lines; ++i) {
            const RealTimeDischarge::DataLine &a = unstepped.lines.at(i);
            const RealTimeDischarge::DataLine &b = stepped.lines.at(i);
            QVERIFY2(std::fabs(a.seconds - b.seconds) <= jitter_s && std::fabs(a.amp_hours - b.amp_hours) <= jitter_ah,
                     qPrintable(QStringLiteral("line %1: %2 s, %3 Ah unstepped; %4 s, %5 Ah stepped")
                                    .arg(i + 1).arg(a.seconds).arg(a.amp_hours).arg(b.seconds).arg(b.amp_hours)));
        }
        QVERIFY2(std::fabs(unstepped.amp_hours - stepped.amp_hours) <= jitter_ah,
                 qPrintable(QStringLiteral("%1 Ah unstepped, %2 Ah stepped").arg(unstepped.amp_hours).arg(stepped.amp_hours)));
    }
};

QTEST_MAIN(TestRealClock)
#include "tst_realclock.moc"
