/*
 * Polls every 5 ms for a visible active modal widget. A message box is logged and shown to the
 * inspector, optionally answered with Enter, then clicked with the queued or fallback button. Any
 * other dialog goes to the handler, or is rejected and logged with an empty text.
 */
#include "modalanswerer.h"

#include "filenamefocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>

ModalAnswerer::ModalAnswerer(QObject *parent) : QObject(parent)
{
    FileNameFocus::install_if_asked();
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start(5);
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        titles << box->windowTitle();
        texts << box->text();
        if (box_inspector)
            box_inspector(box);
        if (press_enter) {
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
            // Enter closed the box, so the queue is left as it was.
            if (!box->isVisible())
                return;
        }
        const QMessageBox::StandardButton wanted = queue.isEmpty() ? fallback : queue.takeFirst();
        QAbstractButton *button = box->button(wanted);
        // When the box lacks the wanted button, its escape button is used, then its first button;
        // a box with no buttons at all is closed by done() with the wanted code.
        if (!button)
            button = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
        if (button)
            button->click();
        else
            box->done(wanted);
        return;
    }
    if (dialog_handler) {
        dialog_handler(modal);
    } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
        titles << dialog->windowTitle();
        texts << QString();
        dialog->reject();
    }
}
