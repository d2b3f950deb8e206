/*
 * Names the port, sets 9600 baud both ways, then opens it read-write.
 */
#include "device/serialport.h"

#include <QSerialPort>

bool open_serial_port(QSerialPort &port, const QString &name)
{
    port.setPortName(name);
    port.setBaudRate(QSerialPort::Baud9600, QSerialPort::AllDirections);
    return port.open(QIODevice::ReadWrite);
}
