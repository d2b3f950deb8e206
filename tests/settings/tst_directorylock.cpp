#include "settings/directorylock.h"

#include "support/fsfaults.h"
#include "support/locktaker.h"
#include "support/runningprogram.h"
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
#include <vector>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

// A running process of another user, whose open files this one may not look
// at; 0 when there is none.
qint64 hidden_process_number()
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && !QDir(QStringLiteral("/proc/%1/fd").arg(pid)).isReadable()
            && !test_file_content(QStringLiteral("/proc/%1/stat").arg(pid)).contains(") Z "))
            return pid;
    }
    return 0;
}

// What starts a program as a user that may not look at this one's files:
// nobody's, for root; nothing for another user, who may not anyway.
QStringList as_another_user()
{
    if (::geteuid() != 0)
        return {};
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups"), QStringLiteral("--")};
}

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
        // kernel: a kernel thread has it; reused: a running program has it
        // (the number reused after a crash), and holds no lock file open;
        // empty: a copy was cut off before it wrote its lines (killed, or a
        // power cut before the file system wrote them), a month ago; cut: the
        // same, halfway through its lines; zeros: the same, the file system
        // having kept its size but not its bytes; empty, read: a program
        // holds the empty lock open, for reading only.
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("flock_error");     // 0: the file system gives locks
        QTest::addColumn<QString>("guard");       // "": none; "ended": of a copy that ended; "empty": cut off
        for (const int error : {0, ENOLCK, EOPNOTSUPP, EINVAL})
            QTest::addRow("gone, flock error %d", error) << "gone" << error << "";
        for (const QString owner : {"unreaped", "own", "boot", "kernel", "reused", "empty", "cut", "zeros",
                                    "empty, read"}) {
            QTest::addRow("%s", qPrintable(owner)) << owner << 0 << "";
            QTest::addRow("%s, no file-system locks", qPrintable(owner)) << owner << ENOLCK << "";
        }
        QTest::newRow("reused, EOPNOTSUPP") << "reused" << EOPNOTSUPP << "";
        QTest::newRow("gone with its guard") << "gone" << 0 << "ended";
        QTest::newRow("gone with its guard, no file-system locks") << "gone" << ENOLCK << "ended";
        for (const QString guard : {"empty", "empty, two hours old", "empty, two hours ahead"}) {
            QTest::addRow("gone beside an %s guard", qPrintable(guard)) << "gone" << 0 << guard;
            QTest::addRow("gone beside an %s guard, no file-system locks", qPrintable(guard))
                << "gone" << ENOLCK << guard;
        }
        QTest::newRow("own beside an empty guard, no file-system locks") << "own" << ENOLCK << "empty";
        QTest::newRow("empty beside an empty guard, no file-system locks") << "empty" << ENOLCK << "empty";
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
        QByteArray text = lock_text(pid, lines);
        if (owner.startsWith(QLatin1String("empty")))
            text.clear();
        else if (owner == QLatin1String("cut"))
            text.truncate(text.indexOf('\n') + 4);
        else if (owner == QLatin1String("zeros"))
            text.fill('\0');
        QVERIFY(write_test_file(lock_path, text));
        // However old it is.
        QVERIFY(set_age(lock_path, 30 * 24 * 3600));
        if (owner == QLatin1String("empty, read"))
            QVERIFY(running.start_holding(lock_path, RunningProgram::Reading, false));
        if (guard == QLatin1String("ended"))
            QVERIFY(write_test_file(guard_path, lock_text(ended_process_number())));
        if (guard.startsWith(QLatin1String("empty"))) {
            QVERIFY(write_test_file(guard_path, QByteArray()));
            // The age of a file on a share is its server's, which may be
            // hours off: no sign either way.
            if (guard.endsWith(QLatin1String("old")))
                QVERIFY(set_age(guard_path, 2 * 3600));
            if (guard.endsWith(QLatin1String("ahead")))
                QVERIFY(set_age(guard_path, -2 * 3600));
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

    // A stale lock that this user may not write (another user's) is removed
    // and made anew.
    void stale_lock_that_cannot_be_written_is_made_anew_data() { add_lock_rows(); }

    void stale_lock_that_cannot_be_written_is_made_anew()
    {
        QFETCH(int, flock_error);
        QVERIFY(write_test_file(lock_path, lock_text(ended_process_number())));
        // Root writes whatever the mode: there the taker is another user.
        QVERIFY(QFile::setPermissions(lock_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(temp->path(), QFile::Permissions(0x7777)));
        LockTaker taker;
        QVERIFY(taker.start(QStringLiteral(BT_LOCK_TAKER), lock_path, FileSystemFaults::flock_failing(flock_error), as_another_user()));
        taker.go();
        QCOMPARE(taker.line(), QByteArray("taken"));
        QVERIFY(test_file_content(lock_path).startsWith(QByteArray::number(taker.pid()) + '\n'));
        QVERIFY2(taker.finish(), qPrintable(taker.error_output()));
        QCOMPARE(files(), QStringList());
    }

    // Where the copy that wrote the lock may still run, the lock stays as it
    // is, whatever its age or the name of the program running now.
    void lock_of_a_copy_that_may_run_is_kept_data()
    {
        // copy: a running copy holds it; renamed: the same, its executable
        // moved aside since (an update); machine: another computer with this
        // host name wrote it; host: another computer wrote it; hidden: a
        // running process that this user may not look at has the number;
        // maker: a running copy is still writing it (holds it open, empty,
        // with its flock where it has one); flocked reader: a process that
        // this computer does not see writing it holds its flock, as a copy
        // on another computer would; guard: a copy is making the guard to
        // take a lock over (an empty guard), its file two hours old by this
        // computer's clock.
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("flock_error");       // of this copy; 0: the file system gives locks
        QTest::addColumn<int>("owner_flock_error");  // of the owner, where it is a copy or a maker
        for (const QString owner : {"copy", "renamed", "machine", "host", "hidden", "maker"}) {
            QTest::addRow("%s", qPrintable(owner)) << owner << 0 << 0;
            QTest::addRow("%s, no file-system locks", qPrintable(owner)) << owner << ENOLCK << ENOLCK;
        }
        // The lock service of a share came back, or went, between the starts.
        QTest::newRow("copy without flock, this one with") << "copy" << 0 << ENOLCK;
        QTest::newRow("copy with flock, this one without") << "copy" << ENOLCK << 0;
        QTest::newRow("maker without flock, this one with") << "maker" << 0 << ENOLCK;
        QTest::newRow("hidden, EOPNOTSUPP") << "hidden" << EOPNOTSUPP << EOPNOTSUPP;
        QTest::newRow("flocked reader") << "flocked reader" << 0 << 0;
        QTest::newRow("guard in the making, no file-system locks") << "guard" << ENOLCK << ENOLCK;
    }

    void lock_of_a_copy_that_may_run_is_kept()
    {
        QFETCH(QString, owner);
        QFETCH(int, flock_error);
        QFETCH(int, owner_flock_error);
        LockTaker copy;
        RunningProgram program;
        // Root may look at every process: there the hidden one is root's and
        // the lock is tried as another user.
        const QStringList launcher = owner == QLatin1String("hidden") ? as_another_user() : QStringList();
        if (owner == QLatin1String("copy") || owner == QLatin1String("renamed")) {
            const QString executable = temp->filePath(QStringLiteral("battery_tester"));
            QVERIFY(QFile::copy(QStringLiteral(BT_LOCK_TAKER), executable));
            QVERIFY(copy.start(executable, lock_path, FileSystemFaults::flock_failing(owner_flock_error)));
            copy.go();
            QCOMPARE(copy.line(), QByteArray("taken"));
            if (owner == QLatin1String("renamed")) {
                QVERIFY(QFile::rename(executable, executable + QStringLiteral(".old")));
                QVERIFY(QFile::copy(QStringLiteral(BT_LOCK_TAKER), executable));
            }
        } else if (owner == QLatin1String("machine")) {
            QVERIFY(write_test_file(lock_path, lock_text(ended_process_number(), {{3, other_id}})));
        } else if (owner == QLatin1String("host")) {
            QVERIFY(write_test_file(lock_path, lock_text(ended_process_number(),
                                                         {{2, QSysInfo::machineHostName().toUtf8() + "-other"},
                                                          {3, other_id}})));
        } else if (owner == QLatin1String("hidden")) {
            qint64 pid = 0;
            if (launcher.isEmpty()) {
                pid = hidden_process_number();
                if (pid == 0)
                    QSKIP("no process of another user to be seen here");
            } else {
                QVERIFY(program.start());
                pid = program.pid();
                QVERIFY(QFile::setPermissions(temp->path(), QFile::Permissions(0x7777)));
            }
            QVERIFY(write_test_file(lock_path, lock_text(pid)));
            QVERIFY(set_age(lock_path, 30 * 24 * 3600));
        } else if (owner == QLatin1String("maker") || owner == QLatin1String("flocked reader")) {
            const bool maker = owner == QLatin1String("maker");
            if (!maker)
                QVERIFY(write_test_file(lock_path, QByteArray()));
            QVERIFY(program.start_holding(lock_path, maker ? RunningProgram::Writing : RunningProgram::Reading,
                                          owner_flock_error == 0));
        } else if (owner == QLatin1String("guard")) {
            QVERIFY(write_test_file(lock_path, lock_text(ended_process_number())));
            QVERIFY(program.start_holding(guard_path, RunningProgram::Writing, false));
            QVERIFY(set_age(guard_path, 2 * 3600));
        }
        const QStringList names = files();
        const QByteArray text = test_file_content(lock_path);
        set_flock_error(flock_error);

        if (launcher.isEmpty()) {
            DirectoryLock lock(lock_path);
            QCOMPARE(lock.lock(), DirectoryLock::HeldByRunningCopy);
            QVERIFY(!lock.is_locked());
        } else {
            LockTaker other;
            QVERIFY(other.start(QStringLiteral(BT_LOCK_TAKER), lock_path, FileSystemFaults::flock_failing(flock_error), launcher));
            other.go();
            QCOMPARE(other.line(), QByteArray("held"));
            QVERIFY2(other.finish(), qPrintable(other.error_output()));
        }
        QCOMPARE(files(), names);
        QCOMPARE(test_file_content(lock_path), text);
        if (owner == QLatin1String("copy") || owner == QLatin1String("renamed")) {
            // It gives the lock back when it ends, and the next copy takes it.
            QVERIFY(copy.finish());
            QVERIFY(!QFileInfo::exists(lock_path));
            DirectoryLock lock(lock_path);
            QCOMPARE(lock.lock(), DirectoryLock::Taken);
        }
    }

    // Of copies that start at the same moment exactly one takes the lock,
    // also beside the lock and the guard of a copy that ended while taking a
    // lock over, or of copies cut off before they wrote a word, where the
    // file system gives no locks, and where a removal takes long enough for
    // another copy to make a file meanwhile (before the file goes and again
    // before the answer comes back).
    void copies_taking_the_lock_at_once_data()
    {
        if (qEnvironmentVariableIsSet("BT_LOCK_COPIES_APART"))
            QSKIP("run as a test of its own");
        QTest::addColumn<int>("flock_error");
        QTest::addColumn<QString>("left");  // "": nothing; "ended": a lock and a guard of a copy that ended; "empty": both empty
        QTest::addColumn<QByteArray>("removal_before");
        QTest::addColumn<QByteArray>("removal_after");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rounds");
        for (const int error : {0, ENOLCK}) {
            const char *locks = error ? "no file-system locks" : "file-system locks";
            for (const QString left : {"", "ended"}) {
                for (const QByteArray delay : {"", "30"}) {
                    QTest::addRow("%s, %s, %s", locks,
                                  left.isEmpty() ? "no lock there" : "beside an ended copy's lock and guard",
                                  delay.isEmpty() ? "fast removals" : "slow removals")
                        << error << left << delay << QByteArray() << 6 << 3;
                }
            }
            QTest::addRow("%s, 16 copies beside an ended copy's lock and guard, slow removals both ways", locks)
                << error << "ended" << QByteArray("15-50") << QByteArray("15-50") << 16 << 5;
            QTest::addRow("%s, 16 copies beside an empty lock and guard, slow removals both ways", locks)
                << error << "empty" << QByteArray("15-50") << QByteArray("15-50") << 16 << 3;
        }
    }

    void copies_taking_the_lock_at_once()
    {
        QFETCH(int, flock_error);
        QFETCH(QString, left);
        QFETCH(QByteArray, removal_before);
        QFETCH(QByteArray, removal_after);
        QFETCH(int, count);
        QFETCH(int, rounds);
        for (int round = 1; round <= rounds; ++round) {
            if (!left.isEmpty()) {
                // A copy killed in the pause after it made the guard, or two
                // cut off before their lines were written.
                const QByteArray text = left == QLatin1String("ended") ? lock_text(ended_process_number()) : "";
                QVERIFY(write_test_file(lock_path, text));
                QVERIFY(write_test_file(guard_path, text));
            }
            std::vector<std::unique_ptr<LockTaker>> takers;
            for (int i = 0; i < count; ++i) {
                takers.push_back(std::make_unique<LockTaker>());
                QVERIFY(takers.back()->start(QStringLiteral(BT_LOCK_TAKER), lock_path,
                                             {flock_error, removal_before, removal_after}));
            }
            // Copies started together still come a few milliseconds apart,
            // less than a slow removal takes.
            for (auto &taker : takers) {
                taker->go();
                QThread::msleep(7);
            }
            QByteArrayList results;
            LockTaker *holder = nullptr;
            for (auto &taker : takers) {
                results << taker->line();
                if (results.last() == "taken")
                    holder = taker.get();
            }
            const QString seen = QStringLiteral("round %1: %2").arg(round).arg(QString::fromLatin1(results.join(' ')));
            QVERIFY2(results.count("taken") == 1 && results.count("held") == count - 1, qPrintable(seen));
            QVERIFY2(test_file_content(lock_path).startsWith(QByteArray::number(holder->pid()) + '\n'),
                     qPrintable(seen));
            QVERIFY2(!QFileInfo::exists(guard_path), qPrintable(seen));
            for (auto &taker : takers)
                QVERIFY2(taker->finish(), qPrintable(taker->error_output()));
            QCOMPARE(files(), QStringList());
        }
    }
};

QTEST_MAIN(TestDirectoryLock)
#include "tst_directorylock.moc"
