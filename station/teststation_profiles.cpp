/*
 * Loads a stored battery profile into a station's parameters when one is chosen in the profile
 * combo, saves the station's parameters as a profile, and deletes profiles. All three work on the
 * shared BatteryProfiles::profiles map, keyed by name, and on BatteryProfiles::save, which writes
 * that map to its file. When the list of names changes, each station in test_stations has its
 * combo refilled with the placeholder select_profile_text first, under a signal blocker. Loading
 * copies every stored parameter except the serial number, which is decided from the profile's
 * template and whether the user has edited it.
 */
#include "station/teststation.h"

#include "settings/filenames.h"
#include "settings/gui.h"
#include "station/batteryprofiles.h"
#include "ui_teststation.h"

#include <QMessageBox>
#include <QSignalBlocker>

namespace {

// Refilling must not choose the profile that stays selected once more: that
// would copy its stored parameters over the station's own (and perhaps ask
// about its serial number), also in stations running a test.
void refill_profile_combo(TestStation *station, const QStringList &items)
{
    // The blocker lasts only until this function returns, so later user choices in the combo still
    // reach the change handler.
    const QSignalBlocker blocker(station->ui->cbProfile);
    Gui::set_combo_items(station->ui->cbProfile, items);
}

} // namespace

void TestStation::on_cbProfile_currentTextChanged(const QString &new_profile_name)
{
    // The placeholder or an emptied combo chooses nothing, and the station's parameters stay as
    // they are.
    if (new_profile_name == select_profile_text || new_profile_name.isEmpty())
        return;
    const BatteryProfile *profile = BatteryProfiles::profiles.value(new_profile_name);
    if (!profile)
        return;

    profile_name = profile->name;
    number_of_cycles = profile->number_of_cycles;
    max_charge_time_s = profile->max_charge_time_s;
    low_voltage_cutoff = profile->low_voltage_cutoff;
    final_voltage = profile->final_voltage;
    detect_full_charge = profile->detect_full_charge;
    prompt_to_discharge = profile->prompt_to_discharge;
    measure_internal_resistance = profile->measure_internal_resistance;
    ir_test_interval_ah = profile->ir_test_interval_ah;

    const QString &serial_template = profile->serial_number_template;
    // An unedited serial number takes the template outright; an edited one that already contains
    // it (template "AB", serial "AB123") is kept without asking.
    if (!serial_number_edited) {
        serial_number = serial_template;
    } else if (!serial_number.contains(serial_template)) {
        const auto answer = Gui::ask(
            QStringLiteral("Overwrite serial number?"),
            QStringLiteral("Overwrite %1 with %2?").arg(serial_number, serial_template),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            serial_number = serial_template;
            // Once replaced, the serial number counts as unedited again, so the next profile
            // chosen replaces it without asking.
            serial_number_edited = false;
        }
    }

    parameters_to_widgets();
    // Disabling comes after filling the widgets because setChecked emits stateChanged when a box
    // changes, and those handlers enable Save.
    ui->pbSaveProfile->setEnabled(false);
    ui->pbDeleteProfile->setEnabled(true);
    refresh_display();
}

