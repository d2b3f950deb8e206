#pragma once

#include "waitbound.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A private Xvfb on a display number the server picks itself (so it never
// meets a running display), ended when the object goes. Tools such as
// xdotool and import run against it with a bounded wait.
class XServer
{
public:
    XServer() = default;
    // Asks the server to end, so that it removes its socket, and kills it
    // only when it does not.
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    static bool available();
    // False, with the reason in error(), when the server did not come up.
    bool start(int timeout_ms = wait_bound_ms);
    QString display() const { return display_name; }
    QString error() const { return failure; }

    // The given environment with DISPLAY set to this server and the Qt
    // platform forced to xcb.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // Runs the tool on this display; its exit code, or -1 when it could not
    // start or was killed after timeout_ms. Standard output goes to out.
    // What a run that did not end with 0 printed is kept for last_tool_failure().
    int run(const QString &program, const QStringList &arguments, QString *out = nullptr,
            int timeout_ms = wait_bound_ms) const;
    // The command line, how it ended and its standard error, of the last
    // run that did not end with 0; empty when every run did.
    QString last_tool_failure() const { return tool_failure; }
    // Whether the server still runs, with what it printed otherwise.
    QString server_state();

private:
    QProcess server;
    QString display_name;
    QString failure;
    mutable QString tool_failure;
};
