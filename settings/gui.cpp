/*
 * Colours Qt widgets, refills combo boxes, cuts label text to fit and shows modal message boxes.
 * set_widget_colors sets a text brush by widget kind and then calls set_background_color, which
 * takes the painting role from background_role and switches on background filling. Combo boxes get
 * a style sheet instead, which replaces any sheet they had. Every message box goes through
 * show_box, which shows plain text and picks the default button.
 */
#include "settings/gui.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QtMath>

namespace {

// The role that paints the kind's background; false for kinds without one.
bool background_role(const QWidget *widget, QPalette::ColorRole &role)
{
    // Any other kind leaves role unset, so callers read it only after a true return.
    if (qobject_cast<const QLabel *>(widget) || qobject_cast<const QDialog *>(widget))
        role = QPalette::Window;
    else if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QSpinBox *>(widget)
             || qobject_cast<const QCheckBox *>(widget))
        role = QPalette::Base;
    else if (qobject_cast<const QPushButton *>(widget))
        role = QPalette::Button;
    else
        return false;
    return true;
}

double to_linear(int channel)
{
    const double s = channel / 255.0;
    // Undoes the sRGB curve: channel 128 gives s ≈ 0.502 and linear ≈ 0.216.
    return s <= 0.04045 ? s / 12.92 : qPow((s + 0.055) / 1.055, 2.4);
}

double to_srgb(double linear)
{
    // Inverse of to_linear: 0.216 maps back to about 0.502.
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * qPow(linear, 1.0 / 2.4) - 0.055;
}

// No parent window, the text as it stands; returns the button pressed.
QMessageBox::StandardButton show_box(QMessageBox::Icon icon, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button = QMessageBox::NoButton)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton);
    // Markup in paths or device text shows as typed, not as formatting.
    box.setTextFormat(Qt::PlainText);
    // The default as QMessageBox's own static functions choose it: the one
    // named, or else the first button that accepts.
    for (uint mask = QMessageBox::FirstButton; mask <= QMessageBox::LastButton; mask <<= 1) {
        // Flags are walked from the lowest bit up, so with no default named the first accepting
        // button in enum order, such as Ok or Yes, becomes the default.
        if (!(buttons & mask))
            continue;
        QPushButton *button = box.addButton(QMessageBox::StandardButton(mask));
        // Once a default is set, later buttons are only added.
        if (box.defaultButton())
            continue;
        if (default_button == QMessageBox::NoButton ? box.buttonRole(button) == QMessageBox::AcceptRole
                                                    : mask == uint(default_button))
            box.setDefaultButton(button);
    }
    // As QMessageBox's own static functions answer a box closed without a button.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

} // namespace

void Gui::set_widget_colors(QWidget *widget, const QColor &text, const QColor &background)
{
    // The combo's sheet holds both colours, so set_background_color is not called; it would
    // replace this sheet and lose the text colour.
    if (qobject_cast<QComboBox *>(widget)) {
        widget->setStyleSheet(QStringLiteral("QComboBox { color: %1; background-color: %2; }")
                                  .arg(text.name(), background.name()));
        return;
    }
    QPalette palette = widget->palette();
    if (qobject_cast<QLabel *>(widget))
        palette.setBrush(QPalette::WindowText, QBrush(text));
    else if (qobject_cast<QPushButton *>(widget))
        palette.setBrush(QPalette::ButtonText, QBrush(text));
    // Set before set_background_color, which reads widget->palette() again and so keeps this text
    // brush.
    widget->setPalette(palette);
    widget->update();
    set_background_color(widget, background);
}

void Gui::set_background_color(QWidget *widget, const QColor &color)
{
    if (qobject_cast<QComboBox *>(widget)) {
        widget->setStyleSheet(QStringLiteral("QComboBox { background-color: %1; }").arg(color.name()));
        return;
    }
    QPalette palette = widget->palette();
    QPalette::ColorRole role;
    // A kind without a role keeps its colours but still gets background filling switched on.
    if (background_role(widget, role))
        palette.setBrush(role, QBrush(color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    widget->update();
}

void Gui::set_combo_items(QComboBox *combo, const QStringList &items)
{
    // Items are compared in order, so the same items reordered still cause a refill.
    bool same = combo->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = combo->itemText(i) == items.at(i);
    if (!same) {
        const QString current = combo->currentText();
        combo->clear();
        combo->addItems(items);
        // A current text missing from the new list is not restored; the combo then shows whatever
        // clear() and addItems() leave current.
        if (items.contains(current))
            combo->setCurrentText(current);
    }
    combo->view()->setMinimumWidth(combo->minimumSizeHint().width());
}

QString Gui::plain_tooltip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

void Gui::set_elided_text(QLabel *label, const QString &text, const QString &tip)
{
    // A label fixed in width (minimum equals maximum) is measured against that width, any other
    // against its current width.
    const int available = label->minimumWidth() == label->maximumWidth() ? label->minimumWidth() : label->width();
    const QFontMetrics metrics(label->font());
    const auto fits = [&](const QString &candidate) {
        // Strictly less, so a text exactly as wide as the space is cut.
        return metrics.size(Qt::TextSingleLine, candidate).width() < available;
    };
    if (fits(text)) {
        label->setText(text);
        label->setToolTip(plain_tooltip(tip));
        return;
    }
    // Shortens one character at a time. If not even the first character with "..." fits, the
    // label's text and tooltip stay as they were.
    for (int n = text.length(); n >= 1; --n) {
        const QString candidate = text.left(n) + QStringLiteral("...");
        if (fits(candidate)) {
            label->setText(candidate);
            label->setToolTip(plain_tooltip(tip.isEmpty() ? text : text + QLatin1Char('\n') + tip));
            return;
        }
    }
}

void Gui::show_error(const QString &text)
{
    show_box(QMessageBox::Warning, QStringLiteral("Error"), text, QMessageBox::Ok);
}

QMessageBox::StandardButton Gui::ask(const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button)
{
    return show_box(QMessageBox::Question, title, text, buttons, default_button);
}

void Gui::inform(const QString &title, const QString &text)
{
    show_box(QMessageBox::Information, title, text, QMessageBox::Ok);
}

QColor contrast_text_color(const QColor &background)
{
    // Relative luminance from linear channels; the weights add up to about 1.
    const double y = 0.212655 * to_linear(background.red()) + 0.715158 * to_linear(background.green())
        + 0.072187 * to_linear(background.blue());
    // Back to an sRGB grey from 0 to 255: mid grey (128,128,128) gives 128 and black text, while
    // pure blue gives y ≈ 0.072, grey 76 and white text.
    const int grey = int(to_srgb(y) * 255.0 + 0.5);
    return grey < 127 ? QColor(255, 255, 255) : QColor(0, 0, 0);
}
