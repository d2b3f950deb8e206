/*
 * Sets up the process-wide state a station test needs, and undoes it on destruction: settings in a
 * temporary directory, an empty profile map and loaded tooltips.
 */
#include "stationenvironment.h"

#include "settings/settings.h"
#include "settings/tooltips.h"
#include "station/batteryprofiles.h"

StationEnvironment::StationEnvironment()
{
    if (!dir.isValid())
        return;
    Settings::set_directory_override(dir.filePath(QStringLiteral("Settings")));
    // Stays false unless both Qt's temporary settings and the station settings are in place.
    ready = qt_settings.ok() && Settings::load();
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
}

void StationEnvironment::clear_profiles()
{
    // Profiles are deleted before the map is emptied.
    qDeleteAll(BatteryProfiles::profiles);
    BatteryProfiles::profiles.clear();
}
