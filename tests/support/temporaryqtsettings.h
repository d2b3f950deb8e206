#pragma once

#include <QTemporaryDir>

// Qt's own user settings (the file dialogs' last folders and sidebar, say) in
// a temporary folder while the object lives, then back in the user's. Left
// alone they are one file in the home folder, which a test must not change
// and which every test program running at the same time would read and
// rewrite.
class TemporaryQtSettings
{
public:
    TemporaryQtSettings();
    ~TemporaryQtSettings();
    TemporaryQtSettings(const TemporaryQtSettings &) = delete;
    TemporaryQtSettings &operator=(const TemporaryQtSettings &) = delete;

    // False when no temporary folder could be made: the settings stay the
    // user's.
    bool ok() const { return dir.isValid(); }

private:
    QTemporaryDir dir;
};
