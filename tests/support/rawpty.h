#pragma once

#include <QString>

// Opens a pseudo-terminal in raw mode with a non-blocking master, for a
// simulated device whose slave the code under test opens as a serial port.
// False, both descriptors -1, when none can be had.
bool open_raw_pty(int &master_fd, int &slave_fd, QString &slave_path);
