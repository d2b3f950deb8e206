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
    return exec() == QDialog::Accepted ? choice : 'X';
}

void PreexistingLogFileDialog::choose(char letter)
{
    choice = letter;
    ui->pbConfirm->setEnabled(true);
    // Enter confirms a choice that keeps the old log; deleting it takes a
    // click on Confirm.
    ui->pbConfirm->setDefault(letter != 'O');
}

void PreexistingLogFileDialog::on_rbAppend_clicked()
{
    choose('A');
}

void PreexistingLogFileDialog::on_rbOverwrite_clicked()
{
    choose('O');
}

void PreexistingLogFileDialog::on_rbSuffix_clicked()
{
    choose('S');
}

void PreexistingLogFileDialog::on_pbConfirm_clicked()
{
    accept();
}

void PreexistingLogFileDialog::on_pbCancel_clicked()
{
    choice = 'X';
    reject();
}
