/*
 * Shows one sample text in a push button, a label and a check box, in a font family and point size
 * chosen from two lists. pbExample's font is the shared state: each list change copies it, alters
 * one property and gives the result to all three samples. Other buttons shrink each sample's font
 * until its text fits, step the frame's width or the button's height by one pixel, and report the
 * button's size and text width.
 */
#include "app/widgetfontdebugdialog.h"

#include "settings/gui.h"
#include "ui_widgetfontdebugdialog.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QSpinBox>

namespace {

// The text a widget shows, for the kinds that show one.
QString text_of(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QPushButton *>(widget))
        return button->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (auto *check = qobject_cast<const QCheckBox *>(widget))
        return check->text();
    if (auto *spin = qobject_cast<const QSpinBox *>(widget))
        return spin->text();
    // Other kinds give empty text, which always fits at 12 points.
    return QString();
}

// From 12 points down, the largest size (1 at the least) whose text fits.
void fit_text(QWidget *widget)
{
    // A fixed width (minimum equal to maximum) counts as the room; otherwise the current width
    // does.
    int available = widget->minimumWidth() == widget->maximumWidth() ? widget->minimumWidth() : widget->width();
    QFont font = widget->font();
    font.setPointSize(12);
    const QString text = text_of(widget);
    if (qobject_cast<QPushButton *>(widget))
        available -= 6;
    else if (qobject_cast<QCheckBox *>(widget))
        available -= widget->height();  // the room of the check indicator
    // For text 150 px wide at 12 points with 100 px of room, the size drops one point at a time
    // until the text fits, or stops at 1.
    while (QFontMetrics(font).horizontalAdvance(text) > available && font.pointSize() > 1)
        font.setPointSize(font.pointSize() - 1);
    widget->setFont(font);
}

} // namespace

WidgetFontDebugDialog::WidgetFontDebugDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::WidgetFontDebugDialog)
{
    ui->setupUi(this);
    // Read before the lists are filled, because filling them changes the samples' font.
    const QString family = ui->pbExample->font().family();
    const int size = ui->pbExample->font().pointSize();

    // The slots are bound already: the first entry of each list applies at once.
    ui->cbFontFamily->addItems(QFontDatabase().families());
    for (int points = 1; points <= 24; ++points)
        ui->cbFontSize->addItem(QString::number(points));
    ui->cbFontFamily->setCurrentText(family);
    ui->cbFontSize->setCurrentText(QString::number(size));

    // textEdited fires only on user edits, so the initial text is copied by hand.
    on_leText_textEdited(ui->leText->text());
    Gui::set_background_color(ui->laExample, Qt::gray);
}

WidgetFontDebugDialog::~WidgetFontDebugDialog()
{
    delete ui;
}

void WidgetFontDebugDialog::set_sample_font(const QFont &font)
{
    ui->pbExample->setFont(font);
    ui->laExample->setFont(font);
    ui->cbExample->setFont(font);
}

void WidgetFontDebugDialog::on_cbFontFamily_currentTextChanged(const QString &font_family)
{
    QFont font = ui->pbExample->font();
    font.setFamily(font_family);
    set_sample_font(font);
}

void WidgetFontDebugDialog::on_cbFontSize_currentTextChanged(const QString &font_size)
{
    bool ok = false;
    // Empty or non-numeric text fails the conversion and changes nothing.
    const int points = font_size.toInt(&ok);
    // QFont refuses sizes below 1 point.
    if (!ok || points < 1)
        return;
    QFont font = ui->pbExample->font();
    font.setPointSize(points);
    set_sample_font(font);
}

void WidgetFontDebugDialog::on_leText_textEdited(const QString &text)
{
    ui->pbExample->setText(text);
    ui->laExample->setText(text);
    ui->cbExample->setText(text);
}

void WidgetFontDebugDialog::on_pbOK_clicked()
{
    accept();
}

void WidgetFontDebugDialog::on_pbResizeText_clicked()
{
    for (QWidget *sample : {static_cast<QWidget *>(ui->pbExample), static_cast<QWidget *>(ui->laExample),
                            static_cast<QWidget *>(ui->cbExample)})
        fit_text(sample);
}

void WidgetFontDebugDialog::change_frame_width(int step)
{
    // The step starts from the maximum width, and the frame is fixed at the result; a result below
    // 0 or above QWIDGETSIZE_MAX is ignored and changes nothing.
    const int width = ui->frame->maximumWidth() + step;
    if (width < 0 || width > QWIDGETSIZE_MAX)
        return;
    ui->frame->setMinimumWidth(width);
    ui->frame->setMaximumWidth(width);
    show_metrics();
}

void WidgetFontDebugDialog::change_button_height(int step)
{
    QPushButton *button = ui->pbExample;
    // The same fixed-or-current rule as fit_text.
    const int fixed = button->minimumHeight() == button->maximumHeight() ? button->minimumHeight() : button->height();
    const int height = fixed + step;
    if (height < 0 || height > QWIDGETSIZE_MAX)
        return;
    button->setMinimumHeight(height);
    button->setMaximumHeight(height);
    show_metrics();
}

void WidgetFontDebugDialog::on_pbNarrower_clicked()
{
    change_frame_width(-1);
}

void WidgetFontDebugDialog::on_pbWider_clicked()
{
    change_frame_width(1);
}

void WidgetFontDebugDialog::on_pbShorter_clicked()
{
    change_button_height(-1);
}

void WidgetFontDebugDialog::on_pbTaller_clicked()
{
    change_button_height(1);
}

void WidgetFontDebugDialog::show_metrics()
{
    const QPushButton *button = ui->pbExample;
    ui->laMetrics->setText(QStringLiteral("Pushbutton: %1 px x %2 px, Text: %3 px")
                               .arg(button->width())
                               .arg(button->height())
                               .arg(QFontMetrics(button->font()).horizontalAdvance(button->text())));
}
