/*
 * While the object lives, points QSettings' user-scope path for both native and INI formats at a
 * temporary directory, then back at the generic config location.
 */
#include "temporaryqtsettings.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

void set_qt_settings_directory(const QString &path)
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, path);
}

} // namespace

TemporaryQtSettings::TemporaryQtSettings()
{
    if (dir.isValid())
        set_qt_settings_directory(dir.path());
}

TemporaryQtSettings::~TemporaryQtSettings()
{
    if (dir.isValid())
        set_qt_settings_directory(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}
