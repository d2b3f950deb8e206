// A station of a second copy of the program: it starts a new log and holds
// it while it runs, for a test to try the same log from its own process: a
// helper, not a test.
//
//   log_holder LOG_FOLDER PROFILE SERIAL
//
// Prints "started" once both logs are open and locked (or "failed" and ends
// with 1). Then, for each line read from standard input, it writes the data
// line "1.0,24.00" and the event "still running" and prints "written". It
// ends at the end of its input.

#include "station/teststation.h"

#include "support/modalanswerer.h"
#include "support/stationenvironment.h"

#include <QApplication>
#include <cstdio>

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: log_holder LOG_FOLDER PROFILE SERIAL\n");
        return 1;
    }
    StationEnvironment environment;
    ModalAnswerer answerer;  // a box would mean the start failed
    TestStation station(nullptr, nullptr);
    station.log_directory = QString::fromLocal8Bit(argv[1]);
    station.profile_name = QString::fromLocal8Bit(argv[2]);
    station.serial_number = QString::fromLocal8Bit(argv[3]);
    if (!environment.ok() || !station.begin_log() || answerer.seen() != 0) {
        say("failed");
        return 1;
    }
    say("started");
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        station.write_charge_data_line(1.0, 24.0);
        station.log_event(QStringLiteral("still running"));
        say("written");
    }
    return 0;
}
