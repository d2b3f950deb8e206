#include "support/xserver.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Whether a server listens on the socket at path: one left behind by a
// server that is gone takes no connection.
bool listened_on(const QString &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= int(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

// The private X server leaves nothing of its own in /tmp when it goes.
class TestXServer : public QObject
{
    Q_OBJECT

private slots:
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
