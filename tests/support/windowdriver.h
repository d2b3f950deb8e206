#pragma once

#include <QString>
#include <map>
#include <memory>

class MainWindow;
class QLineEdit;
class StationEnvironment;
class SimulatedTester;
class TestStation;

// A main window built as at start-up: it loads the settings, the profiles and
// the tooltips itself (the tooltip table is emptied first, so that no id
// counts as defined twice).
std::unique_ptr<MainWindow> new_main_window();

// Log and PDF directories in the environment's folder, saved, so that New
// Station asks nothing about them. False when the save fails.
bool set_directories(const StationEnvironment &environment);

// A simulated tester with the identity, reachable as port in the
// environment's folder (a symbolic link to its pseudo-terminal, a name the
// add-station dialog can offer); testers keeps it under that path.
SimulatedTester &add_linked_tester(std::map<QString, std::unique_ptr<SimulatedTester>> &testers,
                                   const StationEnvironment &environment, const QString &port, const QString &id);

// Runs New Station on the window. The add-station dialog keeps the port its
// list picks (set the port list first); with a tester it hears one status
// line from sim, then OK is clicked. Returns the new station, or null.
TestStation *add_station(MainWindow &window, SimulatedTester *sim);

// Replaces the field's text as a user would (select all, type), so that the
// validator sees every key and textEdited is emitted.
void type_into(QLineEdit *edit, const QString &text);
