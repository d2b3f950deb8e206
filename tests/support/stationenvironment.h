#pragma once

#include "temporaryqtsettings.h"

#include <QString>
#include <QTemporaryDir>

// What a TestStation needs before it can be built: settings loaded from a
// temporary settings directory (first-run defaults), Qt's own settings in a
// temporary folder too, an empty profile map and the help tooltips. Undoes
// the directory override and empties the map when it goes.
class StationEnvironment
{
public:
    StationEnvironment();
    ~StationEnvironment();
    StationEnvironment(const StationEnvironment &) = delete;
    StationEnvironment &operator=(const StationEnvironment &) = delete;

    // False when the directory or the settings could not be set up.
    bool ok() const { return ready; }
    QString path(const QString &name) const { return dir.filePath(name); }

    static void clear_profiles();

private:
    QTemporaryDir dir;
    TemporaryQtSettings qt_settings;
    bool ready = false;
};
