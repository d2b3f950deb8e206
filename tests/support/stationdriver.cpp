/*
 * Drive a station test: one helper sends simulated tester lines until a condition holds. The
 * others answer modal dialogs, giving a file dialog a path or a cancel, and the pre-existing log
 * dialog the radio button for a letter.
 */
#include "stationdriver.h"

#include "filedialoganswer.h"
#include "modalanswerer.h"
#include "testerline.h"

#include "station/preexistinglogfiledialog.h"

#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>

bool run_lines_until(SimulatedTester &sim, const Kelvane &link, const std::function<bool()> &done,
                     qint64 step_ms, int max_lines)
{
    // done is checked only after each line, so even a condition that already holds costs one line.
    for (int i = 0; i < max_lines; ++i) {
        if (!send_tester_line(sim, link, step_ms))
            return false;
        if (done())
            return true;
    }
    return false;
}

bool choose_file(QWidget *modal, const QString &path)
{
    auto *dialog = qobject_cast<QFileDialog *>(modal);
    if (!dialog)
        return false;
    if (path.isEmpty()) {
        dialog->reject();
    } else {
        give_file_answer(*dialog, path);
    }
    return true;
}

bool choose_log_option(QWidget *modal, char letter)
{
    auto *dialog = qobject_cast<PreexistingLogFileDialog *>(modal);
    if (!dialog)
        return false;
    // The letter is compared with the dialog's own option constants; any other letter falls
    // through to Cancel.
    const char *name = letter == PreexistingLogFileDialog::Append      ? "rbAppend"
                       : letter == PreexistingLogFileDialog::Overwrite ? "rbOverwrite"
                       : letter == PreexistingLogFileDialog::Suffix    ? "rbSuffix"
                                                                       : nullptr;
    if (!name) {
        dialog->findChild<QPushButton *>("pbCancel")->click();
        return true;
    }
    dialog->findChild<QRadioButton *>(name)->click();
    dialog->findChild<QPushButton *>("pbConfirm")->click();
    return true;
}

void answer_file_dialogs(ModalAnswerer &answerer, QStringList files)
{
    // The lambda owns its copy of files and takes from the front, so the first file dialog gets
    // the first path. Dialogs of other kinds make choose_file return false and are rejected.
    answerer.dialog_handler = [files](QWidget *modal) mutable {
        if (!choose_file(modal, files.isEmpty() ? QString() : files.takeFirst()))
            qobject_cast<QDialog *>(modal)->reject();
    };
}
