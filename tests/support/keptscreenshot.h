#pragma once

#include <QString>

class QImage;

// With BT_SCREENSHOT_DIR set, writes image there as name for a person to look
// at, and says where; nothing otherwise, so that a run changes nothing outside
// its temporary folders. False when it was asked for and could not be written.
bool keep_screenshot(const QImage &image, const QString &name);
