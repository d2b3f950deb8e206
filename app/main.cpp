#include "settings/settings.h"
#include "settings/tooltips.h"
#include "station/batteryprofiles.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 96, 128, 192})
        icon.addFile(QStringLiteral(":/battery_tester_icon_%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);

    // Without its settings and profiles the bench cannot run a test.
    if (!Settings::load() || !BatteryProfiles::load())
        return 1;
    load_tooltips(QStringLiteral(":/help.html"));

    // Stand-in window until the main window exists.
    QLabel window(QStringLiteral("Battery Tester"));
    window.setWindowTitle(QStringLiteral("Battery Tester"));
    window.resize(400, 200);
    window.show();
    return app.exec();
}
