#pragma once

#include <QString>

class QSerialPort;

// Both devices speak 9600 baud, 8N1. Opens the port read-write; false when it
// cannot be opened (the port's errorString() says why).
bool open_serial_port(QSerialPort &port, const QString &name);
