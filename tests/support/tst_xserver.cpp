#include "support/waitbound.h"
#include "support/xserver.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A connection to the server's socket at path that has not sent its
// connection setup yet, as a client just started; -1 when it cannot connect.
int connect_to(const QString &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= int(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether a server listens on the socket at path: one left behind by a
// server that is gone takes no connection.
bool listened_on(const QString &path)
{
    const int fd = connect_to(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Sends the connection setup of a little-endian client without
// authorisation; whether the server takes it (the first byte of its answer
// is 1) within the wait bound.
bool setup_taken(int fd)
{
    const char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (::send(fd, setup, sizeof setup, MSG_NOSIGNAL) != ssize_t(sizeof setup))
        return false;
    pollfd ready {fd, POLLIN, 0};
    char answer = 0;
    return ::poll(&ready, 1, wait_bound_ms) == 1 && ::recv(fd, &answer, 1, 0) == 1 && answer == 1;
}

} // namespace

// The private X server serves every client that comes, and leaves nothing
// of its own in /tmp when it goes.
class TestXServer : public QObject
{
    Q_OBJECT

private slots:
    // By default Xvfb starts itself anew when its last set-up client leaves,
    // and cuts off a client that has connected but not finished its setup:
    // on a busy machine, now and then the application under test. The
    // private server never does.
    void a_client_connecting_as_the_last_one_leaves_is_served()
    {
        if (!XServer::available())
            QSKIP("Xvfb is not installed");
        XServer x;
        QVERIFY2(x.start(), qPrintable(x.error()));
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + x.display().mid(1);
        const int fd = connect_to(socket);
        if (fd < 0)
            QSKIP("this Xvfb makes no socket in /tmp/.X11-unix");
        // The only set-up client comes and goes.
        QCOMPARE(x.run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")}), 0);
        QTest::qWait(500);
        const bool taken = setup_taken(fd);
        ::close(fd);
        QVERIFY2(taken, "the server cut off a client that connected as the last one left");
    }

    void ending_removes_the_socket()
    {
        if (!XServer::available())
            QSKIP("Xvfb is not installed");
        QString socket;
        {
            XServer x;
            QVERIFY2(x.start(), qPrintable(x.error()));
            socket = QStringLiteral("/tmp/.X11-unix/X") + x.display().mid(1);
            if (!QFileInfo(socket).exists())
                QSKIP("this Xvfb makes no socket in /tmp/.X11-unix");
            QVERIFY(listened_on(socket));
        }
        // A server started meanwhile may have taken the number: its socket
        // takes connections.
        QVERIFY2(!QFileInfo(socket).exists() || listened_on(socket),
                 qPrintable(socket + QStringLiteral(" is left behind")));
    }
};

QTEST_MAIN(TestXServer)
#include "tst_xserver.moc"
