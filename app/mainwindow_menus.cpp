/*
 * Handles the Help menu: built-in pages open in separate text-browser windows, the two video pages
 * go to the desktop's URL handler, and About and the font dialog run modally.
 */
#include "app/mainwindow.h"

#include "app/about.h"
#include "app/widgetfontdebugdialog.h"

#include "settings/desktop.h"

#include <QTextBrowser>
#include <QUrl>

const QString quick_video_summary_url =
    QStringLiteral("https://battery-tester.example.org/videos/quick-summary");
const QString video_demonstration_url =
    QStringLiteral("https://battery-tester.example.org/videos/demonstration");

void MainWindow::open_help_window(const QString &url)
{
    // No parent: the window stays open when the main window closes.
    auto *browser = new QTextBrowser();
    // Freed when closed, so repeated Help clicks do not pile up hidden windows.
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl(url, QUrl::TolerantMode));
    const QRect client = geometry();
    // For a window at x 0 that is 1200 px wide, the browser sits at x 300, is 600 px wide and has
    // the window's full height.
    browser->setGeometry(client.x() + client.width() / 4, client.y(), client.width() / 2, client.height());
    browser->show();
}

void MainWindow::on_actionHelp_triggered()
{
    open_help_window(QStringLiteral("qrc:/help.html"));
}

void MainWindow::on_actionChange_Log_triggered()
{
    open_help_window(QStringLiteral("qrc:/changelog.html"));
}

void MainWindow::on_actionAbout_triggered()
{
    About dialog;
    dialog.exec();
}

void MainWindow::on_actionWidget_Font_Debug_Dialog_triggered()
{
    WidgetFontDebugDialog dialog;
    dialog.exec();
}

// No message when no browser opens the page.
void MainWindow::on_actionQuick_Video_Summary_triggered()
{
    Desktop::open_url(QUrl(quick_video_summary_url, QUrl::TolerantMode));
}

void MainWindow::on_actionVideo_Demonstration_triggered()
{
    Desktop::open_url(QUrl(video_demonstration_url, QUrl::TolerantMode));
}
