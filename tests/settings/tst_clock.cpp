#include "settings/clock.h"

#include <QElapsedTimer>
#include <QtTest>
#include <algorithm>

namespace {

// Both clocks count the same seconds (the one under test also counts a
// suspend, which no test run sees), so beyond this the difference is no
// rounding of whole milliseconds.
constexpr qint64 rounding_ms = 2;

// A reading of the clock under test with the reference read on either side
// of it: whatever takes the processor away between the two clocks widens the
// bracket instead of failing a comparison.
struct Bracketed
{
    qint64 before_ns;
    qint64 ms;
    qint64 after_ns;
};

Bracketed read_bracketed(const QElapsedTimer &reference)
{
    Bracketed reading;
    reading.before_ns = reference.nsecsElapsed();
    reading.ms = Clock::monotonic_ms();
    reading.after_ns = reference.nsecsElapsed();
    return reading;
}

// What the reference saw pass between two readings: at least and at most.
qint64 least_ms(const Bracketed &from, const Bracketed &to)
{
    return (to.before_ns - from.after_ns) / 1000000;
}

qint64 most_ms(const Bracketed &from, const Bracketed &to)
{
    return (to.after_ns - from.before_ns) / 1000000 + 1;
}

// Empty when the clock moved on between the readings as the reference did,
// with advanced_ms of pinned time in between (the later of the two counts,
// at the most both); otherwise what it did.
QString pace_fault(const Bracketed &from, const Bracketed &to, qint64 advanced_ms = 0)
{
    const qint64 moved = to.ms - from.ms;
    const qint64 least = std::max(advanced_ms, least_ms(from, to));
    const qint64 most = advanced_ms + most_ms(from, to);
    if (moved >= least - rounding_ms && moved <= most + rounding_ms)
        return QString();
    return QStringLiteral("the clock moved %1 ms, the reference %2 to %3 ms, advanced %4 ms")
        .arg(moved).arg(least_ms(from, to)).arg(most_ms(from, to)).arg(advanced_ms);
}

} // namespace

// The clock as production reads it: nothing pinned.
class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(!Clock::is_pinned()); }
    void cleanup() { Clock::reset(); }

    void monotonic_reading_keeps_real_time_data()
    {
        QTest::addColumn<int>("interval_ms");
        QTest::newRow("asleep 300 ms") << 300;
        QTest::newRow("asleep 50 ms") << 50;
    }

    void monotonic_reading_keeps_real_time()
    {
        QFETCH(int, interval_ms);
        QElapsedTimer reference;
        reference.start();
        const Bracketed from = read_bracketed(reference);
        QTest::qSleep(interval_ms);
        const Bracketed to = read_bracketed(reference);
        const QString fault = pace_fault(from, to);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Read as fast as it goes for more than a second, so that the system's
    // seconds roll over at least once in between.
    void monotonic_reading_never_decreases()
    {
        QElapsedTimer reference;
        reference.start();
        const Bracketed first = read_bracketed(reference);
        qint64 previous = first.ms;
        qint64 readings = 0;
        while (reference.elapsed() < 1100) {
            const qint64 ms = Clock::monotonic_ms();
            if (ms < previous)
                QFAIL(qPrintable(QStringLiteral("reading %1 went back from %2 to %3 ms")
                                     .arg(readings).arg(previous).arg(ms)));
            previous = ms;
            ++readings;
        }
        QVERIFY2(readings > 1000, qPrintable(QString::number(readings)));
        const QString fault = pace_fault(first, read_bracketed(reference));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // After a pinned stretch the reading goes on from the later of the
    // pinned reading and the system's own: it neither goes back nor loses
    // the real time the stretch lasted.
    void pinned_stretch_leaves_the_reading_going_on_data()
    {
        QTest::addColumn<qint64>("advance_ms");
        QTest::addColumn<int>("pinned_for_ms");  // real time spent pinned
        QTest::newRow("an hour on at once") << qint64(3600 * 1000) << 0;
        QTest::newRow("an hour on in 200 ms") << qint64(3600 * 1000) << 200;
        QTest::newRow("nothing on in 300 ms") << qint64(0) << 300;
        QTest::newRow("100 ms on in 300 ms") << qint64(100) << 300;
    }

    void pinned_stretch_leaves_the_reading_going_on()
    {
        QFETCH(qint64, advance_ms);
        QFETCH(int, pinned_for_ms);
        QElapsedTimer reference;
        reference.start();
        const Bracketed before = read_bracketed(reference);
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
        Clock::advance_ms(advance_ms);
        const qint64 last_pinned = Clock::monotonic_ms();
        if (pinned_for_ms > 0)
            QTest::qSleep(pinned_for_ms);
        Clock::reset();
        const Bracketed after = read_bracketed(reference);

        QVERIFY2(after.ms >= last_pinned, qPrintable(QStringLiteral("%1 ms after the pinned %2 ms")
                                                         .arg(after.ms).arg(last_pinned)));
        const QString stretch_fault = pace_fault(before, after, advance_ms);
        QVERIFY2(stretch_fault.isEmpty(), qPrintable(stretch_fault));

        // And from there on at the system's pace.
        QTest::qSleep(100);
        const QString fault = pace_fault(after, read_bracketed(reference));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_MAIN(TestClock)
#include "tst_clock.moc"
