/*
 * Defines the placeholder and caption texts that globals.h declares.
 */
#include "globals.h"

const QString view_charts_only_text = QStringLiteral("View Charts Only");
const QString not_set_text = QStringLiteral("(Not Set)");
const QString use_tarvo_header_text = QStringLiteral("(Use Tarvo Header)");
