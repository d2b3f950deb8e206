#include "stationenvironment.h"

#include "settings/settings.h"
#include "settings/tooltips.h"
#include "station/batteryprofiles.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

// Where Qt keeps its own settings (the file dialogs' last folders and
// sidebar, say): by default one file in the home folder, which every test
// program running at the same time would read and rewrite.
void set_qt_settings_directory(const QString &path)
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, path);
}

} // namespace

StationEnvironment::StationEnvironment()
{
    if (!dir.isValid())
        return;
    Settings::set_directory_override(dir.filePath(QStringLiteral("Settings")));
    set_qt_settings_directory(dir.filePath(QStringLiteral("Qt")));
    ready = Settings::load();
    clear_profiles();
    // The resources sit in a static library that nothing else pulls in.
    Q_INIT_RESOURCE(resources);
    if (tooltip_texts.isEmpty())
        load_tooltips(QStringLiteral(":/help.html"));
}

StationEnvironment::~StationEnvironment()
{
    clear_profiles();
    Settings::set_directory_override(QString());
    set_qt_settings_directory(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

void StationEnvironment::clear_profiles()
{
    qDeleteAll(BatteryProfiles::profiles);
    BatteryProfiles::profiles.clear();
}
