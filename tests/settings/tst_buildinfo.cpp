#include "settings/buildinfo.h"

#include "support/processstate.h"
#include "support/waitbound.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString fallback_id = QStringLiteral("58751da");
const QString date_format = QStringLiteral("MMM d yyyy");

// The checkout this test was compiled from.
QString source_root()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
}

// Runs the program in the folder; false when it cannot run or fails, with
// the command, how it ended and what it printed in failure. Its standard
// output, trimmed, goes to out.
bool run(const QString &program, const QStringList &arguments, const QString &folder, QString *out = nullptr,
         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(), QString *failure = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool ended = process.waitForFinished(wait_bound_ms);
    if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (failure)
            *failure = (QStringList{program} + arguments).join(QLatin1Char(' ')) + QLatin1Char(' ')
                       + describe_process(process);
        return false;
    }
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return true;
}

bool git(const QStringList &arguments, const QString &folder, QString *out = nullptr)
{
    return run(QStringLiteral("git"),
               QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Test"), QStringLiteral("-c"),
                           QStringLiteral("user.email=test@example.invalid")}
                   + arguments,
               folder, out);
}

} // namespace

// The stamp the build wrote, and the script that writes it run on a
// repository of the test's own.
class TestBuildInfo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    // Why the last write_stamp() gave no header.
    QString stamp_failure;

    QString stamp_path() const { return dir.filePath(QStringLiteral("buildstamp.h")); }

    // Runs the stamp script on the folder, in the environment and behind the
    // launcher's words when there are any; the header it wrote, or nothing
    // with the reason in stamp_failure.
    QString write_stamp(const QString &folder,
                        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                        QStringList launcher = QStringList())
    {
        stamp_failure.clear();
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        const QString git_path = QStandardPaths::findExecutable(QStringLiteral("git"));
        launcher << cmake << QStringLiteral("-DSOURCE_DIR=") + folder << QStringLiteral("-DGIT_EXECUTABLE=") + git_path
                 << QStringLiteral("-DOUTPUT=") + stamp_path() << QStringLiteral("-P")
                 << source_root() + QStringLiteral("/cmake/buildstamp.cmake");
        const QString program = launcher.takeFirst();
        if (!run(program, launcher, folder, nullptr, environment, &stamp_failure))
            return QString();
        QFile file(stamp_path());
        if (!file.open(QIODevice::ReadOnly)) {
            stamp_failure = QStringLiteral("cannot read %1: %2").arg(stamp_path(), file.errorString());
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }

    // The date that the stamp script writes on the clock of faketime's
    // spec; nothing, with the reason in stamp_failure, where it cannot run.
    QString date_on_faked_clock(const QString &spec)
    {
        const QString plain = dir.filePath(QStringLiteral("clocked"));
        if (!QDir().mkpath(plain)) {
            stamp_failure = QStringLiteral("cannot make ") + plain;
            return QString();
        }
        QProcessEnvironment environment = utc_environment();
        // Only the wall clock leaps: the waits for git go by the other one.
        environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        const QString date = stamped_date(write_stamp(plain, environment, {faketime(), QStringLiteral("-f"), spec}));
        if (date.isEmpty() && stamp_failure.isEmpty())
            stamp_failure = QStringLiteral("the stamp holds no date");
        return date;
    }

    static QString faketime() { return QStandardPaths::findExecutable(QStringLiteral("faketime")); }

    static QString stamped_id(const QString &header)
    {
        return QRegularExpression(QStringLiteral("#define BT_BUILD_ID \"([^\"]*)\"")).match(header).captured(1);
    }

    static QString stamped_date(const QString &header)
    {
        return QRegularExpression(QStringLiteral("#define BT_BUILD_DATE \"([^\"]*)\"")).match(header).captured(1);
    }

    // The stamp's environment with its clock read in UTC, and without a
    // reproducible build's date that the suite may have been given.
    static QProcessEnvironment utc_environment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("SOURCE_DATE_EPOCH"));
        // POSIX form: needs no time zone files.
        environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC0"));
        return environment;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void id_is_the_fallback_or_a_short_hash()
    {
        const QRegularExpression short_hash(QStringLiteral("^[0-9a-f]{7,12}\\+?$"));
        QVERIFY2(build_id == fallback_id || short_hash.match(build_id).hasMatch(), qPrintable(build_id));
    }

    void id_names_a_commit_of_the_checkout()
    {
        QString top;
        if (!git({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, source_root(), &top)
            || QFileInfo(top).canonicalFilePath() != QFileInfo(source_root()).canonicalFilePath())
            QSKIP("the sources are not a git checkout");
        QString hash = build_id;
        if (hash.endsWith(QLatin1Char('+')))
            hash.chop(1);
        QVERIFY2(git({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                      hash + QStringLiteral("^{commit}")},
                     source_root()),
                 qPrintable(build_id));
    }

    void date_reads_as_month_day_year_in_english()
    {
        const QDate date = QLocale::c().toDate(build_date, date_format);
        QVERIFY2(date.isValid(), qPrintable(build_date));
        // No zero or blank before a one-digit day.
        QCOMPARE(QLocale::c().toString(date, date_format), build_date);
    }

    void date_is_the_day_this_was_built()
    {
        // The stamp is written just before the code that links into this
        // executable; a build may have run over midnight.
        const QDate linked = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date();
        const QDate stamped = QLocale::c().toDate(build_date, date_format);
        QVERIFY2(stamped == linked || stamped == linked.addDays(-1),
                 qPrintable(build_date + QStringLiteral(" for an executable of ") + linked.toString(Qt::ISODate)));
    }

    void script_takes_the_commit_and_marks_changes()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
            QSKIP("cmake or git is not installed");
        const QString repo = dir.filePath(QStringLiteral("repo"));
        QVERIFY(QDir().mkpath(repo));

        QCOMPARE(stamped_id(write_stamp(repo)), fallback_id);

        QVERIFY(git({QStringLiteral("init"), QStringLiteral("-q")}, repo));
        QFile file(repo + QStringLiteral("/a.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("one\n");
        file.close();
        QVERIFY(git({QStringLiteral("add"), QStringLiteral("a.txt")}, repo));
        QVERIFY(git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("one")}, repo));
        QString first;
        QVERIFY(git({QStringLiteral("rev-parse"), QStringLiteral("--short=7"), QStringLiteral("HEAD")}, repo, &first));
        QVERIFY(!first.isEmpty());
        const QString header = write_stamp(repo);
        QCOMPARE(stamped_id(header), first);
        QVERIFY2(header.contains(QStringLiteral("#define BT_BUILD_DATE \"") + build_date.left(4)), qPrintable(header));

        // A folder inside the checkout is not a checkout of its own.
        QVERIFY(QDir().mkpath(repo + QStringLiteral("/sub")));
        QCOMPARE(stamped_id(write_stamp(repo + QStringLiteral("/sub"))), fallback_id);

        // Untracked files are no change to what is built from the commit.
        QFile untracked(repo + QStringLiteral("/notes.txt"));
        QVERIFY(untracked.open(QIODevice::WriteOnly));
        untracked.close();
        QCOMPARE(stamped_id(write_stamp(repo)), first);

        QVERIFY(file.open(QIODevice::Append));
        file.write("two\n");
        file.close();
        QCOMPARE(stamped_id(write_stamp(repo)), first + QLatin1Char('+'));

        QVERIFY(git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("-m"),
                     QStringLiteral("two")},
                    repo));
        QString second;
        QVERIFY(git({QStringLiteral("rev-parse"), QStringLiteral("--short=7"), QStringLiteral("HEAD")}, repo, &second));
        QVERIFY(second != first);
        QCOMPARE(stamped_id(write_stamp(repo)), second);
    }

    void script_writes_the_day_of_its_clock_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one-digit day") << QDate(2026, 12, 6) << QStringLiteral("Dec 6 2026");
        QTest::newRow("two-digit day") << QDate(2026, 3, 17) << QStringLiteral("Mar 17 2026");
        QTest::newRow("new year") << QDate(2027, 1, 1) << QStringLiteral("Jan 1 2027");
        QTest::newRow("end of january") << QDate(2026, 1, 31) << QStringLiteral("Jan 31 2026");
        QTest::newRow("end of april") << QDate(2026, 4, 30) << QStringLiteral("Apr 30 2026");
        QTest::newRow("leap day") << QDate(2028, 2, 29) << QStringLiteral("Feb 29 2028");
        QTest::newRow("new year's eve") << QDate(2026, 12, 31) << QStringLiteral("Dec 31 2026");
        // 08 and 09 are no octal numbers.
        QTest::newRow("august 9") << QDate(2026, 8, 9) << QStringLiteral("Aug 9 2026");
        QTest::newRow("september 8") << QDate(2026, 9, 8) << QStringLiteral("Sep 8 2026");
    }

    void script_writes_the_day_of_its_clock()
    {
        QFETCH(QDate, day);
        QFETCH(QString, expected);
        if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty())
            QSKIP("cmake is not installed");
        const QString plain = dir.filePath(QStringLiteral("dated"));
        QVERIFY(QDir().mkpath(plain));
        // The reproducible-builds clock, which CMake reads in place of its own.
        QProcessEnvironment environment = utc_environment();
        environment.insert(QStringLiteral("SOURCE_DATE_EPOCH"),
                           QString::number(QDateTime(day, QTime(12, 0), Qt::UTC).toSecsSinceEpoch()));
        const QString header = write_stamp(plain, environment);
        QCOMPARE(stamped_date(header), expected);
    }

    void script_reads_the_clock_once()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty() || faketime().isEmpty())
            QSKIP("cmake or faketime is not installed");
        // Every reading of this clock is a year, a month and a day or so later
        // than the one before, so a date put together from two readings is
        // none of the readings.
        const QDateTime start(QDate(2026, 1, 31), QTime(12, 0), Qt::UTC);
        const qint64 step = 398 * 24 * 3600;
        const QString clock = QLatin1Char('@') + start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                              + QStringLiteral(" i") + QString::number(step);
        // Where /dev/shm cannot be written, faketime says "sem_open:
        // Permission denied" and runs nothing.
        const QString date = date_on_faked_clock(clock);
        QVERIFY2(!date.isEmpty(), qPrintable(stamp_failure));
        // CMake may read the clock for itself before the script does.
        QStringList readings;
        for (int i = 0; i < 64; ++i)
            readings << QLocale::c().toString(start.addSecs(i * step).date(), date_format);
        QVERIFY2(readings.contains(date),
                 qPrintable(date + QStringLiteral(" is none of the readings ") + readings.mid(0, 3).join(QStringLiteral(", "))
                            + QStringLiteral(" and on")));
    }

    // A faked clock that cannot run is told by how faketime ended and what
    // it printed: here libfaketime cannot read the spec and names it.
    void a_faked_clock_that_cannot_run_is_told()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty() || faketime().isEmpty())
            QSKIP("cmake or faketime is not installed");
        const QString spec = QStringLiteral("not-a-clock");
        QVERIFY(date_on_faked_clock(spec).isEmpty());
        const QString printed = stamp_failure.section(QStringLiteral("; its standard error:\n"), 1);
        QVERIFY2(stamp_failure.startsWith(faketime() + QLatin1Char(' ')), qPrintable(stamp_failure));
        QVERIFY2(stamp_failure.contains(QStringLiteral(" exited with code ")), qPrintable(stamp_failure));
        QVERIFY2(printed.contains(spec), qPrintable(stamp_failure));
    }

    void script_leaves_an_unchanged_stamp_alone()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty())
            QSKIP("cmake is not installed");
        const QString plain = dir.filePath(QStringLiteral("plain"));
        QVERIFY(QDir().mkpath(plain));
        const QString header = write_stamp(plain);
        QVERIFY2(!header.isEmpty(), qPrintable(stamp_failure));
        // An old time shows whether the second run wrote the file again.
        const QDateTime old_time = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
        {
            QFile file(stamp_path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old_time, QFileDevice::FileModificationTime));
        }
        QCOMPARE(write_stamp(plain), header);
        QCOMPARE(QFileInfo(stamp_path()).lastModified(), old_time);

        QFile file(stamp_path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("// stale\n");
        file.close();
        QCOMPARE(write_stamp(plain), header);
    }
};

QTEST_GUILESS_MAIN(TestBuildInfo)
#include "tst_buildinfo.moc"
