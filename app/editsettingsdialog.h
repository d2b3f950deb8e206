#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QWidget;

namespace Ui {
class EditSettingsDialog;
}

// The "Settings" dialog: shows the stored settings, lets the user change them
// and, on OK, checks the directories and stores and saves everything when
// anything changed. Cancel, Escape and the close box store nothing.
class EditSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EditSettingsDialog(QWidget *parent = nullptr);
    ~EditSettingsDialog() override;

    // Set by every user change that may differ from the stored settings (and
    // by a stored refresh rate above the spin box's range); never cleared.
    bool changed = false;

private slots:
    void on_pbChangeLogDirectory_clicked();
    void on_pbChangePDFDirectory_clicked();
    void on_pbOK_clicked();
    void on_pbCancel_clicked();
    void on_sbChartRefreshRate_valueChanged(int arg1);
    void on_pbChangeHeaderImageFile_clicked();
    void on_cbShowDebugInformation_clicked();
    void on_cbCopyLogs_clicked();

private:
    void choose_directory(QLabel *label, const QString &title);
    bool directory_exists(const QLabel *label, const QString &message) const;

    Ui::EditSettingsDialog *ui;
};

// Gives every widget the widest minimum size hint among them plus extra, as
// both its minimum and maximum width.
void set_uniform_width(const QList<QWidget *> &widgets, int extra);
