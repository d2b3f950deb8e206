#pragma once

#include "charts/paintbox.h"

#include <QDialog>
#include <QRect>

class QPainter;

namespace Ui {
class About;
}

// The About box: logo, title with the build, ownership and licence, the
// settings and log directories (read once) with copy and open buttons, and
// the web page. OK accepts; Escape and the close box reject; neither changes
// anything.
class About : public QDialog
{
    Q_OBJECT

public:
    explicit About(QWidget *parent = nullptr);
    ~About() override;

private slots:
    void slot_paint_logo(QPainter *painter, QRect bounds);
    void on_pbWebpage_clicked();
    void on_pbOK_clicked();
    void on_pbCopySettingsDir_clicked();
    void on_pbOpenSettingsDir_clicked();
    void on_pbCopyLogDir_clicked();
    void on_pbOpenLogDir_clicked();

private:
    Ui::About *ui;
    // A child of the form's frLogo; destroyed before the form's widgets.
    PaintBox logo_canvas;
};
