/*
 * Presents the first bytes of another device as a read-only device. The constructor clamps the
 * length to the source's size. Each read seeks the source to this device's position if needed and
 * reads at most what is left of the prefix, with the source's text mode off for the read and
 * restored after it.
 */
#include "station/prefixdevice.h"

#include <algorithm>

PrefixDevice::PrefixDevice(QIODevice &source, qint64 size)
    : source(source), prefix_size(std::clamp<qint64>(size, 0, source.size()))
{
}

bool PrefixDevice::open(OpenMode mode)
{
    // Unbuffered: the source has a buffer of its own, and readData reads at
    // pos().
    return (mode & ReadOnly) && !(mode & (WriteOnly | Append | Truncate)) && QIODevice::open(mode | Unbuffered);
}

qint64 PrefixDevice::size() const
{
    return prefix_size;
}

qint64 PrefixDevice::readData(char *data, qint64 max_size)
{
    // With prefix_size 10 at pos 8, a 100-byte request reads 2; at pos 10 it returns 0, the end.
    const qint64 count = std::min(max_size, prefix_size - pos());
    if (count <= 0)
        return 0;
    const bool text_mode = source.isTextModeEnabled();
    source.setTextModeEnabled(false);
    const qint64 read = source.pos() == pos() || source.seek(pos()) ? source.read(data, count) : -1;
    source.setTextModeEnabled(text_mode);
    return read;
}

qint64 PrefixDevice::writeData(const char *, qint64)
{
    return -1;
}
