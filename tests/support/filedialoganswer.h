#pragma once

#include <QString>

class QFileDialog;

// Answers one of Qt's own (widget) file dialogs as a user does, whatever has
// the focus and wherever the dialog opened: any selection cleared (the dialog
// prefers selected rows over the typed name), the absolute name typed into
// the name field, then accepted. A box the dialog shows on the way (file not
// found, replace it?) is answered with its escape button. Returns what went
// wrong (title, answer, what happened), empty when the dialog took path.
QString file_answer_fault(QFileDialog &dialog, const QString &path);

// The same, ending the program with that fault (qFatal, which Qt Test reports
// as a failure of the running test function): from inside the dialog's event
// loop no test function can return, and the answer must not be lost.
void give_file_answer(QFileDialog &dialog, const QString &path);
