/*
 * Modal dialog whose three radio buttons each store a letter in choice and enable Confirm. Confirm
 * accepts, and get_choice then returns that letter.
 */
#include "station/preexistinglogfiledialog.h"

#include "ui_preexistinglogfiledialog.h"

PreexistingLogFileDialog::PreexistingLogFileDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::PreexistingLogFileDialog)
{
    ui->setupUi(this);
}

PreexistingLogFileDialog::~PreexistingLogFileDialog()
{
    delete ui;
}

char PreexistingLogFileDialog::get_choice()
{
    // A dialog left by Escape or the close button is rejected, so a letter chosen earlier stays in
    // choice but is not returned.
    return exec() == QDialog::Accepted ? choice : char(Cancel);
}

void PreexistingLogFileDialog::choose(char letter)
{
    choice = letter;
    ui->pbConfirm->setEnabled(true);
    // Enter confirms a choice that keeps the old log; deleting it takes a
    // click on Confirm.
    ui->pbConfirm->setDefault(letter != Overwrite);
}

void PreexistingLogFileDialog::on_rbAppend_clicked()
{
    choose(Append);
}

void PreexistingLogFileDialog::on_rbOverwrite_clicked()
{
    choose(Overwrite);
}

void PreexistingLogFileDialog::on_rbSuffix_clicked()
{
    choose(Suffix);
}

void PreexistingLogFileDialog::on_pbConfirm_clicked()
{
    accept();
}

void PreexistingLogFileDialog::on_pbCancel_clicked()
{
    choice = Cancel;
    reject();
}
