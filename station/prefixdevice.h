#pragma once

#include <QIODevice>

// The first bytes of another device, read-only, and nothing after them. Each
// read takes the bytes as they are in the source, whatever its text mode;
// opened in text mode, this device drops CR bytes as a file in text mode
// does. The source must be open for reading and outlive this device, which
// moves its position.
class PrefixDevice : public QIODevice
{
public:
    // The first size bytes of source, or all of a shorter one.
    PrefixDevice(QIODevice &source, qint64 size);

    // False for any mode but a read-only one.
    bool open(OpenMode mode) override;
    qint64 size() const override;

protected:
    qint64 readData(char *data, qint64 max_size) override;
    qint64 writeData(const char *data, qint64 max_size) override;

private:
    QIODevice &source;
    qint64 prefix_size;
};
