/*
 * Runs the settings dialog. The constructor copies each stored setting into a label, spin box or
 * check box, with a placeholder text for empty paths, and sizes the captions, browse buttons and
 * spin box. Browsing and clicking update the widgets and set changed. OK reads the widgets back,
 * turns placeholders into empty strings and checks that any set directory exists. It writes and
 * saves every setting only if changed is set. The labels double as storage, so value_of and
 * show_value must use the same placeholder for a given label.
 */
#include "app/editsettingsdialog.h"

#include "app/globals.h"
#include "settings/gui.h"
#include "settings/settings.h"
#include "settings/tooltips.h"
#include "ui_editsettingsdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <algorithm>

namespace {

// The stored value behind a label that may show its placeholder.
QString value_of(const QLabel *label, const QString &placeholder)
{
    // A label showing its placeholder reads as the empty string, the stored form of "not set".
    return label->text() == placeholder ? QString() : label->text();
}

void show_value(QLabel *label, const QString &value, const QString &placeholder)
{
    label->setText(value.isEmpty() ? placeholder : value);
}

} // namespace

// With hints of 80, 95 and 110 and extra 20, every widget is fixed at 130 pixels wide.
void set_uniform_width(const QList<QWidget *> &widgets, int extra)
{
    int widest = 0;
    for (const QWidget *widget : widgets)
        widest = std::max(widest, widget->minimumSizeHint().width());
    for (QWidget *widget : widgets) {
        widget->setMinimumWidth(widest + extra);
        widget->setMaximumWidth(widest + extra);
    }
}

EditSettingsDialog::EditSettingsDialog(QWidget *parent) : QDialog(parent), ui(new Ui::EditSettingsDialog)
{
    ui->setupUi(this);
    changed = false;

    // Not laid out yet: the label still has a new child widget's height.
    set_uniform_width({ui->laLogDirectoryCaption, ui->laPDFDirectoryCaption, ui->laHeaderImageCaption,
                       ui->laChartRefreshRateCaption},
                      ui->laLogDirectory->height());

    show_value(ui->laLogDirectory, Settings::log_directory(), not_set_text);
    show_value(ui->laPDFDirectory, Settings::pdf_directory(), not_set_text);
    // The spin box clamps to 1..10; a stored rate above 10 thereby counts as a change.
    ui->sbChartRefreshRate->setValue(Settings::chart_refresh_rate_hz());
    show_value(ui->laHeaderImageFilename, Settings::header_image_filename(), use_tarvo_header_text);
    ui->cbCopyLogs->setChecked(Settings::copy_logs_when_pdf_generated());
    ui->cbShowDebugInformation->setChecked(Settings::show_debug_info());

    set_tooltips({
        {ui->laLogDirectory, HelpLogDirectory},
        {ui->pbChangeLogDirectory, HelpLogDirectoryButton},
        {ui->laPDFDirectory, HelpPdfDirectory},
        {ui->pbChangePDFDirectory, HelpPdfDirectoryButton},
        {ui->laHeaderImageFilename, HelpHeaderImage},
        {ui->pbChangeHeaderImageFile, HelpHeaderImageButton},
        {ui->sbChartRefreshRate, HelpChartRefreshRate},
        {ui->cbShowDebugInformation, HelpShowDebugInformation},
        {ui->cbCopyLogs, HelpCopyLogs},
    });

    // Each browse button becomes a square whose side is its own minimum hint height.
    for (QPushButton *button : {ui->pbChangeLogDirectory, ui->pbChangePDFDirectory, ui->pbChangeHeaderImageFile}) {
        const int side = button->minimumSizeHint().height();
        button->setMinimumSize(side, side);
        button->setMaximumSize(side, side);
    }

    QSpinBox *rate = ui->sbChartRefreshRate;
    // Five widths of 'm' fix the box's width whatever value it holds.
    const int width = 5 * rate->fontMetrics().horizontalAdvance(QLatin1Char('m'));
    rate->setFixedWidth(width);
    QFont font = rate->font();
    // Shrinks the font one point at a time until the shown text fits, stopping at 4 points. A
    // pixel-sized font reports pointSize() as -1, so the loop does not run for it.
    while (QFontMetrics(font).horizontalAdvance(rate->text()) > width && font.pointSize() > 4) {
        font.setPointSize(font.pointSize() - 1);
        rate->setFont(font);
    }
}

