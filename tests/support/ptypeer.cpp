/*
 * Serves the master end of a raw pseudo-terminal. The constructor opens it, links the slave under
 * a private name and sets up read and write notifiers on the master. send queues bytes and
 * on_writable drains the queue, keeping the write notifier on only while bytes remain. on_readable
 * takes all available input and signals once per batch.
 */
#include "ptypeer.h"

#include "rawpty.h"

#include <QSocketNotifier>
#include <cerrno>
#include <unistd.h>

PtyPeer::PtyPeer(QObject *parent) : QObject(parent)
{
    // On failure no notifiers are made and master_fd stays -1, so send does nothing and the
    // destructor closes nothing.
    if (!open_raw_pty(master_fd, slave_fd, slave_path))
        return;
    slave_link.make(slave_path);
    reader = new QSocketNotifier(master_fd, QSocketNotifier::Read, this);
    writer = new QSocketNotifier(master_fd, QSocketNotifier::Write, this);
    writer->setEnabled(false);
    connect(reader, &QSocketNotifier::activated, this, &PtyPeer::on_readable);
    connect(writer, &QSocketNotifier::activated, this, &PtyPeer::on_writable);
}

PtyPeer::~PtyPeer()
{
    delete reader;
    delete writer;
    if (master_fd >= 0)
        ::close(master_fd);
    // Held open until now so the master never sees a hang-up while the code
    // under test closes and opens the port.
    if (slave_fd >= 0)
        ::close(slave_fd);
}

void PtyPeer::send(const QByteArray &bytes)
{
    if (master_fd < 0)
        return;
    unsent += bytes;
    on_writable();
}

void PtyPeer::on_writable()
{
    for (;;) {
        // The master is non-blocking, so a full pty ends the loop with a failed write; only EINTR
        // retries, and an empty queue stops the loop at once.
        const ssize_t n = unsent.isEmpty() ? 0 : ::write(master_fd, unsent.constData(), size_t(unsent.size()));
        if (n > 0)
            unsent.remove(0, int(n));
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    writer->setEnabled(!unsent.isEmpty());
}

void PtyPeer::on_readable()
{
    char buffer[512];
    ssize_t n;
    const int before = received.size();
    while ((n = ::read(master_fd, buffer, sizeof buffer)) > 0)
        received.append(buffer, int(n));
    if (n < 0 && errno == EIO)
        reader->setEnabled(false);  // nobody holds the slave side
    if (received.size() > before)
        emit sig_received();
}
