#pragma once

#include <QByteArray>
#include <QString>

class QProcess;

// How a process stands, for a failure message: whether it did not start,
// runs still, crashed or exited (with its code), and what it has written to
// standard error so far, which is left there to be read again.
QString describe_process(QProcess &process);

// The next line the process writes to its standard output, with its line
// feed, waited for while the process runs, up to the wait bound; what has
// come of it (maybe nothing) when none came.
QByteArray next_line(QProcess &process);
