#pragma once

#include <QString>

// Integers in files may carry a "0b", "0o" or "0x" prefix (either letter case).
// Returns 2, 8, 16, or 10 for every other text; the text is not trimmed.
int detect_number_base(const QString &text);
