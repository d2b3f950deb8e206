#include "settings/filelock.h"

#include "support/fsfaults.h"
#include "support/testfiles.h"
#include "support/waitbound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A forked child that holds a lock on a file until released.
class ChildLock
{
public:
    // True once the child holds the lock (LOCK_EX or LOCK_SH).
    bool start(const QString &file_name, int operation)
    {
        int to_child[2];
        int from_child[2];
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0)
            return false;
        const QByteArray name = QFile::encodeName(file_name);
        child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            // Only calls that are safe after a fork of a threaded process.
            // The parent's ends closed, so that its closing is seen here.
            ::close(to_child[1]);
            ::close(from_child[0]);
            const int fd = ::open(name.constData(), O_RDWR);
            const char state = fd >= 0 && ::flock(fd, operation | LOCK_NB) == 0 ? 'L' : 'F';
            if (::write(from_child[1], &state, 1) != 1)
                ::_exit(2);
            char go;
            if (::read(to_child[0], &go, 1) < 0)
                ::_exit(2);
            ::_exit(0);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        release_fd = to_child[1];
        char state = 0;
        const bool read = ::read(from_child[0], &state, 1) == 1;
        ::close(from_child[0]);
        return read && state == 'L';
    }

    // True when the child ended well.
    bool release()
    {
        if (child <= 0)
            return false;
        ::close(release_fd);  // the child reads the end and exits
        int status = 0;
        const bool ended = ::waitpid(child, &status, 0) == child;
        child = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    ~ChildLock() { release(); }

private:
    pid_t child = -1;
    int release_fd = -1;
};

} // namespace

class TestFileLock : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString log() const { return dir.filePath(QStringLiteral("logs/Pack_SN7.csv")); }

    // Whether this process can take the file's lock now.
    bool lock_free(const QString &file_name)
    {
        QFile file(file_name);
        return file.open(QIODevice::ReadWrite) && lock_open_file(file);
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("logs")));
        QVERIFY(write_test_file(log(), "Kelvane Log\n"));
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFileInfo(link).isSymLink() || QFile::link(dir.filePath(QStringLiteral("logs")), link));
    }

    // A second open of the file, under any spelling, is another holder; the
    // lock goes with the file's closing.
    void a_second_open_sees_the_lock_until_the_file_closes_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same name") << "logs/Pack_SN7.csv";
        QTest::newRow("linked folder") << "link/Pack_SN7.csv";
        QTest::newRow("dot dot") << "logs/../logs/Pack_SN7.csv";
    }

    void a_second_open_sees_the_lock_until_the_file_closes()
    {
        QFETCH(QString, spelling);
        const QString other = dir.filePath(spelling);
        QFile first(log());
        QVERIFY(first.open(QIODevice::ReadWrite | QIODevice::Text));
        QVERIFY(!file_locked(other));
        QVERIFY(lock_open_file(first));
        // Taking it again on the same handle is no conflict.
        QVERIFY(lock_open_file(first));
        QVERIFY(file_locked(other));
        QVERIFY(file_locked(log()));

        QFile second(other);
        QVERIFY(second.open(QIODevice::Append | QIODevice::Text));
        QVERIFY(!lock_open_file(second));
        first.close();
        QVERIFY(!file_locked(other));
        QVERIFY(lock_open_file(second));
        QVERIFY(file_locked(log()));
        second.close();
        QVERIFY(!file_locked(log()));
    }

    void a_missing_file_is_not_locked()
    {
        QVERIFY(!file_locked(dir.filePath(QStringLiteral("logs/none.csv"))));
    }

    // Another process's lock is seen while it runs and is gone with it.
    void a_lock_of_another_process_is_seen()
    {
        ChildLock child;
        const bool held = child.start(log(), LOCK_EX);
        const bool seen = file_locked(log());
        QFile mine(log());
        QVERIFY(mine.open(QIODevice::ReadWrite | QIODevice::Text));
        const bool refused = !lock_open_file(mine);
        mine.close();
        QVERIFY(child.release());
        QVERIFY(held);
        QVERIFY(seen);
        QVERIFY(refused);
        QVERIFY(!file_locked(log()));
    }

    // A look takes a shared lock for a moment: another look at the same
    // moment, or another program's shared lock, is no holder.
    void a_shared_lock_is_no_holder_data()
    {
        QTest::addColumn<bool>("in_child");
        QTest::newRow("another open here") << false;
        QTest::newRow("another process") << true;
    }

    void a_shared_lock_is_no_holder()
    {
        QFETCH(bool, in_child);
        ChildLock child;
        QFile look(log());
        QVERIFY(look.open(QIODevice::ReadOnly));
        const bool held = in_child ? child.start(log(), LOCK_SH) : ::flock(look.handle(), LOCK_SH | LOCK_NB) == 0;
        const bool seen = file_locked(log());
        QVERIFY(!in_child || child.release());
        QVERIFY(held);
        QVERIFY(!seen);
    }

    void a_look_leaves_no_lock_behind()
    {
        QVERIFY(!file_locked(log()));
        QVERIFY(lock_free(log()));
        QFile held(log());
        QVERIFY(held.open(QIODevice::ReadWrite));
        QVERIFY(lock_open_file(held));
        QVERIFY(file_locked(log()));
        held.close();
        QVERIFY(lock_free(log()));
    }

    // A file system that gives no locks (some network shares) leaves the
    // log to be written, as if nobody held it.
    void a_lock_the_file_system_cannot_give_is_no_conflict_data() { add_no_lock_rows(); }

    void a_lock_the_file_system_cannot_give_is_no_conflict()
    {
        QFETCH(int, flock_error);
        QFile first(log());
        QVERIFY(first.open(QIODevice::ReadWrite | QIODevice::Text));
        set_flock_error(flock_error);
        const bool locked = lock_open_file(first);
        const bool seen = file_locked(log());
        set_flock_error(0);
        QVERIFY(locked);
        QVERIFY(!seen);
    }

    // A pipe under a log's name does not hang the look. Should it block, a
    // writer opened here lets it go, and the case fails.
    void a_pipe_does_not_hang_the_look()
    {
        const QString pipe = dir.filePath(QStringLiteral("logs/pipe.csv"));
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        std::atomic<bool> done{false};
        bool locked = true;
        std::thread look([&] {
            locked = file_locked(pipe);
            done = true;
        });
        QElapsedTimer waited;
        waited.start();
        while (!done && waited.elapsed() < wait_bound_ms)
            QThread::msleep(10);
        const bool hung = !done;
        if (hung) {
            const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            look.join();
            if (writer >= 0)
                ::close(writer);
        } else {
            look.join();
        }
        QFile::remove(pipe);
        QVERIFY2(!hung, "the look at a pipe blocked");
        QVERIFY(!locked);
    }
};

QTEST_GUILESS_MAIN(TestFileLock)
#include "tst_filelock.moc"
