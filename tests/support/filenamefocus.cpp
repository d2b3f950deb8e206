/*
 * Moves activation and keyboard focus into a file dialog's name field as soon as the dialog is
 * shown, through an event filter installed on the application once, when BT_TEST_FILE_NAME_FOCUS
 * is set.
 */
#include "filenamefocus.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>

void FileNameFocus::install_if_asked()
{
    static FileNameFocus *installed = nullptr;
    // The static pointer keeps a second call from adding another filter; without a QApplication
    // nothing is installed.
    if (installed || !qEnvironmentVariableIsSet("BT_TEST_FILE_NAME_FOCUS") || !qApp)
        return;
    installed = new FileNameFocus(qApp);
    qApp->installEventFilter(installed);
}

void FileNameFocus::focus(QFileDialog &dialog)
{
    QApplication::setActiveWindow(&dialog);
    if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setFocus(Qt::OtherFocusReason);
}

bool FileNameFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *dialog = qobject_cast<QFileDialog *>(watched))
            focus(*dialog);
    }
    // The event is passed on, never consumed.
    return QObject::eventFilter(watched, event);
}
