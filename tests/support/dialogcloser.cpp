/*
 * Ends a dialog from inside its own exec(): a ModalAnswerer's handler receives modal widgets,
 * closes any other than the target and ends the target by its button, Escape or close().
 */
#include "dialogcloser.h"

#include "modalanswerer.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

int exec_and_close(QDialog &dialog, CloseWay way, const char *button)
{
    ModalAnswerer answerer;
    answerer.dialog_handler = [&](QWidget *modal) {
        // The close-box case falls through to the last branch, where close() is called as the
        // window's close box would.
        if (modal != &dialog)
            modal->close();
        else if (way == CloseWay::Button)
            dialog.findChild<QPushButton *>(button)->click();
        else if (way == CloseWay::Escape)
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            modal->close();
    };
    return dialog.exec();
}

void add_closing_rows()
{
    QTest::addColumn<CloseWay>("way");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << CloseWay::Button << int(QDialog::Accepted);
    QTest::newRow("Escape") << CloseWay::Escape << int(QDialog::Rejected);
    QTest::newRow("close box") << CloseWay::CloseBox << int(QDialog::Rejected);
}
