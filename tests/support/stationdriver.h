#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class Kelvane;
class ModalAnswerer;
class QWidget;
class SimulatedTester;

// Sends one tester line every step_ms (clock pinned) until done() holds after
// a line. False on a link timeout or when max_lines lines did not get there.
bool run_lines_until(SimulatedTester &sim, const Kelvane &link, const std::function<bool()> &done,
                     qint64 step_ms, int max_lines);

// For ModalAnswerer::dialog_handler. A file dialog takes the path (an empty
// path cancels it; one it refuses ends the program, see give_file_answer);
// the pre-existing log dialog takes the option of the
// choice (Append, Overwrite or Suffix) and is confirmed, or is cancelled for
// any other letter. False when the widget is not of that kind.
bool choose_file(QWidget *modal, const QString &path);
bool choose_log_option(QWidget *modal, char letter);

// Sets the answerer's dialog handler so that each file dialog takes the next
// of files (and is cancelled once they run out); any other dialog is rejected.
void answer_file_dialogs(ModalAnswerer &answerer, QStringList files);
