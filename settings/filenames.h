#pragma once

#include <QString>

// Checks for texts the technician types that become parts of log file names.

// True when the text holds a control character, anything outside Latin-1 or
// one of < > : " / \ | ? *
bool has_forbidden_filename_chars(const QString &text);

// True when the text is not empty, neither begins nor ends with a full stop
// or a space, and holds no forbidden character.
bool is_valid_filename_part(const QString &text);

// The directory joined with profile_name, "_" and serial_number: the base of a
// station's log and report names. Empty unless both are valid file-name parts
// and the result lies in that directory itself.
QString file_base_name(const QString &directory, const QString &profile_name,
                       const QString &serial_number);

// Whether the two names lead to one file, however they are spelt (links,
// "..", a folder mounted twice): judged by what the file is when both exist,
// by their real folders when neither does yet.
bool same_file(const QString &a, const QString &b);
