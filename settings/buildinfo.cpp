#include "settings/buildinfo.h"

// Set by hand for each release, so that logs name the build they came from.
const QString build_id = QStringLiteral("58751da");
const QString build_date = QStringLiteral("Apr 16 2020");
