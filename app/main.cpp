#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Stand-in window until the main window exists.
    QLabel window(QStringLiteral("Battery Tester"));
    window.resize(400, 200);
    window.show();
    return app.exec();
}
