#include "station/teststation.h"

#include "settings/gui.h"
#include "settings/numberformat.h"
#include "settings/numberparsing.h"
#include "station/testcycle.h"
#include "ui_teststation.h"

#include <QFileDialog>
#include <QLineEdit>
#include <cmath>
#include <limits>

namespace {

const QChar expanded_mark(0x25B2);   // ▲: details shown
const QChar collapsed_mark(0x25BC);  // ▼: details hidden

bool is_checked(const QCheckBox *box)
{
    return box->checkState() == Qt::Checked;
}

// The field's text as a number: 0 when it does not read as a finite one.
double field_value(const QLineEdit *field, bool &ok)
{
    double value = 0;
    ok = parse_double(field->text(), value);
    return value;
}

} // namespace

void TestStation::parameters_to_widgets()
{
    ui->leProfileName->setText(profile_name);
    ui->leSerialNumber->setText(serial_number);
    ui->sbNumberOfCycles->setValue(number_of_cycles);
    ui->leMaxChargeTime->setText(QString::number(max_charge_time_s / 3600));
    ui->leLowVoltageCutoff->setText(format_g(low_voltage_cutoff));
    ui->leFinalCharge->setText(format_g(final_voltage));
    ui->cbDetectFullCharge->setChecked(detect_full_charge);
    ui->cbPromptToDischarge->setChecked(prompt_to_discharge);
    ui->cbMeasureInternalResistance->setChecked(measure_internal_resistance);
    ui->leInternalResistanceTestIntervalAh->setText(format_g(ir_test_interval_ah));
}

void TestStation::on_leProfileName_textEdited(const QString &new_profile_name)
{
    // The log file names use the trimmed name; the field keeps what was typed.
    profile_name = new_profile_name.trimmed();
    ui->pbSaveProfile->setEnabled(true);
    refresh_display();
}

void TestStation::on_leSerialNumber_textEdited(const QString &text)
{
    serial_number = text.trimmed();
    serial_number_edited = true;
    show_serial_number();
    refresh_display();
    ui->pbSaveProfile->setEnabled(true);
}

void TestStation::on_leMaxChargeTime_textEdited()
{
    bool ok = false;
    const double hours = field_value(ui->leMaxChargeTime, ok);
    // The validator lets "1e9" and the like through; such a time is held as
    // the longest one an int of seconds can take.
    if (!ok)
        return;
    const double seconds = std::trunc(hours * 3600);
    constexpr double longest = std::numeric_limits<int>::max();
    max_charge_time_s = seconds >= longest ? std::numeric_limits<int>::max() : int(std::max(seconds, 0.0));
    ui->pbSaveProfile->setEnabled(true);
}

void TestStation::on_leLowVoltageCutoff_textEdited()
{
    store_field_value(ui->leLowVoltageCutoff, low_voltage_cutoff);
}

void TestStation::on_leFinalCharge_textEdited()
{
    store_field_value(ui->leFinalCharge, final_voltage);
}

void TestStation::on_leInternalResistanceTestIntervalAh_textEdited()
{
    store_field_value(ui->leInternalResistanceTestIntervalAh, ir_test_interval_ah);
}

void TestStation::store_field_value(const QLineEdit *field, double &value)
{
    // Text that is not a number (an emptied field) stores 0 but is no edit
    // worth saving.
    bool ok = false;
    value = field_value(field, ok);
    if (ok)
        ui->pbSaveProfile->setEnabled(true);
}

void TestStation::on_cbDetectFullCharge_stateChanged(int)
{
    detect_full_charge = is_checked(ui->cbDetectFullCharge);
    ui->pbSaveProfile->setEnabled(true);
}

void TestStation::on_cbPromptToDischarge_stateChanged(int)
{
    prompt_to_discharge = is_checked(ui->cbPromptToDischarge);
    ui->pbSaveProfile->setEnabled(true);
}

void TestStation::on_cbMeasureInternalResistance_stateChanged(int)
{
    measure_internal_resistance = is_checked(ui->cbMeasureInternalResistance);
    ui->laInternalResistanceInterval->setEnabled(measure_internal_resistance);
    ui->leInternalResistanceTestIntervalAh->setEnabled(measure_internal_resistance);
    // The first multiple of the interval at or above what is discharged. An
    // interval of 0 (or one that is not a number) has no multiples: the next
    // discharge sets the check again.
    const double interval = ir_test_interval_ah;
    if (measure_internal_resistance && current_cycle && std::isfinite(interval) && interval > 0)
        next_ir_check_ah = interval * std::ceil(current_cycle->amp_hours / interval);
    ui->pbSaveProfile->setEnabled(true);
}

void TestStation::on_pbExpandCollapse_clicked()
{
    const QString text = ui->pbExpandCollapse->text();
    if (text.contains(collapsed_mark)) {
        ui->pbExpandCollapse->setText(expanded_mark);
        ui->frDetails->show();
    } else if (text.contains(expanded_mark)) {
        ui->pbExpandCollapse->setText(collapsed_mark);
        ui->frDetails->hide();
    }
}

void TestStation::on_pbDirectory_clicked()
{
    const QString directory = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Select Log File Directory"),
                                                                log_directory, QFileDialog::ShowDirsOnly);
    if (directory.isEmpty())
        return;
    log_directory = directory;
    Gui::set_elided_text(ui->laDirectory, log_directory, QString());
}

void TestStation::slot_all_cycles_checkbox_clicked()
{
    // Partly checked counts as checked.
    const Qt::CheckState state =
        all_cycles_checkbox.checkState() == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
    for (TestCycle *cycle : qAsConst(cycles))
        cycle->checkbox.setCheckState(state);
    emit sig_repaint_chart_request();
}
