#pragma once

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
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    static bool available();
    // False, with the reason in error(), when the server did not come up.
    bool start(int timeout_ms = 10000);
    QString display() const { return display_name; }
    QString error() const { return failure; }

    // The given environment with DISPLAY set to this server and the Qt
    // platform forced to xcb.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // Runs the tool on this display; its exit code, or -1 when it could not
    // start or was killed after timeout_ms. Standard output goes to out.
    int run(const QString &program, const QStringList &arguments, int timeout_ms, QString *out = nullptr) const;

private:
    QProcess server;
    QString display_name;
    QString failure;
};
