#pragma once

#include "station/batteryprofile.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The process-wide battery profiles and their file, "battery_profiles.txt" in
// the settings directory. GUI thread only.
namespace BatteryProfiles {

// Profile name to record; the map owns the records.
extern QMap<QString, BatteryProfile *> profiles;

QString file_path();

// The names sorted without regard to letter case; the file follows this order.
QStringList names();

// Reads the file into the map, or writes the sample profile when there is no
// file. False, after an error box that names the file, when the file cannot
// be opened or does not parse.
bool load();

// False for a name that the file cannot give back: one holding "]" or a
// line break.
bool can_be_read_back(const QString &name);

// Writes the whole map to the file. On failure the old file stays as it was,
// an error box names the file, and the map keeps its contents.
bool save();

} // namespace BatteryProfiles
