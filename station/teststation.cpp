/*
 * Builds and tears down a station panel and keeps its name and colour. The constructor registers
 * the station in test_stations, sets up the form, wires the all-cycles box and the tester's
 * signals, shows the parameters, fills the colour selector, then fixes fonts, widths and tooltips.
 * Each colour selector item carries the station's name. Choosing a colour recolours the selector,
 * the ID label and every cycle's pens, then asks for a repaint. The destructor takes back the
 * legend widgets, switches the tester off and deletes it, unloads the test and leaves
 * test_stations.
 */
#include "station/teststation.h"

#include "device/kelvane.h"
#include "device/tarvoserialdevice.h"
#include "settings/decimalvalidator.h"
#include "settings/gui.h"
#include "settings/numberformat.h"
#include "settings/selectionkillerdelegate.h"
#include "settings/settings.h"
#include "settings/tooltips.h"
#include "station/batteryprofiles.h"
#include "station/testcycle.h"
#include "ui_teststation.h"

#include <QFontMetrics>
#include <QSignalBlocker>
#include <initializer_list>

QList<TestStation *> test_stations;
int preview_station_count = 0;
const QString preview_only_text = QStringLiteral("Preview Only");

// Indexed by the colour selector's item index, which is why slot_color_change ignores indexes
// outside 0 to station_color_count - 1.
const QColor station_colors[station_color_count] = {
    QColor(0, 0, 0),       // black
    QColor(87, 49, 5),     // brown
    QColor(255, 0, 0),     // red
    QColor(255, 127, 0),   // orange
    QColor(255, 255, 0),   // yellow
    QColor(0, 127, 0),     // green
    QColor(0, 0, 255),     // blue
    QColor(148, 0, 211),   // violet
    QColor(134, 136, 138), // grey
};

namespace {

// Pads the widest station name on both sides when the ID label is sized.
const QChar thin_space(0x2009);

// The validators read a full stop as the decimal point, as the edit handlers
// parse, whatever the user's locale; a typed comma becomes one.
QDoubleValidator *number_validator(QObject *owner, double top, int decimals)
{
    // The range always starts at 0; the top and decimals differ per field, the cutoff taking up to
    // 100 with 3 decimals.
    return new DecimalValidator(0, top, decimals, owner);
}

// Equal minimum and maximum widths pin each widget's width and leave its height to the layout.
void fix_width(std::initializer_list<QWidget *> widgets, int width)
{
    for (QWidget *widget : widgets) {
        widget->setMinimumWidth(width);
        widget->setMaximumWidth(width);
    }
}

// A square as high as the widget's own minimum size hint.
void make_square(QWidget *widget)
{
    const int side = widget->minimumSizeHint().height();
    widget->setFixedSize(side, side);
}

int text_width(const QWidget *widget, const QString &text)
{
    // Pixels of text in the widget's current font, so a widget whose font changes must be measured
    // after the change.
    return QFontMetrics(widget->font()).horizontalAdvance(text);
}

} // namespace

TestStation::TestStation(QWidget *parent, Kelvane *device)
    : QFrame(parent), ui(new Ui_TestStation), tester(device)
{
    test_stations.append(this);
    set_up_form();

    // Tristate lets it show a mixed state; it starts Checked, as each cycle's own box does.
    all_cycles_checkbox.setTristate(true);
    all_cycles_checkbox.setCheckState(Qt::Checked);
    // clicked, not stateChanged: a user's click runs the slot, while setCheckState calls from code
    // do not.
    connect(&all_cycles_checkbox, &QCheckBox::clicked, this, &TestStation::slot_all_cycles_checkbox_clicked);

    // Numbered before fill_color_combo, whose items show name() and so this preview number; the
    // counter only grows.
    if (!tester)
        preview_number = ++preview_station_count;

    set_initial_widget_states();

    if (tester) {
        connect(tester, &Kelvane::sig_measurement, this, &TestStation::slot_measurement);
        connect(tester, &Kelvane::sig_id_change, this, &TestStation::slot_id_change);
    }

    show_initial_parameters();
    parameters_to_widgets();
    refresh_display();
    fill_color_combo();
    // fill_color_combo restores the index it found, -1 on an empty selector, so the change to 0 in
    // set_up_color_combo emits currentIndexChanged and the slot colours the selector and ID label
    // black.
    set_up_color_combo();

    if (!tester)
        ui->leSerialNumber->setEnabled(false);

    // Fonts come before sizes: set_fixed_sizes measures laStationID's text in its enlarged font.
    enlarge_readout_fonts();
    set_fixed_sizes();
    set_tooltips();

    // Each new station starts from the directory in the settings.
    log_directory = Settings::log_directory();
    Gui::set_elided_text(ui->laDirectory, log_directory, QString());
}

