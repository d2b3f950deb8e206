#pragma once

#include <QString>

// Fixed texts of the shell.
extern const QString view_charts_only_text; // shown with the preview entry
extern const QString not_set_text;          // an empty directory setting
extern const QString use_tarvo_header_text; // an empty header image setting
