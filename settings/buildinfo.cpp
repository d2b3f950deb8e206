#include "settings/buildinfo.h"

// Written at build time from the checkout and the build's date.
#include "buildstamp.h"

const QString build_id = QStringLiteral(BT_BUILD_ID);
const QString build_date = QStringLiteral(BT_BUILD_DATE);
