#include "settings/filelock.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class TestFileLock : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString log() const { return dir.filePath(QStringLiteral("logs/Pack_SN7.csv")); }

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
        int to_child[2];
        int from_child[2];
        QVERIFY(::pipe(to_child) == 0 && ::pipe(from_child) == 0);
        const QByteArray name = QFile::encodeName(log());
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Only calls that are safe after a fork of a threaded process.
            // The parent's ends closed, so that its closing is seen here.
            ::close(to_child[1]);
            ::close(from_child[0]);
            const int fd = ::open(name.constData(), O_RDWR);
            const char state = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'L' : 'F';
            if (::write(from_child[1], &state, 1) != 1)
                ::_exit(2);
            char go;
            if (::read(to_child[0], &go, 1) < 0)
                ::_exit(2);
            ::_exit(0);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        char state = 0;
        QCOMPARE(::read(from_child[0], &state, 1), ssize_t(1));
        QCOMPARE(state, 'L');
        const bool seen = file_locked(log());
        QFile mine(log());
        QVERIFY(mine.open(QIODevice::ReadWrite | QIODevice::Text));
        const bool refused = !lock_open_file(mine);
        mine.close();

        ::close(to_child[1]);  // the child reads the end and exits
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        ::close(from_child[0]);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(seen);
        QVERIFY(refused);
        QVERIFY(!file_locked(log()));
    }
};

QTEST_GUILESS_MAIN(TestFileLock)
#include "tst_filelock.moc"
