#include "station/teststation.h"

#include "device/kelvane.h"
#include "settings/clock.h"
#include "settings/durationtext.h"
#include "settings/filenames.h"
#include "settings/gui.h"
#include "settings/numberformat.h"
#include "settings/settings.h"
#include "settings/tooltips.h"
#include "station/testcycle.h"
#include "ui_teststation.h"

#include <initializer_list>

namespace {

// Silence beyond this many whole seconds means the tester is lost.
constexpr qint64 lost_after_s = 2;
constexpr qint64 reset_every_s = 5;
constexpr double not_discharging_below_a = 0.1;

} // namespace

void TestStation::refresh_display()
{
    ui->laBlankSerialNumber->setVisible(serial_number.isEmpty());
    ui->laBlankName->setVisible(profile_name.isEmpty());
    ui->laBadSerialNumber->setVisible(has_forbidden_filename_chars(serial_number));
    ui->laBadName->setVisible(has_forbidden_filename_chars(profile_name));

    // Other phases keep what the last phase switch gave the button.
    if (current_phase == ConfigureTest)
        ui->pbStartSkip->setEnabled(tester && is_valid_filename_part(profile_name)
                                    && is_valid_filename_part(serial_number));

    ui->laStationID->setText(QChar(0x2009) + name());
    ui->laCycleNumber->setText(QStringLiteral("Cycle %1/%2").arg(current_cycle_number()).arg(number_of_cycles));
    ui->laIntResistance->setText(average_ir_text());

    if (!current_cycle) {
        ui->laCummAmpHours->setText(QStringLiteral("? Ah"));
        ui->laCummAmpHours2->setText(QStringLiteral("? Ah"));
        ui->laCummWattHours->setText(QStringLiteral("? Wh"));
    } else {
        // A cycle just begun shows the totals of the one before until it has
        // discharged anything.
        const TestCycle *cycle = current_cycle;
        if (cycle->amp_hours == 0 && cycles.size() > 1)
            cycle = cycles.at(cycles.size() - 2);
        const QString amp_hours = format_fixed(cycle->amp_hours, 2) + QStringLiteral(" Ah");
        ui->laCummAmpHours->setText(amp_hours);
        ui->laCummAmpHours2->setText(amp_hours);
        ui->laCummWattHours->setText(format_fixed(cycle->watt_hours, 2) + QStringLiteral(" Wh"));
    }

    ui->laPhase->setText(phase_name(current_phase));
    ui->laVoltage->setText(tester ? format_fixed(tester->voltage, 1) + QStringLiteral(" V") : QStringLiteral("? V"));

    const QString elapsed = format_duration(elapsed_ms(Clock::monotonic_ms()) / 1000);
    if (!tester) {
        ui->laCurrent->setText(QStringLiteral("? A"));
    } else {
        switch (current_phase) {
        case Charging:
        case ChargingLeveledOff:
        case FinalCharging:
            ui->laCurrent->setText(elapsed);
            set_tooltip(ui->laCurrent, HelpChargeTime);
            break;
        case Discharging:
        case IrTest:
        case RecoveringFromIrTest:
            ui->laCurrent->setText(format_fixed(tester->current, 2) + QStringLiteral(" A"));
            set_tooltip(ui->laCurrent, HelpCurrent);
            break;
        default:
            break;
        }
    }

    ui->laElapsedTime->setText(has_open_data_log() ? elapsed : QStringLiteral("0s"));
    show_serial_number();
}

void TestStation::show_serial_number()
{
    if (serial_number_label.text() == serial_number)
        return;
    serial_number_label.setText(serial_number);
    // The legend fixes its widgets at the size of its last layout; a number
    // typed since must not be cut to that width.
    // A label's hint never falls below its minimum size: that goes first.
    // The label stays centred on its row.
    if (serial_number_label.parentWidget()) {
        const QRect old_geometry = serial_number_label.geometry();
        serial_number_label.setMinimumSize(0, 0);
        serial_number_label.setFixedSize(serial_number_label.minimumSizeHint());
        serial_number_label.move(old_geometry.x(),
                                 old_geometry.y() + (old_geometry.height() - serial_number_label.height()) / 2);
    }
}

QString TestStation::average_ir_text() const
{
    QVector<const Series *> ir_series;
    for (const TestCycle *cycle : cycles)
        ir_series.append(&cycle->ir_series);
    return TestCycle::average_ir_text(ir_series);
}

void TestStation::slot_blink(bool normal)
{
    if (normal) {
        const QColor own = palette().brush(palette().currentColorGroup(), backgroundRole()).color();
        Gui::set_background_color(ui->pbStartSkip, own);
        Gui::set_background_color(ui->pbLoadLog, own);
    } else if (current_phase == ConfigureTest || current_phase == ReadyForDischarge) {
        // The button the user is expected to press next.
        if (tester || has_open_data_log()) {
            if (ui->pbStartSkip->isEnabled())
                Gui::set_background_color(ui->pbStartSkip, QColor(255, 0, 0));
        } else {
            Gui::set_background_color(ui->pbLoadLog, QColor(255, 0, 0));
        }
    }

    // A long status text must not widen the panel. A label not on screen has
    // no laid-out width yet: holding it to that would cut the status line
    // once debug information is switched on.
    if (ui->laKelvaneStatus->isVisible())
        ui->laKelvaneStatus->setMaximumWidth(ui->laKelvaneStatus->width());
    if (!tester)
        return;

    // A port that cannot be opened says why even without debug information:
    // the silence alone would point at the tester.
    const QString failure = tester->open_failure_text();
    ui->laKelvaneStatus->setVisible(Settings::show_debug_info() || !failure.isEmpty());
    ui->laKelvaneStatus->setText(failure.isEmpty() ? tester->status_text() : failure);

    const bool lost = tester->silence_ms() / 1000 > lost_after_s;
    ui->laLostCommunication->setVisible(lost);
    if (lost && tester->silence_ms() / 1000 % reset_every_s == 0) {
        log_event(QStringLiteral("Attempting to reset the Kelvane as it may be stuck in bootloader mode."));
        tester->send_reset();
    }

    ui->laKelvaneIsStuck->setVisible(tester->is_stuck());
    ui->laNotDischarging->setVisible(current_phase == Discharging && tester->current < not_discharging_below_a);
}

void TestStation::disable_setup_widgets()
{
    set_setup_widgets_enabled(false);
}

void TestStation::enable_setup_widgets()
{
    set_setup_widgets_enabled(true);
}

void TestStation::set_setup_widgets_enabled(bool enabled)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->cbProfile, ui->pbDirectory, ui->leProfileName,
                                                            ui->leSerialNumber})
        widget->setEnabled(enabled);
}
