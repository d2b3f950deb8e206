/*
 * Builds the About dialog from its form, appends the build id to the title and fills in the
 * settings and log directories once, at construction. The logo is drawn by a PaintBox child, which
 * signals this dialog to paint it. The button slots are connected by name: they copy a directory
 * to the clipboard, or hand a directory or the web page to Desktop::open_url. OK accepts.
 */
#include "app/about.h"

#include "settings/buildinfo.h"
#include "settings/desktop.h"
#include "settings/settings.h"
#include "settings/tooltips.h"
#include "ui_about.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

namespace {

const QString webpage_address = QStringLiteral("https://battery-tester.example.org/");
const int logo_width = 267;
const int logo_height = 67;

void copy_to_clipboard(const QString &text)
{
    // QClipboard::Clipboard selects the system clipboard rather than the mouse selection.
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace

About::About(QWidget *parent) : QDialog(parent), ui(new Ui::About)
{
    ui->setupUi(this);

    set_tooltips({
        {ui->laSettingsDir, HelpSettingsDir},
        {ui->pbCopySettingsDir, HelpCopySettingsDir},
        {ui->pbOpenSettingsDir, HelpOpenSettingsDir},
        {ui->laLogDir, HelpLogDir},
        {ui->pbCopyLogDir, HelpCopyLogDir},
        {ui->pbOpenLogDir, HelpOpenLogDir},
        {ui->pbWebpage, HelpWebpage},
    });

    // Appends to whatever title the form already holds, so the form's text stays the single place
    // to change the title.
    ui->laTitleAndVersion->setText(ui->laTitleAndVersion->text() + QStringLiteral(" (ver. ") + build_id
                                   + QStringLiteral(")"));
    ui->laSettingsDir->setText(QStringLiteral("Settings Dir: %1").arg(Settings::settings_directory()));
    ui->laLogDir->setText(QStringLiteral("Log Dir: %1").arg(Settings::log_directory()));

    // Equal minimum and maximum pin the frame to the logo's height of 67 pixels.
    ui->frLogo->setMinimumHeight(logo_height);
    ui->frLogo->setMaximumHeight(logo_height);

    // Parented rather than added to a layout, so nothing sizes or places the canvas except the
    // setGeometry call at each paint.
    logo_canvas.setParent(ui->frLogo);
    connect(&logo_canvas, &PaintBox::sig_paint, this, &About::slot_paint_logo);
}

About::~About()
{
    delete ui;
}

void About::slot_paint_logo(QPainter *painter, QRect)
{
    // Loaded from resources at the first paint and reused by every later paint.
    static const QPixmap logo(QStringLiteral(":/battery_tester_logo_267x67.png"));
    // Recentred at every paint, so it follows the dialog's width.
    logo_canvas.setGeometry((ui->frLogo->width() - logo_canvas.width()) / 2, 0, logo_width, logo_height);
    // Once the canvas is 267 wide, a 400-pixel frame places it at x = (400 - 267) / 2 = 66. The
    // canvas is exactly logo-sized, so drawing at its origin fills it, and the bounds argument is
    // not needed.
    painter->drawPixmap(0, 0, logo);
}

void About::on_pbWebpage_clicked()
{
    // TolerantMode lets QUrl correct common mistakes in the address instead of rejecting it.
    Desktop::open_url(QUrl(webpage_address, QUrl::TolerantMode));
}

void About::on_pbOK_clicked()
{
    accept();
}

void About::on_pbCopySettingsDir_clicked()
{
    copy_to_clipboard(Settings::settings_directory());
}

void About::on_pbOpenSettingsDir_clicked()
{
    // fromLocalFile makes a file URL from the path, so it is not parsed as a web address.
    Desktop::open_url(QUrl::fromLocalFile(Settings::settings_directory()));
}

void About::on_pbCopyLogDir_clicked()
{
    copy_to_clipboard(Settings::log_directory());
}

void About::on_pbOpenLogDir_clicked()
{
    Desktop::open_url(QUrl::fromLocalFile(Settings::log_directory()));
}
