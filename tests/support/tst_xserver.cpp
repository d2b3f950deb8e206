#include "support/xserver.h"

#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The identity of what is at path; zero when nothing is.
ino_t inode_at(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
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
        ino_t inode = 0;
        {
            XServer x;
            QVERIFY2(x.start(), qPrintable(x.error()));
            socket = QStringLiteral("/tmp/.X11-unix/X") + x.display().mid(1);
            inode = inode_at(socket);
            if (inode == 0)
                QSKIP("this Xvfb makes no socket in /tmp/.X11-unix");
        }
        // A server started meanwhile may have taken the number: its socket
        // is another file.
        QVERIFY2(inode_at(socket) != inode, qPrintable(socket + QStringLiteral(" is still there")));
    }
};

QTEST_MAIN(TestXServer)
#include "tst_xserver.moc"
