#include "settings/fileholders.h"

#include "support/locktaker.h"
#include "support/runningprogram.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(Holding)

// What /proc tells of a process that holds a file: which file it is (by its
// inode, not by its name), and whether for writing.
class TestFileHolders : public QObject
{
    Q_OBJECT

private slots:
    void a_process_holding_a_file_data()
    {
        // held: what the program holds open; looked: the file looked for;
        // removed: the file's name removed while it is held.
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("looked");
        QTest::addColumn<bool>("writing");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<Holding>("any");
        QTest::addColumn<Holding>("writers");
        QTest::newRow("reading") << "a/kelvane.lock" << "a/kelvane.lock" << false << false << Holding::Holds
                                 << Holding::DoesNotHold;
        QTest::newRow("writing") << "a/kelvane.lock" << "a/kelvane.lock" << true << false << Holding::Holds
                                 << Holding::Holds;
        QTest::newRow("writing, its name removed since")
            << "a/kelvane.lock" << "a/kelvane.lock" << true << true << Holding::Holds << Holding::Holds;
        QTest::newRow("another file of that name")
            << "b/kelvane.lock" << "a/kelvane.lock" << true << false << Holding::DoesNotHold << Holding::DoesNotHold;
        QTest::newRow("another file in that folder")
            << "a/kelvane.cfg" << "a/kelvane.lock" << true << false << Holding::DoesNotHold << Holding::DoesNotHold;
    }

    void a_process_holding_a_file()
    {
        QFETCH(QString, held);
        QFETCH(QString, looked);
        QFETCH(bool, writing);
        QFETCH(bool, removed);
        QFETCH(Holding, any);
        QFETCH(Holding, writers);
        QTemporaryDir temp;
        QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("a")) && QDir(temp.path()).mkpath(QStringLiteral("b")));
        for (const QString &name : {held, looked})
            QVERIFY(write_test_file(temp.filePath(name), QByteArray()));
        FileId file;
        QVERIFY(file_id(QFile::encodeName(temp.filePath(looked)), file));
        RunningProgram program;
        QVERIFY(program.start_holding(temp.filePath(held), writing ? RunningProgram::Writing : RunningProgram::Reading,
                                      false));
        if (removed)
            QVERIFY(QFile::remove(temp.filePath(held)));

        QCOMPARE(process_holds(program.pid(), file, "kelvane.lock", false), any);
        QCOMPARE(process_holds(program.pid(), file, "kelvane.lock", true), writers);
        QCOMPARE(another_process_writes(file, "kelvane.lock"), writers == Holding::Holds);
    }

    void a_process_that_is_gone_holds_nothing()
    {
        QTemporaryDir temp;
        const QString path = temp.filePath(QStringLiteral("kelvane.lock"));
        QVERIFY(write_test_file(path, QByteArray()));
        FileId file;
        QVERIFY(file_id(QFile::encodeName(path), file));
        const qint64 gone = ended_process_number();
        QVERIFY(gone > 0);
        QCOMPARE(process_holds(gone, file, "kelvane.lock", false), Holding::DoesNotHold);
        QVERIFY(!runs_a_program(gone));
        QVERIFY(!another_process_writes(file, "kelvane.lock"));
    }

    // A process that has ended but that its parent has not collected yet
    // holds nothing, though a user other than root may not look at it: the
    // suite's own copies leave such processes about all the time.
    void an_ended_process_left_uncollected_holds_nothing()
    {
        QTemporaryDir temp;
        const QByteArray path = QFile::encodeName(temp.filePath(QStringLiteral("kelvane.lock")));
        QVERIFY(write_test_file(temp.filePath(QStringLiteral("kelvane.lock")), QByteArray()));
        FileId file;
        QVERIFY(file_id(path, file));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // It wrote the file, and ended.
            ::open(path.constData(), O_WRONLY);
            ::_exit(0);
        }
        siginfo_t info;
        QCOMPARE(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
        const Holding holding = process_holds(child, file, "kelvane.lock", true);
        const bool writes = another_process_writes(file, "kelvane.lock");
        ::waitpid(child, nullptr, 0);
        QCOMPARE(holding, Holding::DoesNotHold);
        QVERIFY(!writes);
    }

    // This process's own files are its own business: a lock it is writing is
    // no other process's.
    void this_process_is_not_another()
    {
        QTemporaryDir temp;
        QFile own(temp.filePath(QStringLiteral("kelvane.lock")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        FileId file;
        QVERIFY(file_id(own.handle(), file));
        QCOMPARE(process_holds(QCoreApplication::applicationPid(), file, "kelvane.lock", true), Holding::Holds);
        QVERIFY(!another_process_writes(file, "kelvane.lock"));
    }
};

QTEST_MAIN(TestFileHolders)
#include "tst_fileholders.moc"
