/*
 * Gives the serial port names the system lists, or those of a source a test has set.
 */
#include "device/portnames.h"

#include <QSerialPortInfo>

namespace {

std::function<QStringList()> &replacement()
{
    // A function-local static, so it exists at first use.
    static std::function<QStringList()> source;
    return source;
}

} // namespace

QStringList available_port_names()
{
    // An empty function tests false.
    if (replacement())
        return replacement()();
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

void set_port_names_source(const std::function<QStringList()> &source)
{
    replacement() = source;
}