EditSettingsDialog::~EditSettingsDialog()
{
    delete ui;
}

// Browsing starts at the shown directory, or at the data directory when none is set. Cancelling
// (an empty result) or picking the same directory changes nothing.
void EditSettingsDialog::choose_directory(QLabel *label, const QString &title)
{
    const QString shown = value_of(label, not_set_text);
    const QString start = shown.isEmpty() ? Settings::data_directory() : shown;
    const QString directory = QFileDialog::getExistingDirectory(nullptr, title, start, QFileDialog::ShowDirsOnly);
    if (directory.isEmpty() || directory == shown)
        return;
    // An unwritable choice is refused with an error, and the label keeps its previous value.
    if (!QFileInfo(directory).isWritable()) {
        Gui::show_error(QStringLiteral("The directory %1 is not writable.").arg(directory));
        return;
    }
    label->setText(directory);
    changed = true;
}

void EditSettingsDialog::on_pbChangeLogDirectory_clicked()
{
    choose_directory(ui->laLogDirectory, QStringLiteral("Select Log File Directory"));
}

void EditSettingsDialog::on_pbChangePDFDirectory_clicked()
{
    choose_directory(ui->laPDFDirectory, QStringLiteral("Select PDF Directory"));
}

// An unset directory passes. Only a set path that is not an existing directory fails, after an
// error whose %1 is that path.
bool EditSettingsDialog::directory_exists(const QLabel *label, const QString &message) const
{
    const QString directory = value_of(label, not_set_text);
    if (directory.isEmpty() || QFileInfo(directory).isDir())
        return true;
    Gui::show_error(message.arg(directory));
    return false;
}

void EditSettingsDialog::on_pbOK_clicked()
{
    // If the log directory check fails, the PDF directory is not checked, so at most one error
    // shows and the dialog stays open.
    if (!directory_exists(ui->laLogDirectory, QStringLiteral("The selected log directory (%1) does not exist."))
        || !directory_exists(ui->laPDFDirectory, QStringLiteral("The selected PDF directory (%1) does not exist.")))
        return;
    // All six settings are written together, so unchanged ones are rewritten with their current
    // values.
    if (changed) {
        Settings::set_log_directory(value_of(ui->laLogDirectory, not_set_text));
        Settings::set_pdf_directory(value_of(ui->laPDFDirectory, not_set_text));
        Settings::set_chart_refresh_rate_hz(ui->sbChartRefreshRate->value());
        Settings::set_show_debug_info(ui->cbShowDebugInformation->isChecked());
        Settings::set_copy_logs_when_pdf_generated(ui->cbCopyLogs->isChecked());
        Settings::set_header_image_filename(value_of(ui->laHeaderImageFilename, use_tarvo_header_text));
        // A failed save shows its own box; the values stay in the store.
        Settings::save();
    }
    accept();
}

void EditSettingsDialog::on_pbCancel_clicked()
{
    reject();
}

void EditSettingsDialog::on_sbChartRefreshRate_valueChanged(int arg1)
{
    // Moving back to the stored rate does not clear changed.
    if (arg1 != Settings::chart_refresh_rate_hz())
        changed = true;
}

void EditSettingsDialog::on_pbChangeHeaderImageFile_clicked()
{
    QString filter = QStringLiteral("PNG Files (*.png)");
    // filter preselects the PNG entry of the three filters, and browsing starts in the settings
    // directory.
    const QString file = QFileDialog::getOpenFileName(nullptr,
                                                      QStringLiteral("Select Header Image File (10:1 aspect ratio is best)"),
                                                      Settings::settings_directory(),
                                                      QStringLiteral("All Files (*.*);;PNG Files (*.png);;JPEG Files (*.jpg)"),
                                                      &filter);
    // Cancelling is the way back to the built-in header.
    show_value(ui->laHeaderImageFilename, file, use_tarvo_header_text);
    // Cancelling with a header file stored marks a change back to the built-in header; cancelling
    // with none stored marks nothing.
    if (file != Settings::header_image_filename())
        changed = true;
}

void EditSettingsDialog::on_cbShowDebugInformation_clicked()
{
    // Any click counts, even one that returns the box to its stored state.
    changed = true;
}

void EditSettingsDialog::on_cbCopyLogs_clicked()
{
    changed = true;
}
