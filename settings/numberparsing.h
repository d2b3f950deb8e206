#pragma once

#include <QString>
#include <QStringRef>

// Integers in files may carry a "0b", "0o" or "0x" prefix (either letter case).
// Returns 2, 8, 16, or 10 for every other text; the text is not trimmed.
int detect_number_base(const QString &text);

// Base -1 takes the base from the prefix; otherwise 2 to 36. The base is an
// int, not a char: where char is unsigned (ARM Linux) -1 would become 255.
// On failure the target keeps its value. Unsigned targets refuse a leading "-".
bool parse_number(QString text, quint8 &target, int base);
bool parse_number(QString text, qint32 &target, int base);
bool parse_number(QString text, quint16 &target, int base);

// Exactly true_word or false_word (case-sensitive); otherwise out is unchanged.
bool parse_bool(QString text, bool &out, const QString &true_word, const QString &false_word);

// "Yes"/"No", the booleans of the settings, profiles and log files.
bool parse_yes_no(const QString &text, bool &out);
QString yes_no_text(bool value);

// A decimal number in the C locale whatever the system locale; surrounding
// blanks allowed. "nan", "inf", "infinity" and numbers beyond the double
// range fail. On failure the target keeps its value.
bool parse_double(const QStringRef &text, double &target);
bool parse_double(const QString &text, double &target);

// A line of plain decimals ("-12.345", at most 15 digits, no blanks) between
// single separators, read in one pass: the count of fields, of which the
// first max_values are stored, or -1 when any field is not of that form (the
// caller then reads the fields with parse_double).
int parse_plain_decimals(const QString &line, QChar separator, double *values, int max_values);
