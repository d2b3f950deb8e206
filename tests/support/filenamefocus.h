#pragma once

#include <QObject>

class QFileDialog;

// With BT_TEST_FILE_NAME_FOCUS set, every file dialog is made the active
// window with the keyboard focus in its name field the moment it is shown, as
// a desktop may do before a test answers it: the runs with it set prove that
// no answer depends on where the focus is.
class FileNameFocus : public QObject
{
    Q_OBJECT

public:
    // Installs the filter on the application once, when the variable is set.
    static void install_if_asked();
    // Activates the dialog and focuses its name field now.
    static void focus(QFileDialog &dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
