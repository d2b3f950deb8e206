#pragma once

#include <QString>

// Small helpers for the station panels' widgets.
namespace Gui {

// Modal warning box titled "Error" with one OK button; returns once closed.
void show_error(const QString &text);

} // namespace Gui
