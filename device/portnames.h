#pragma once

#include <QStringList>
#include <functional>

// Names of the serial ports the system offers now, in the order it gives them
// (QSerialPortInfo::availablePorts), or those of the replacement source.
QStringList available_port_names();

// Test seam: a set source replaces the system's list; an empty function
// restores it. Tests only.
void set_port_names_source(const std::function<QStringList()> &source);