void TestStation::on_pbSaveProfile_clicked()
{
    if (profile_name.isEmpty()) {
        Gui::show_error(QStringLiteral("Enter a profile name first."));
        return;
    }
    // Written as it is, such a name would come back as another profile's.
    if (!BatteryProfiles::can_be_read_back(profile_name)) {
        Gui::show_error(QStringLiteral("A profile name cannot contain ']' or a line break."));
        return;
    }

    BatteryProfile *record = BatteryProfiles::profiles.value(profile_name);
    const bool is_new = !record;
    if (record) {
        // Yes stores the station's serial number as the template, No keeps the old template but
        // still saves the other parameters, and any other answer (Cancel, or closing the box)
        // saves nothing.
        if (record->serial_number_template != serial_number) {
            const auto answer = Gui::ask(
                QStringLiteral("Overwrite Serial Number Template?"),
                QStringLiteral("Replace serial number template '%1' in test profile with '%2'?")
                    .arg(record->serial_number_template, serial_number),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
            if (answer == QMessageBox::Yes) {
                if (has_forbidden_filename_chars(serial_number)) {
                    Gui::show_error(ui->laBadSerialNumber->text());
                    return;
                }
                record->serial_number_template = serial_number;
                serial_number_edited = false;
            } else if (answer != QMessageBox::No) {
                return;
            }
        }
    } else {
        if (has_forbidden_filename_chars(serial_number)) {
            Gui::show_error(ui->laBadSerialNumber->text());
            return;
        }
        // The record is owned through the map and freed by the delete handler.
        record = new BatteryProfile;
        record->name = profile_name;
        BatteryProfiles::profiles.insert(profile_name, record);
    }

    record->number_of_cycles = number_of_cycles;
    record->max_charge_time_s = max_charge_time_s;
    record->low_voltage_cutoff = low_voltage_cutoff;
    record->final_voltage = final_voltage;
    record->detect_full_charge = detect_full_charge;
    record->prompt_to_discharge = prompt_to_discharge;
    record->ir_test_interval_ah = ir_test_interval_ah;
    record->measure_internal_resistance = measure_internal_resistance;
    // A failed write has shown its error; the record stays in the map.
    const bool saved = BatteryProfiles::save();

    // Only a new name changes the list, so only then is every station's combo refilled, this one
    // included.
    if (is_new) {
        const QStringList items = QStringList(select_profile_text) + BatteryProfiles::names();
        for (TestStation *station : qAsConst(test_stations))
            refill_profile_combo(station, items);
    }

    // If this changes the selection, the unblocked change handler reloads the record just written
    // and disables Save, so the next line must follow it.
    ui->cbProfile->setCurrentText(record->name);
    // Save stays available while the file does not hold the change.
    ui->pbSaveProfile->setEnabled(!saved);
    ui->pbDeleteProfile->setEnabled(true);
}

void TestStation::on_pbDeleteProfile_clicked()
{
    // The name comes from the combo, not from profile_name, so a typed but unsaved name is never
    // what gets deleted.
    const QString name = ui->cbProfile->currentText();
    if (name == select_profile_text) {
        Gui::show_error(QStringLiteral("You must select a profile before it can be deleted."));
        return;
    }
    if (!BatteryProfiles::profiles.contains(name)) {
        Gui::show_error(QStringLiteral("Cannot find profile '%1' to delete it.").arg(name));
        return;
    }
    const auto answer = Gui::ask(
        QStringLiteral("Are you sure?"),
        QStringLiteral("Do you really want to delete the profile '%1'?").arg(name),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;

    ui->pbDeleteProfile->setEnabled(false);
    // take removes the entry and hands back its pointer, which is now owned here until it is
    // either reinserted or deleted.
    BatteryProfile *record = BatteryProfiles::profiles.take(name);
    if (!BatteryProfiles::save()) {
        // The file still holds the profile (the error box said why): keep it,
        // so that the next start does not bring back a profile shown as gone.
        BatteryProfiles::profiles.insert(name, record);
        ui->pbDeleteProfile->setEnabled(true);
        return;
    }
    // The record is freed only once the file no longer holds it.
    delete record;

    const QStringList items = QStringList(select_profile_text) + BatteryProfiles::names();
    for (TestStation *station : qAsConst(test_stations)) {
        // Setting the placeholder is not blocked, but the change handler ignores it, so these
        // stations keep their parameters.
        if (station->ui->cbProfile->currentText() == name)
            station->ui->cbProfile->setCurrentText(select_profile_text);
        refill_profile_combo(station, items);
    }

    Gui::inform(QStringLiteral("Notice"), QStringLiteral("The profile '%1' has been deleted.").arg(name));
}
