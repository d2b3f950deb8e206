#pragma once

#include <QString>

// The text a tooltip reads once shown: Qt takes it as rich text when it
// might be some, as plain text otherwise.
QString tooltip_as_shown(const QString &tip);
