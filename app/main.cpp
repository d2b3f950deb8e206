#include "app/mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTextStream>
#include <cstdio>

// Release builds carry no assertions to exercise; the line says so.
bool run_library_self_tests()
{
    QFile out;
    if (out.open(stdout, QIODevice::WriteOnly)) {
        QTextStream stream(&out);
        stream << "Q_ASSERT is disabled; unable to test library functions.\n";
    }
    out.close();
    return true;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 96, 128, 192})
        icon.addFile(QStringLiteral(":/battery_tester_icon_%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);

    run_library_self_tests();

    // Ends the process with exit code 1 when the settings or profiles do not load.
    MainWindow window;
    window.show();
    return app.exec();
}
