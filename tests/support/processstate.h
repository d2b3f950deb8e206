#pragma once

#include <QString>

class QProcess;

// How a process stands, for a failure message: whether it did not start,
// runs still, crashed or exited (with its code), and what it has written to
// standard error so far, which is left there to be read again.
QString describe_process(QProcess &process);
