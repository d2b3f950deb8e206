/*
 * Handles the station's buttons and cycle-count spin box by moving the phase machine through
 * switch_phase. Skip advances one phase per click. Start confirms suspicious settings and opens a
 * new log. New Test and log loading first clear all test data through unload_test_data.
 * number_of_cycles, copied from the spin box, decides whether a discharge is followed by another
 * charge or by the final charge.
 */
#include "station/teststation.h"

#include "settings/gui.h"
#include "station/batteryprofiles.h"
#include "station/testcycle.h"
#include "ui_teststation.h"

#include <QFile>
#include <QMessageBox>

bool TestStation::ask_yes_no(const QString &title, const QString &text)
{
    // Only a Yes answer gives true; No is the default button.
    return Gui::ask(title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TestStation::on_pbStartSkip_clicked()
{
    const QString skip = QStringLiteral("User clicked 'Skip'");
    // Whether a discharge is still to come after the current cycle.
    const bool cycles_remain = current_cycle_number() < number_of_cycles;
    switch (current_phase) {
    case ConfigureTest:
        if (has_open_data_log()) {
            // A loaded log goes on with a new charge section, unless no
            // reader could read it afterwards.
            if (refuse_legacy_log(data_log->fileName()) || !drop_incomplete_last_lines())
                break;
            disable_setup_widgets();
            switch_phase(Charging, skip);
        } else {
            start_new_test();
        }
        break;
    case Charging:
    case ChargingLeveledOff:
    case ReadyForDischarge:
        switch_phase(Discharging, skip);
        break;
    case Discharging:
        // With number_of_cycles 3, ending the discharge of cycle 2 goes to Charging (2 < 3), while
        // cycle 3 goes to FinalCharging.
        switch_phase(cycles_remain ? Charging : FinalCharging, skip);
        break;
    case FinalCharging:
        switch_phase(Done, skip);
        break;
    case Done:
        // cycles_remain is the index of current_cycle plus one against the count, so raising the
        // count after Done lets Skip resume charging.
        if (cycles_remain)
            switch_phase(Charging, skip);
        else
            Gui::show_error(QStringLiteral("Please increase the number of cycles first."));
        break;
    case FullChargeTest:
    case IrTest:
    case RecoveringFromIrTest:
    case FinalChargeTest:
        // The engine runs these phases and their table entries disable the button, so a click here
        // is unexpected.
        Gui::show_error(QStringLiteral("The 'skip' button should not be clickable at this time."));
        break;
    default:
        break;
    }
}

void TestStation::start_new_test()
{
    // Each doubtful setting can be waived; any refusal returns before a log is created.
    if (!serial_number_edited
        && !ask_yes_no(QStringLiteral("Confirm"),
                       QStringLiteral("Warning: Serial number has not been edited. Continue anyway?")))
        return;
    if (low_voltage_cutoff < 1.0
        && !ask_yes_no(QStringLiteral("Warning"), QStringLiteral("Low-voltage cutoff is < 1v. Continue anyway?")))
        return;
    // max_charge_time_s is in seconds, so 60 is one minute.
    if (max_charge_time_s < 60
        && !ask_yes_no(QStringLiteral("Warning"),
                       QStringLiteral("Max charge time is < 1 minute. Continue anyway?")))
        return;
    if (begin_log())
        switch_phase(Charging, QStringLiteral("User clicked 'Start'."));
    else
        Gui::show_error(QStringLiteral("Unable to create log file."));
}

void TestStation::on_pbNewTest_clicked()
{
    // Only a test in progress asks first; ConfigureTest and Done unload at once.
    if (current_phase != ConfigureTest && current_phase != Done
        && Gui::ask(QStringLiteral("Are you sure?"), QStringLiteral("This will abort the test in progress."),
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
               != QMessageBox::Ok)
        return;

    unload_test_data();
    const QString name = ui->cbProfile->currentText();
    // Test data is already unloaded, so choosing the placeholder still leaves a cleared station
    // with an empty serial number.
    if (name == select_profile_text)
        return;
    // Only the serial number comes from the profile; the other parameters stay.
    if (const BatteryProfile *profile = BatteryProfiles::profiles.value(name))
        serial_number = profile->serial_number_template;
    parameters_to_widgets();
    refresh_display();
}

void TestStation::on_sbNumberOfCycles_valueChanged(int)
{
    number_of_cycles = ui->sbNumberOfCycles->value();
    // Raised or lowered, a new count during the final charge goes back to
    // charging; the end of the next discharge compares against it.
    if (current_phase == FinalCharging)
        switch_phase(Charging, QStringLiteral("user added a cycle"));
    refresh_display();
    ui->pbSaveProfile->setEnabled(true);
}

void TestStation::unload_test_data()
{
    // The list owns its cycles and current_cycle points into it, so it is nulled right after the
    // delete.
    qDeleteAll(cycles);
    cycles.clear();
    current_cycle = nullptr;
    close_log_files();
    // The event log is closed already, so this leaves no event line.
    switch_phase(ConfigureTest, QStringLiteral("Unloading test data."));
    serial_number.clear();
    serial_number_edited = false;
    parameters_to_widgets();
    refresh_display();
    enable_setup_widgets();
    // Tells listeners that the cycle list is now empty.
    emit sig_max_cycle_change();
}
