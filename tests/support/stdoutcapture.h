#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Redirects the process's standard output into a temporary file while alive;
// text() returns what was printed so far.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    QByteArray text();

private:
    QTemporaryFile file;
    int saved_fd = -1;
};
