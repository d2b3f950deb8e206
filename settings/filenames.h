#pragma once

#include <QString>

// Checks for texts the technician types that become parts of log file names.

// True when the text holds a control character, anything outside Latin-1 or
// one of < > : " / \ | ? *
bool has_forbidden_filename_chars(const QString &text);

// True when the text is not empty, neither begins nor ends with a full stop
// or a space, and holds no forbidden character.
bool is_valid_filename_part(const QString &text);
