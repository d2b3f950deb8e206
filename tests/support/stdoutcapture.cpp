/*
 * Swaps descriptor 1 for a temporary file with dup2 and restores a saved duplicate on destruction.
 * stdio is flushed at each switch so no buffered output lands on the wrong side.
 */
#include "stdoutcapture.h"

#include <cstdio>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    if (!file.open())
        return;
    std::fflush(stdout);
    saved_fd = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    if (saved_fd < 0)
        return;
    std::fflush(stdout);
    ::dup2(saved_fd, STDOUT_FILENO);
    ::close(saved_fd);
}

QByteArray StdoutCapture::text()
{
    std::fflush(stdout);
    QFile reader(file.fileName());
    reader.open(QIODevice::ReadOnly);
    return reader.readAll();
}
