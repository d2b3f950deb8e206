#pragma once

#include <QMetaType>

class QDialog;

// The ways a user ends a dialog.
enum class CloseWay { Button, Escape, CloseBox };
Q_DECLARE_METATYPE(CloseWay)

// Runs dialog.exec() and, once the dialog is the active modal widget, ends it
// the given way (Button clicks the push button of that object name). Other
// modal widgets are closed. Returns what exec() returned.
int exec_and_close(QDialog &dialog, CloseWay way, const char *button = "pbOK");

// Data rows "OK", "Escape" and "close box" with the columns way (CloseWay)
// and result (int): OK accepts, the other two reject.
void add_closing_rows();
