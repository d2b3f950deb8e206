#pragma once

// QPointer<Kelvane> converts to Kelvane* only with the whole class in view.
#include "device/kelvane.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace Ui {
class AddTestStationDialog;
}

// The "New Test Station" dialog: lists the serial ports no open station uses,
// behind "Preview Only", opens a tester on the chosen port at once and
// commands it off. OK accepts once the tester reports Off, or after the user
// confirms a port whose tester never identified itself.
class AddTestStationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddTestStationDialog(QWidget *parent = nullptr);
    // Deletes the tester unless the dialog was accepted.
    ~AddTestStationDialog() override;

    // The tester on the selected port, null for "Preview Only". The dialog
    // owns it until it is accepted; after an accepted exec() it belongs to
    // the caller (the new station) and outlives the dialog.
    Kelvane *tester() const { return device; }

    // Every rejection (Cancel, Escape, the close box) deletes the tester
    // first, so its port is free again.
    void done(int result) override;

private slots:
    void slot_measurement();
    void on_cbPort_currentTextChanged(const QString &port_name);
    void on_pbRefreshPortList_clicked();
    void on_pbOK_clicked();
    void on_pbCancel_clicked();

private:
    void delete_device();
    // "Attempting to read Kelvane ID...", and on a second line why the port
    // cannot be opened, while it cannot.
    void show_waiting_text();

    Ui::AddTestStationDialog *ui;
    // Guarded: once accepted, the caller may delete the tester before the dialog goes.
    QPointer<Kelvane> device;
    bool awaiting_off = false;
    // The tester keeps trying a port it cannot open; the reason shown follows.
    QTimer waiting_timer;
};
