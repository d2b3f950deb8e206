#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QWidget;

// Small helpers for the station panels' widgets. Colours go into the palette
// role that paints each widget kind (combo boxes take a style sheet instead),
// for every colour group.
namespace Gui {

// Label: window text; push button: button text; other kinds: no text colour.
// Then set_background_color.
void set_widget_colors(QWidget *widget, const QColor &text, const QColor &background);
// Switches on background filling for every kind but combo boxes.
void set_background_color(QWidget *widget, const QColor &color);
// Leaves the combo box (and its signals) alone when it already holds exactly
// these items; otherwise refills it and keeps the current text if it is still
// there.
void set_combo_items(QComboBox *combo, const QStringList &items);
// Qt reads a tooltip that looks like markup as rich text: such a text comes
// back escaped, so that a name or path shows as it stands; others unchanged.
QString plain_tooltip(const QString &text);
// Cuts the text to fit with "..." and puts the full text (then tip) in the
// tooltip; an uncut text gets tip alone.
void set_elided_text(QLabel *label, const QString &text, const QString &tip);
// Modal warning box titled "Error" with one OK button; returns once closed.
void show_error(const QString &text);
// Modal question and information boxes with no parent window. Like the error
// box they show their text as it stands, never as rich text: the texts carry
// paths, names and device text.
QMessageBox::StandardButton ask(const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton default_button);
void inform(const QString &title, const QString &text);

} // namespace Gui

// Opaque white or black, whichever reads better on the background (by its
// relative luminance, alpha ignored).
QColor contrast_text_color(const QColor &background);