void TestStation::set_up_form()
{
    // Binds the on_<widget>_<signal> slots by name: from here on, changing a
    // widget's state runs its slot.
    ui->setupUi(this);
    // Serial numbers, profile names, paths and the tester's text are shown as
    // they stand: "<b>" in a serial number is no markup.
    for (QLabel *label : findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    // This label is a member without a parent at this point, not a child of the form, so
    // findChildren does not reach it.
    serial_number_label.setTextFormat(Qt::PlainText);
}

void TestStation::set_initial_widget_states()
{
    // Only a station with a tester can start a test.
    ui->pbNewTest->setEnabled(tester != nullptr);

    // The tester status line shows only with a tester and the debug setting on.
    ui->laKelvaneStatus->setVisible(tester && Settings::show_debug_info());
    ui->laKelvaneIsStuck->hide();
    ui->laLostCommunication->hide();
    ui->laNotCharging->hide();
    ui->laNotDischarging->hide();

    ui->pbSaveProfile->setEnabled(false);
    ui->pbDeleteProfile->setEnabled(false);
    Gui::set_combo_items(ui->cbProfile, QStringList(select_profile_text) + BatteryProfiles::names());

    ui->leMaxChargeTime->setValidator(number_validator(this, 1000, 1));
    ui->leLowVoltageCutoff->setValidator(number_validator(this, 100, 3));
    // Without one, anything could be typed here and not a number stored 0 V.
    ui->leFinalCharge->setValidator(number_validator(this, 100, 3));
    ui->leInternalResistanceTestIntervalAh->setValidator(number_validator(this, 100, 1));

    ui->cbDetectFullCharge->setEnabled(false);
    ui->pbStartSkip->setEnabled(false);
}

void TestStation::show_initial_parameters()
{
    ui->cbDetectFullCharge->setChecked(detect_full_charge);
    ui->cbPromptToDischarge->setChecked(prompt_to_discharge);
    // On a preview station the box shows unchecked whatever the parameter holds.
    ui->cbMeasureInternalResistance->setChecked(measure_internal_resistance && tester);

    ui->leInternalResistanceTestIntervalAh->setText(format_g(ir_test_interval_ah));
    ui->leInternalResistanceTestIntervalAh->setEnabled(tester && measure_internal_resistance);
}

void TestStation::set_up_color_combo()
{
    // The delegate is a member; the selector does not take ownership of it.
    color_combo.setItemDelegate(&selection_killer_delegate);
    // QOverload picks the int overload of the signal.
    connect(&color_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TestStation::slot_color_change);
    color_combo.setCurrentIndex(0);
}

void TestStation::enlarge_readout_fonts()
{
    // A label the form leaves at the default font gives the base size.
    const int readout_size = int(ui->laNotCharging->font().pointSizeF() * 1.2);
    // Keeps only the family; the new size replaces the old one, and other attributes of the
    // label's font are not carried over.
    for (QLabel *label : {ui->laStationID, ui->laPhase, ui->laVoltage, ui->laCurrent, ui->laCummAmpHours2,
                          ui->laCycleNumber})
        label->setFont(QFont(label->font().family(), readout_size));
}

TestStation::~TestStation()
{
    // A dying station has nothing to tell: the window would lay it out
    // again. Its legend widgets come back before anything is torn down, so
    // no parent ever deletes a member.
    blockSignals(true);
    take_back_legend_widgets();
    if (tester) {
        // The tester is set Off while it still exists, before it is deleted.
        tester->set_state(Kelvane::Off);
        delete tester;
        tester = nullptr;
    }
    // The tester is already gone, so no measurement can arrive while cycles and logs are freed.
    unload_test_data();
    // The form is deleted only after unload_test_data, so that call still runs with a valid ui.
    delete ui;
    ui = nullptr;
    // The check for -1 makes this removal do nothing for a station that is not listed.
    const int index = test_stations.indexOf(this);
    if (index >= 0)
        test_stations.removeAt(index);
}

QString TestStation::name() const
{
    // Follows the tester's id, so the name changes when slot_id_change reports a new one.
    if (tester)
        return QStringLiteral("Station %1").arg(tester->id);
    return QStringLiteral("Preview %1").arg(preview_number);
}

QString TestStation::tester_port_name() const
{
    return tester ? tester->port_name() : preview_only_text;
}

QString TestStation::charger_port_name() const
{
    return charger ? charger->port_name() : QString();
}

void TestStation::take_back_legend_widgets()
{
    // Parents are cleared, not deleted: these are members of the station or of its cycles,
    // destroyed with them and not by the legend.
    for (QWidget *widget : std::initializer_list<QWidget *>{&color_combo, &all_cycles_checkbox, &serial_number_label})
        widget->setParent(nullptr);
    // qAsConst keeps the loop from detaching the shared list.
    for (TestCycle *cycle : qAsConst(cycles))
        cycle->checkbox.setParent(nullptr);
}

void TestStation::fill_color_combo()
{
    // The selector passes through -1 and 0 while it refills; the station keeps
    // the colour chosen before.
    const QSignalBlocker blocker(&color_combo);
    // Example: with grey (8) chosen, 8 is saved, the nine items are rebuilt under the current
    // name, and 8 is restored without running slot_color_change.
    const int index = color_combo.currentIndex();
    color_combo.clear();
    const QString text = name();
    for (int i = 0; i < station_color_count; ++i) {
        color_combo.addItem(text, station_colors[i]);
        // Each item is painted in its own colour, with a text colour chosen to contrast with it.
        color_combo.setItemData(i, station_colors[i], Qt::BackgroundRole);
        color_combo.setItemData(i, contrast_text_color(station_colors[i]), Qt::ForegroundRole);
    }
    color_combo.setCurrentIndex(index);
}

void TestStation::slot_color_change(int index)
{
    // -1 (no item) and any index past the table leave the colour as it was.
    if (index < 0 || index >= station_color_count)
        return;
    color = station_colors[index];
    const QColor text = contrast_text_color(color);
    Gui::set_widget_colors(&color_combo, text, color);
    Gui::set_widget_colors(ui->laStationID, text, color);
    // Every series of every cycle, shown or hidden, takes the new pen; the charts pick it up on
    // the repaint.
    const QPen pen(color);
    for (TestCycle *cycle : qAsConst(cycles)) {
        cycle->voltage_series.pen = pen;
        cycle->current_series.pen = pen;
        cycle->ir_series.pen = pen;
    }
    emit sig_repaint_chart_request();
    all_cycles_checkbox.setFocus(Qt::OtherFocusReason);
}

void TestStation::slot_id_change()
{
    // Series names follow the new id only while a data log is open; otherwise the cycles keep
    // their names.
    if (tester && has_open_data_log()) {
        const QString id = QString::number(tester->id);
        for (TestCycle *cycle : qAsConst(cycles)) {
            cycle->voltage_series.name = id;
            // The internal-resistance series keeps its name.
            cycle->current_series.name = id;
        }
        emit sig_id_change();
        emit sig_repaint_chart_request();
    }
    // Runs on every id change, with or without a log, so the selector shows the current station
    // name.
    fill_color_combo();
}

void TestStation::on_pbClose_clicked()
{
    emit sig_close_request(this);
}

void TestStation::set_fixed_sizes()
{
    // The width of 23 digits in the parameter label's font is the unit w for the whole panel.
    const int w = text_width(ui->laTestParameters, QStringLiteral("12345678901234567890123"));
    const int h = ui->laTestParameters->minimumSizeHint().height();

    // Four columns of w plus 78 pixels: w = 160 gives 718.
    fix_width({this}, 4 * w + 78);
    fix_width({ui->laTestParameters, ui->laProfileName, ui->leProfileName}, w);
    make_square(ui->pbDirectory);
    fix_width({ui->frDirectory, ui->laDirectory}, w);

    const int g = ui->laMaxChargeTime->minimumSizeHint().width();
    // The field takes what the caption leaves: with w = 160, a caption of 70 and spacing 6, w2 =
    // 84.
    const int w2 = w - g - ui->gridLayout->horizontalSpacing();
    fix_width({ui->cbProfile}, w);
    fix_width({ui->laNumberOfCycles, ui->laMaxChargeTime, ui->laLowVoltageCutoff, ui->laFinalCharge}, g);
    fix_width({ui->sbNumberOfCycles, ui->frMaxChargeTime, ui->frLowVoltageCutoff, ui->frFinalCharge}, w2);
    // Unit labels are as wide as one line is high.
    fix_width({ui->laMaxChargeTimeUnits, ui->laLowVoltageCutoffUnits, ui->laFinalChargeUnits}, h);

    // With w = 160, h = 20 and spacing 6: 160 - 106 - 20 - 12 = 22, the integer division rounding
    // 320 / 3 down to 106.
    const int w3 = w - (2 * w / 3) - h - 2 * ui->horizontalLayout_7->spacing();
    fix_width({ui->frSaveDelete, ui->cbPromptToDischarge, ui->cbDetectFullCharge, ui->cbMeasureInternalResistance,
               ui->frInternalResistance},
              w);
    // Its own text width plus one check-box height.
    fix_width({ui->laInternalResistanceInterval},
              ui->cbMeasureInternalResistance->minimumSizeHint().height()
                  + text_width(ui->laInternalResistanceInterval, ui->laInternalResistanceInterval->text()));
    fix_width({ui->leInternalResistanceTestIntervalAh}, w3);

    fix_width({ui->laTestResults, ui->laCummAmpHours, ui->laCummWattHours, ui->laIntResistance, ui->laElapsedTime}, w);
    make_square(ui->pbClose);
    make_square(ui->pbExpandCollapse);

    // Sized for a two-digit preview name between thin spaces, measured in laStationID's enlarged
    // font.
    const int i = text_width(ui->laStationID, thin_space + QStringLiteral("Preview 00") + thin_space);
    fix_width({ui->laStationID, ui->laSerialNumberCaption}, i);
    fix_width({ui->laPhase, ui->leSerialNumber}, w);
    // Buttons and readouts fit two to a column of width w.
    fix_width({ui->pbStartSkip, ui->pbNewTest, ui->pbLoadLog, ui->pbGeneratePDF, ui->laVoltage, ui->laCurrent,
               ui->laCummAmpHours2, ui->laCycleNumber},
              w / 2);
    // The text width of a three-digit preview name plus the selector's own hint height.
    fix_width({&color_combo},
              text_width(&color_combo, QStringLiteral("Preview 000")) + color_combo.minimumSizeHint().height());
}

// Labels and their fields share one help topic: the serial-number caption and its edit both show
// HelpSerialNumber.
void TestStation::set_tooltips()
{
    ::set_tooltips({
        {ui->laStationID, HelpStationName},
        {ui->laPhase, HelpPhase},
        {ui->pbStartSkip, HelpStartSkip},
        {ui->pbNewTest, HelpNewTest},
        {ui->pbLoadLog, HelpLoadLog},
        {ui->pbGeneratePDF, HelpGeneratePdf},
        {ui->pbClose, HelpClose},
        {ui->pbExpandCollapse, HelpExpandCollapse},
        {ui->laSerialNumberCaption, HelpSerialNumber},
        {ui->leSerialNumber, HelpSerialNumber},
        {ui->laVoltage, HelpVoltage},
        {ui->laCycleNumber, HelpCycle},
        {ui->laProfileName, HelpProfileName},
        {ui->leProfileName, HelpProfileName},
        {ui->laNumberOfCycles, HelpNumberOfCycles},
        {ui->sbNumberOfCycles, HelpNumberOfCycles},
        {ui->laMaxChargeTime, HelpMaxChargeTime},
        {ui->leMaxChargeTime, HelpMaxChargeTime},
        {ui->laMaxChargeTimeUnits, HelpMaxChargeTime},
        {ui->laLowVoltageCutoff, HelpLowVoltageCutoff},
        {ui->leLowVoltageCutoff, HelpLowVoltageCutoff},
        {ui->laLowVoltageCutoffUnits, HelpLowVoltageCutoff},
        {ui->laFinalCharge, HelpFinalCharge},
        {ui->leFinalCharge, HelpFinalCharge},
        {ui->laFinalChargeUnits, HelpFinalCharge},
        {ui->cbProfile, HelpProfileSelector},
        {ui->pbSaveProfile, HelpSaveProfile},
        {ui->laDirectory, HelpLogPath},
        {ui->pbDirectory, HelpLogPathButton},
        {ui->cbPromptToDischarge, HelpPromptToDischarge},
        {ui->cbDetectFullCharge, HelpDetectFullCharge},
        {ui->cbMeasureInternalResistance, HelpMeasureInternalResistance},
        {ui->laInternalResistanceInterval, HelpIrInterval},
        {ui->leInternalResistanceTestIntervalAh, HelpIrInterval},
        {ui->laInternalResistanceIntervalUnits, HelpIrInterval},
        {ui->laCummAmpHours2, HelpAmpHours},
        {ui->laCummAmpHours, HelpAmpHours},
        {ui->laCummWattHours, HelpWattHours},
        {ui->laIntResistance, HelpInternalResistance},
        {ui->laElapsedTime, HelpElapsedTime},
        {ui->pbDeleteProfile, HelpDeleteProfile},
        {&color_combo, HelpStationColor},
    });
}
