#pragma once

#include <QDialog>

namespace Ui {
class PreexistingLogFileDialog;
}

// Asks what to do when a data log of the chosen name already exists.
// The answer is one letter: 'A' append, 'O' overwrite, 'S' numbered suffix,
// 'X' cancel.
class PreexistingLogFileDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PreexistingLogFileDialog(QWidget *parent = nullptr);
    ~PreexistingLogFileDialog() override;

    // Runs the dialog modally; every way of leaving it but Confirm gives 'X'.
    char get_choice();

    char choice = 'X';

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
