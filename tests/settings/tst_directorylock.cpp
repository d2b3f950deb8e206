#include "settings/directorylock.h"

#include "support/fsfaults.h"
#include "support/locktaker.h"
#include "support/testfiles.h"
#include "support/waitbound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A program that runs for the length of a test, its number taken.
class RunningProgram
{
public:
    bool start()
    {
        process.start(QStringLiteral("sleep"), {QStringLiteral("300")});
        return process.waitForStarted(wait_bound_ms);
    }
    ~RunningProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(wait_bound_ms);
        }
    }
    qint64 pid() const { return process.processId(); }

private:
    QProcess process;
};

// A kernel thread's number, or 0 where none is to be seen (a container).
qint64 kernel_thread_number()
{
    constexpr quint64 kernel_thread_flag = 0x00200000;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray stat = test_file_content(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 6 && (fields.at(6).toULongLong() & kernel_thread_flag))
            return pid;
    }
    return 0;
}

// The lock text this process writes, with the number and any of the other
// lines (1: program, 2: host name, 3: machine id, 4: boot id) replaced.
QByteArray lock_text(qint64 pid, const QMap<int, QByteArray> &lines = {})
{
    QList<QByteArray> text = DirectoryLock::contents().split('\n');
    text[0] = QByteArray::number(pid);
    for (auto line = lines.begin(); line != lines.end(); ++line)
        text[line.key()] = line.value();
    return text.join('\n');
}

const QByteArray other_id = "0123456789abcdef0123456789abcdef";

} // namespace

