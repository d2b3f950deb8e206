/*
 * Saves an image for a person to inspect only when BT_SCREENSHOT_DIR is set; when it is unset, the
 * call reports success.
 */
#include "keptscreenshot.h"

#include <QDir>
#include <QImage>

bool keep_screenshot(const QImage &image, const QString &name)
{
    const QString directory = qEnvironmentVariable("BT_SCREENSHOT_DIR");
    if (directory.isEmpty())
        return true;
    const QString path = QDir(directory).filePath(name);
    if (!image.save(path))
        return false;
    qInfo("screenshot written to %s", qPrintable(path));
    return true;
}
