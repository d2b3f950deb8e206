/*
 * Helpers that drive the main window in tests: they build it as at start-up, point its log and PDF
 * folders at the test environment, register simulated testers under port names in that folder, run
 * New Station while a ModalAnswerer fills in the add-station dialog, and type into fields key by
 * key. add_station finds the new station by comparing test_stations before and after the action.
 */
#include "windowdriver.h"

#include "modalanswerer.h"
#include "simulatedtester.h"
#include "stationenvironment.h"
#include "testerline.h"

#include "app/addteststationdialog.h"
#include "app/mainwindow.h"
#include "settings/settings.h"
#include "settings/tooltips.h"
#include "station/teststation.h"
#include "ui_mainwindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

std::unique_ptr<MainWindow> new_main_window()
{
    tooltip_texts.clear();
    return std::make_unique<MainWindow>();
}

bool set_directories(const StationEnvironment &environment)
{
    Settings::set_log_directory(environment.path(QString()));
    Settings::set_pdf_directory(environment.path(QString()));
    return Settings::save();
}

SimulatedTester &add_linked_tester(std::map<QString, std::unique_ptr<SimulatedTester>> &testers,
                                   const StationEnvironment &environment, const QString &port, const QString &id)
{
    auto sim = std::make_unique<SimulatedTester>();
    sim->id_text = id;
    const QString link = environment.path(port);
    // QFile::link fails when a file already exists at link, so a second tester on the same port
    // stops the run through qFatal before the map is touched.
    if (!QFile::link(sim->slave_name(), link))
        qFatal("cannot link %s", qPrintable(link));
    // The reference is taken before the move; the object stays where it is inside the map, so the
    // reference holds as long as the map keeps it.
    SimulatedTester &ref = *sim;
    testers[link] = std::move(sim);
    return ref;
}

TestStation *add_station(MainWindow &window, SimulatedTester *sim)
{
    // The new station is the first one not in this snapshot; when the dialog adds nothing, the
    // result is null.
    const QList<TestStation *> before = test_stations;
    ModalAnswerer answerer;
    // The line below runs events, and with them this handler again.
    bool busy = false;
    answerer.dialog_handler = [&](QWidget *modal) {
        auto *dialog = qobject_cast<AddTestStationDialog *>(modal);
        if (!dialog || busy)
            return;
        busy = true;
        // One status line with a 1000 ms step, sent only when the dialog has a tester and a sim
        // was given.
        if (dialog->tester() && sim)
            send_tester_line(*sim, *dialog->tester(), 1000);
        dialog->findChild<QPushButton *>("pbOK")->click();
        busy = false;
    };
    window.ui->actionNew_Test_Station->trigger();
    for (TestStation *station : test_stations)
        if (!before.contains(station))
            return station;
    return nullptr;
}

void type_into(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}
