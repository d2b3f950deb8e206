#pragma once

#include <QString>

// Elapsed time as "1d 01h 01m 01s": the leading parts only from the first one
// that is not 0, the seconds always ("05s").
QString format_duration(qint64 seconds);
