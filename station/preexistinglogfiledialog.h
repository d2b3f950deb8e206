#pragma once

#include <QDialog>

namespace Ui {
class PreexistingLogFileDialog;
}

// Asks what to do when a data log of the chosen name already exists.
class PreexistingLogFileDialog : public QDialog
{
    Q_OBJECT

public:
    // The answer, one letter each.
    enum Choice : char { Append = 'A', Overwrite = 'O', Suffix = 'S', Cancel = 'X' };

    explicit PreexistingLogFileDialog(QWidget *parent = nullptr);
    ~PreexistingLogFileDialog() override;

    // Runs the dialog modally; every way of leaving it but Confirm gives Cancel.
    char get_choice();

    char choice = Cancel;

private slots:
    void on_rbAppend_clicked();
    void on_rbOverwrite_clicked();
    void on_rbSuffix_clicked();
    void on_pbConfirm_clicked();
    void on_pbCancel_clicked();

private:
    void choose(char letter);

    Ui::PreexistingLogFileDialog *ui;
};