class TestDirectoryLock : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> temp;
    QString lock_path;
    QString guard_path;

    bool set_age(const QString &path, qint64 seconds)
    {
        QFile file(path);
        return file.open(QIODevice::Append)
               && file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
    }

    QStringList files() const
    {
        return QDir(temp->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    void init()
    {
        temp = std::make_unique<QTemporaryDir>();
        QVERIFY(temp->isValid());
        lock_path = temp->filePath(QStringLiteral("kelvane.lock"));
        guard_path = lock_path + QStringLiteral(".rmlock");
    }

    void cleanup()
    {
        clear_file_system_faults();
        temp.reset();
    }

    // Copies of the program before this lock (QLockFile) read it as held,
    // and its text is theirs.
    void writes_and_holds_what_qlockfile_does()
    {
        QByteArray model;
        {
            QLockFile qt_lock(temp->filePath(QStringLiteral("model.lock")));
            QVERIFY(qt_lock.tryLock(0));
            model = test_file_content(temp->filePath(QStringLiteral("model.lock")));
        }
        DirectoryLock lock(lock_path);
        QCOMPARE(lock.lock(), DirectoryLock::Taken);
        QVERIFY(lock.is_locked());
        QCOMPARE(test_file_content(lock_path), model);
        QCOMPARE(DirectoryLock::contents(), model);

        QLockFile qt_lock(lock_path);
        qt_lock.setStaleLockTime(0);
        QVERIFY(!qt_lock.tryLock(0));
        QCOMPARE(qt_lock.error(), QLockFile::LockFailedError);

        lock.unlock();
        QVERIFY(!lock.is_locked());
        QCOMPARE(files(), QStringList());
    }

    // Giving the lock back never removes a file another copy has put in its
    // place.
    void unlock_leaves_another_copys_file()
    {
        DirectoryLock lock(lock_path);
        QCOMPARE(lock.lock(), DirectoryLock::Taken);
        const QByteArray other = lock_text(ended_process_number());
        QVERIFY(QFile::remove(lock_path));
        QVERIFY(write_test_file(lock_path, other));
        lock.unlock();
        QCOMPARE(test_file_content(lock_path), other);
    }

    void a_file_that_cannot_be_made_is_no_other_copy()
    {
        fail_creating("/kelvane.lock", ENOSPC);
        DirectoryLock lock(lock_path);
        QCOMPARE(lock.lock(), DirectoryLock::CannotBeMade);
        QVERIFY(!lock.is_locked());
        QCOMPARE(files(), QStringList());
    }

    // Where the copy that wrote the lock has surely ended, the lock is taken
    // over, whatever its age and also where the file system gives no locks.
    void lock_of_a_copy_that_ended_is_taken_over_data()
    {
        // gone: no process has the number; unreaped: it was killed and its
        // parent has not collected it yet; own: this very process has it (a
        // container started again, numbers counting from 1 again); boot: an
        // earlier boot wrote it, and a running program has the number now;
        // kernel: a kernel thread has it; reused: a running program has it,
        // and nobody holds the flock.
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("flock_error");     // 0: the file system gives locks
        QTest::addColumn<QString>("guard");       // "": none; "ended": of a copy that ended; "empty": an old empty one
        for (const int error : {0, ENOLCK, EOPNOTSUPP, EINVAL})
            QTest::addRow("gone, flock error %d", error) << "gone" << error << "";
        for (const QString owner : {"unreaped", "own", "boot", "kernel"}) {
            QTest::addRow("%s", qPrintable(owner)) << owner << 0 << "";
            QTest::addRow("%s, no file-system locks", qPrintable(owner)) << owner << ENOLCK << "";
        }
        QTest::newRow("reused, file-system locks") << "reused" << 0 << "";
        QTest::newRow("gone with its guard") << "gone" << 0 << "ended";
        QTest::newRow("gone with its guard, no file-system locks") << "gone" << ENOLCK << "ended";
        QTest::newRow("gone beside an old empty guard") << "gone" << 0 << "empty";
        QTest::newRow("gone beside an old empty guard, no file-system locks") << "gone" << ENOLCK << "empty";
        QTest::newRow("own beside an old empty guard, no file-system locks") << "own" << ENOLCK << "empty";
    }

    void lock_of_a_copy_that_ended_is_taken_over()
    {
        QFETCH(QString, owner);
        QFETCH(int, flock_error);
        QFETCH(QString, guard);
        QMap<int, QByteArray> lines;
        qint64 pid = ended_process_number();
        RunningProgram running;
        pid_t unreaped = 0;
        if (owner == QLatin1String("own")) {
            pid = QCoreApplication::applicationPid();
        } else if (owner == QLatin1String("kernel")) {
            pid = kernel_thread_number();
            if (pid == 0)
                QSKIP("no kernel thread to be seen here");
        } else if (owner == QLatin1String("boot") || owner == QLatin1String("reused")) {
            QVERIFY(running.start());
            pid = running.pid();
            if (owner == QLatin1String("boot")) {
                if (QSysInfo::bootUniqueId().isEmpty())
                    QSKIP("no boot id here");
                lines[4] = "00000000-0000-0000-0000-000000000000";
            }
        } else if (owner == QLatin1String("unreaped")) {
            unreaped = ::fork();
            QVERIFY(unreaped >= 0);
            if (unreaped == 0)
                ::_exit(0);
            // Waited for, but left uncollected.
            siginfo_t info;
            QCOMPARE(::waitid(P_PID, id_t(unreaped), &info, WEXITED | WNOWAIT), 0);
            pid = unreaped;
        }
        QVERIFY(pid > 0);
        QVERIFY(write_test_file(lock_path, lock_text(pid, lines)));
        // However old it is.
        QVERIFY(set_age(lock_path, 30 * 24 * 3600));
        if (guard == QLatin1String("ended"))
            QVERIFY(write_test_file(guard_path, lock_text(ended_process_number())));
        if (guard == QLatin1String("empty")) {
            QVERIFY(write_test_file(guard_path, QByteArray()));
            QVERIFY(set_age(guard_path, 2 * 3600));
        }
        set_flock_error(flock_error);

        DirectoryLock lock(lock_path);
        const DirectoryLock::Result result = lock.lock();
        if (unreaped > 0)
            ::waitpid(unreaped, nullptr, 0);
        QCOMPARE(result, DirectoryLock::Taken);
        QCOMPARE(test_file_content(lock_path), DirectoryLock::contents());
        QCOMPARE(files(), QStringList{QStringLiteral("kelvane.lock")});
    }

    // Where the copy that wrote the lock may still run, the lock stays as it
    // is, whatever its age or the name of the program running now.
    void lock_of_a_copy_that_may_run_is_kept_data()
    {
        // copy: a running copy holds it; renamed: the same, its executable
        // moved aside since (an update); program: a running program has the
        // number; machine: another computer with this host name wrote it;
        // host: another computer wrote it; guard: a copy is making the guard
        // to take a lock over (an empty guard of a moment ago).
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("flock_error");
        for (const QString owner : {"copy", "renamed", "machine", "host"}) {
            QTest::addRow("%s", qPrintable(owner)) << owner << 0;
            QTest::addRow("%s, no file-system locks", qPrintable(owner)) << owner << ENOLCK;
        }
        QTest::newRow("program, no file-system locks") << "program" << ENOLCK;
        QTest::newRow("program, EOPNOTSUPP") << "program" << EOPNOTSUPP;
        QTest::newRow("guard in the making, no file-system locks") << "guard" << ENOLCK;
    }

    void lock_of_a_copy_that_may_run_is_kept()
    {
        QFETCH(QString, owner);
        QFETCH(int, flock_error);
        LockTaker copy;
        RunningProgram program;
        if (owner == QLatin1String("copy") || owner == QLatin1String("renamed")) {
            const QString executable = temp->filePath(QStringLiteral("battery_tester"));
            QVERIFY(QFile::copy(QStringLiteral(BT_LOCK_TAKER), executable));
            QVERIFY(copy.start(executable, lock_path, flock_error));
            copy.go();
            QCOMPARE(copy.line(), QByteArray("taken"));
            if (owner == QLatin1String("renamed")) {
                QVERIFY(QFile::rename(executable, executable + QStringLiteral(".old")));
                QVERIFY(QFile::copy(QStringLiteral(BT_LOCK_TAKER), executable));
            }
        } else if (owner == QLatin1String("program")) {
            QVERIFY(program.start());
            QVERIFY(write_test_file(lock_path, lock_text(program.pid())));
            QVERIFY(set_age(lock_path, 30 * 24 * 3600));
        } else if (owner == QLatin1String("machine")) {
            QVERIFY(write_test_file(lock_path, lock_text(ended_process_number(), {{3, other_id}})));
        } else if (owner == QLatin1String("host")) {
            QVERIFY(write_test_file(lock_path, lock_text(ended_process_number(),
                                                         {{2, QSysInfo::machineHostName().toUtf8() + "-other"},
                                                          {3, other_id}})));
        } else if (owner == QLatin1String("guard")) {
            QVERIFY(write_test_file(lock_path, lock_text(ended_process_number())));
            QVERIFY(write_test_file(guard_path, QByteArray()));
        }
        const QStringList names = files();
        const QByteArray text = test_file_content(lock_path);
        set_flock_error(flock_error);

        DirectoryLock lock(lock_path);
        QCOMPARE(lock.lock(), DirectoryLock::HeldByRunningCopy);
        QVERIFY(!lock.is_locked());
        QCOMPARE(files(), names);
        QCOMPARE(test_file_content(lock_path), text);
        if (owner == QLatin1String("copy") || owner == QLatin1String("renamed")) {
            // It gives the lock back when it ends, and the next copy takes it.
            QVERIFY(copy.finish());
            QVERIFY(!QFileInfo::exists(lock_path));
            QCOMPARE(lock.lock(), DirectoryLock::Taken);
        }
    }

    // Of copies that start at the same moment exactly one takes the lock,
    // also beside the lock and the guard of a copy that ended while taking a
    // lock over, where the file system gives no locks, and where a removal
    // takes long enough for another copy to replace the file meanwhile.
    void copies_taking_the_lock_at_once_data()
    {
        QTest::addColumn<int>("flock_error");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<int>("unlink_delay_ms");
        for (const int error : {0, ENOLCK}) {
            for (const bool ended : {false, true}) {
                for (const int delay : {0, 30}) {
                    QTest::addRow("%s, %s, %s", error ? "no file-system locks" : "file-system locks",
                                  ended ? "beside an ended copy's lock and guard" : "no lock there",
                                  delay ? "slow removals" : "fast removals")
                        << error << ended << delay;
                }
            }
        }
    }

    void copies_taking_the_lock_at_once()
    {
        QFETCH(int, flock_error);
        QFETCH(bool, ended);
        QFETCH(int, unlink_delay_ms);
        constexpr int rounds = 3;
        constexpr int count = 6;
        for (int round = 1; round <= rounds; ++round) {
            if (ended) {
                QVERIFY(write_test_file(lock_path, lock_text(ended_process_number())));
                QVERIFY(write_test_file(guard_path, lock_text(ended_process_number())));
            }
            LockTaker takers[count];
            for (LockTaker &taker : takers)
                QVERIFY(taker.start(QStringLiteral(BT_LOCK_TAKER), lock_path, flock_error, unlink_delay_ms));
            // Copies started together still come a few milliseconds apart,
            // less than a slow removal takes.
            for (LockTaker &taker : takers) {
                taker.go();
                QThread::msleep(7);
            }
            QByteArrayList results;
            LockTaker *holder = nullptr;
            for (LockTaker &taker : takers) {
                results << taker.line();
                if (results.last() == "taken")
                    holder = &taker;
            }
            const QString seen = QStringLiteral("round %1: %2").arg(round).arg(QString::fromLatin1(results.join(' ')));
            QVERIFY2(results.count("taken") == 1 && results.count("held") == count - 1, qPrintable(seen));
            QVERIFY2(test_file_content(lock_path).startsWith(QByteArray::number(holder->pid()) + '\n'),
                     qPrintable(seen));
            QVERIFY2(!QFileInfo::exists(guard_path), qPrintable(seen));
            for (LockTaker &taker : takers)
                QVERIFY2(taker.finish(), qPrintable(taker.error_output()));
            QCOMPARE(files(), QStringList());
        }
    }
};

QTEST_MAIN(TestDirectoryLock)
#include "tst_directorylock.moc"
