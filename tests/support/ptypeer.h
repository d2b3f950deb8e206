#pragma once

#include "rawpty.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The far end of a serial link as raw bytes: the master side of a
// pseudo-terminal whose slave the code under test opens through the real
// QSerialPort path. It interprets nothing (a framed device, say).
class PtyPeer : public QObject
{
    Q_OBJECT

public:
    explicit PtyPeer(QObject *parent = nullptr);
    ~PtyPeer() override;

    bool is_open() const { return master_fd >= 0; }
    // A name of the slave that only this object uses (see PtyLink).
    QString slave_name() const { return slave_link.path(); }

    // Queues the bytes and writes what the pty takes now, the rest when it
    // has room, so a large burst never blocks the event loop.
    void send(const QByteArray &bytes);

    QByteArray received;  // every byte the peer got

signals:
    void sig_received();

private:
    void on_readable();
    void on_writable();

    int master_fd = -1;
    int slave_fd = -1;
    QString slave_path;
    PtyLink slave_link;
    QSocketNotifier *reader = nullptr;
    QSocketNotifier *writer = nullptr;
    QByteArray unsent;
};
