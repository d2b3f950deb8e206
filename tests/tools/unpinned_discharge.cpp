// Runs a short discharge on the simulated tester with the clock not pinned,
// for a test to run under a wall clock that it steps: a helper, not a test.
//
//   unpinned_discharge OUTPUT_FOLDER LINES [STEP_FILE]
//
// The data log and event log go to OUTPUT_FOLDER. With STEP_FILE (the
// timestamp file of a preloaded libfaketime) the wall clock is stepped an
// hour back after the first third of the lines and put right again after the
// second. Prints one "name value..." line per result:
//   amp_hours AH           what the station counted
//   wall_back MS MS        the wall clock (ms since the epoch) on either side
//   wall_on MS MS          of each step; the same moments when nothing steps

#include "settings/clock.h"

#include "support/modalanswerer.h"
#include "support/realtimedischarge.h"

#include <QApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>

namespace {

int fail(const QString &what)
{
    std::fprintf(stderr, "unpinned_discharge: %s\n", qPrintable(what));
    return 1;
}

// Replaced, not rewritten in place: the library reads the file on every
// clock reading and must never see it half written.
bool write_step(const QString &path, const QByteArray &offset)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(offset + '\n') == offset.size() + 1 && file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return fail(QStringLiteral("usage: unpinned_discharge OUTPUT_FOLDER LINES [STEP_FILE]"));
    const QDir output(QString::fromLocal8Bit(argv[1]));
    const int lines = QByteArray(argv[2]).toInt();
    const QString step_file = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!output.exists() || lines < 3)
        return fail(QStringLiteral("no folder %1 or fewer than 3 lines").arg(output.path()));

    ModalAnswerer answerer;
    RealTimeDischarge discharge(output.filePath(QStringLiteral("Pack A_SN7.csv")),
                                output.filePath(QStringLiteral("Pack A_SN7.txt")));
    QStringList walls;
    bool written = true;
    const auto step = [&](const char *name, const QByteArray &offset) {
        const qint64 before = Clock::now().toMSecsSinceEpoch();
        if (!step_file.isEmpty())
            written = write_step(step_file, offset) && written;
        walls << QStringLiteral("%1 %2 %3").arg(QLatin1String(name)).arg(before).arg(Clock::now().toMSecsSinceEpoch());
    };
    const bool ran = discharge.run(lines, [&](int n) {
        if (n == lines / 3)
            step("wall_back", "-1h");
        if (n == 2 * lines / 3)
            step("wall_on", "+0");
    });
    if (!ran)
        return fail(discharge.error);
    if (!written)
        return fail(QStringLiteral("cannot write %1").arg(step_file));
    if (answerer.seen() > 0)
        return fail(QStringLiteral("a box came up: %1").arg(answerer.texts.join(QStringLiteral(" / "))));
    std::printf("amp_hours %.9f\n%s\n", discharge.counted_ah(), qPrintable(walls.join(QLatin1Char('\n'))));
    return 0;
}
