// A copy of the program as far as the settings-folder lock goes, for the
// tests that start several at once:
//
//   lock_taker LOCK_FILE
//
// It waits for a line on standard input (so that copies started one after
// the other try at the same moment), tries the lock and prints "taken",
// "held" or "cannot". Holding it, it waits until its standard input ends and
// gives it back.

#include "settings/directorylock.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lock_taker LOCK_FILE\n");
        return 2;
    }
    DirectoryLock lock(QString::fromLocal8Bit(argv[1]));
    std::puts("ready");
    std::fflush(stdout);
    if (std::getchar() == EOF)
        return 2;
    const DirectoryLock::Result result = lock.lock();
    std::puts(result == DirectoryLock::Taken ? "taken" : result == DirectoryLock::HeldByRunningCopy ? "held" : "cannot");
    std::fflush(stdout);
    if (result == DirectoryLock::Taken) {
        while (std::getchar() != EOF) {
        }
    }
    return 0;
}
