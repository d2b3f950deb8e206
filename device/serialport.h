#pragma once

#include <QString>

class QSerialPort;

// Both devices speak 9600 baud, 8N1. Opens the port read-write; a port that
// fails to open is not reported here: the caller sees only silence.
void open_serial_port(QSerialPort &port, const QString &name);
