/*
 * Runs the dialog that picks a serial port for a new test station. Refreshing fills the combo box
 * with the sorted ports no open station uses, after a preview entry. Each selection change deletes
 * the previous tester, creates one on the new port, commands it Off and starts a one-second timer
 * that shows the wait text until the tester has an id. Measurement signals update the station
 * label, and announce Off once OK has found the tester not yet there. done() and the destructor
 * decide whether the tester is deleted or left to the caller.
 */
#include "app/addteststationdialog.h"

#include "app/globals.h"
#include "device/kelvane.h"
#include "device/portnames.h"
#include "settings/gui.h"
#include "station/teststation.h"
#include "ui_addteststationdialog.h"

#include <QCollator>
#include <QLocale>
#include <QMessageBox>
#include <algorithm>

AddTestStationDialog::AddTestStationDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::AddTestStationDialog)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("New Test Station"));
    // Only the interval is set here; each port selection starts the timer.
    waiting_timer.setInterval(1000);
    connect(&waiting_timer, &QTimer::timeout, this, &AddTestStationDialog::show_waiting_text);
    // Calling the slot directly fills the list, and through the resulting selection changes opens
    // a tester on the first port whose name contains COM.
    on_pbRefreshPortList_clicked();
}

AddTestStationDialog::~AddTestStationDialog()
{
    // On accept the tester lives on with the caller, so only this dialog's connection is cut;
    // otherwise it is deleted here.
    if (device && result() == QDialog::Accepted)
        disconnect(device, &Kelvane::sig_measurement, this, &AddTestStationDialog::slot_measurement);
    else
        delete_device();
    delete ui;
}

void AddTestStationDialog::done(int result)
{
    if (result != QDialog::Accepted)
        delete_device();
    QDialog::done(result);
}

void AddTestStationDialog::delete_device()
{
    // Null first, so nothing reaches a tester being deleted.
    Kelvane *old = device.data();
    device = nullptr;
    delete old;
}

void AddTestStationDialog::show_waiting_text()
{
    // An id of -1 means the tester has not identified itself yet; anything else, or a deleted
    // tester, ends the waiting.
    if (!device || device->id != -1) {
        waiting_timer.stop();
        return;
    }
    QString text = QStringLiteral("Attempting to read Kelvane ID...");
    const QString failure = device->open_failure_text();
    if (!failure.isEmpty())
        text += QLatin1Char('\n') + failure;
    ui->laStationID->setText(text);
}

void AddTestStationDialog::slot_measurement()
{
    waiting_timer.stop();
    ui->laStationID->setText(QStringLiteral("Test Station %1").arg(device->id));
    if (awaiting_off && device->state == Kelvane::Off) {
        // Cleared before the box: lines keep arriving while it is open.
        awaiting_off = false;
        Gui::inform(QStringLiteral("Notice"),
                    QStringLiteral("The Kelvane has switched to the 'off' state. You may now proceed."));
    }
}

void AddTestStationDialog::on_cbPort_currentTextChanged(const QString &port_name)
{
    // Every selection change, even to the preview entry, drops the previous tester first, so the
    // dialog holds at most one port.
    delete_device();
    awaiting_off = false;
    // An empty text is the list being cleared for a refresh, not a port.
    if (port_name.isEmpty())
        return;
    if (port_name == preview_only_text) {
        ui->laStationID->setText(QStringLiteral("%1 (%2)").arg(preview_only_text, view_charts_only_text));
        return;
    }
    device = new Kelvane(port_name);
    connect(device, &Kelvane::sig_measurement, this, &AddTestStationDialog::slot_measurement);
    device->set_state(Kelvane::Off);
    // Shown at once, rather than a second later at the first timer tick.
    show_waiting_text();
    waiting_timer.start();
}

void AddTestStationDialog::on_pbRefreshPortList_clicked()
{
    QStringList names = available_port_names();
    // Qt's collator for the C locale compares code points and ignores the
    // numeric mode, which would put COM10 before COM2.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(),
              [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    // A port used by an open station, as tester or charger, is not offered.
    for (const TestStation *station : test_stations) {
        names.removeOne(station->tester_port_name());
        names.removeOne(station->charger_port_name());
    }

    ui->cbPort->clear();
    ui->cbPort->addItem(preview_only_text);
    ui->cbPort->addItems(names);
    // Entry i of names sits at combo index i + 1, because the preview entry is at 0. With names
    // COM3 and COM4, index 1 (COM3) is selected. With no COM port, the preview entry stays
    // selected.
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].contains(QLatin1String("COM"))) {
            ui->cbPort->setCurrentIndex(i + 1);
            break;
        }
    }
}

void AddTestStationDialog::on_pbOK_clicked()
{
    // No tester means the preview entry is selected; the dialog accepts, and tester() returns
    // null.
    if (!device) {
        accept();
        return;
    }
    // The tester never identified itself, so the user decides whether to keep the port.
    if (device->id == -1) {
        const QMessageBox::StandardButton answer = Gui::ask(
            QStringLiteral("Unverified Kelvane Port"),
            QStringLiteral("Unable to verify that the selected port is connected to a Kelvane.\n"
                           "The Kelvane may not be powered.\n"
                           "Check the 12V barrel jack and the battery discharge leads.\n\n"
                           "Use this port anyway?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            accept();
        return;
    }
    if (device->state != Kelvane::Off) {
        Gui::show_error(QStringLiteral("The Kelvane has not yet switched to the 'off' state; please wait and try again."));
        // Set only once the box is closed, so no notice stacks on the warning.
        awaiting_off = true;
        return;
    }
    accept();
}

void AddTestStationDialog::on_pbCancel_clicked()
{
    // Goes through done(), which deletes the tester.
    reject();
}
