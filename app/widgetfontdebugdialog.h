#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class WidgetFontDebugDialog;
}

// A developer aid: tries how a text fits a push button, a label and a check
// box under a chosen font family and point size, in a frame whose width and
// a button whose height change one pixel at a time. Changes nothing outside
// itself.
class WidgetFontDebugDialog : public QDialog
{
    Q_OBJECT

public:
    explicit WidgetFontDebugDialog(QWidget *parent = nullptr);
    ~WidgetFontDebugDialog() override;

private slots:
    void on_cbFontFamily_currentTextChanged(const QString &font_family);
    void on_cbFontSize_currentTextChanged(const QString &font_size);
    void on_leText_textEdited(const QString &text);
    void on_pbOK_clicked();
    void on_pbResizeText_clicked();
    void on_pbNarrower_clicked();
    void on_pbWider_clicked();
    void on_pbShorter_clicked();
    void on_pbTaller_clicked();

private:
    void show_metrics();
    void set_sample_font(const QFont &font);
    void change_frame_width(int step);
    void change_button_height(int step);

    Ui::WidgetFontDebugDialog *ui;
};
