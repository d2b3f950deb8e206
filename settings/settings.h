#pragma once

#include "settings/configfile.h"

#include <QString>
#include <functional>

// The application's settings file "kelvane.cfg": one typed getter (and setter
// where the application changes the value) per key, each with its section
// and default, over the single store that load() creates. No getter or setter
// may be called before load().
namespace Settings {

extern ConfigFile *store;

// Empty when not set.
QString log_directory();
QString pdf_directory();
// Legacy; load() moves it into pdf_directory.
QString archive_directory();
// Empty means the built-in header image.
QString header_image_filename();
// True only for the exact text "Yes".
bool show_debug_info();
bool copy_logs_when_pdf_generated();
bool tarvo_qa_station();
// 3 when missing or not a 32-bit integer; otherwise unbounded, so a divisor
// must bound it.
int chart_refresh_rate_hz();
// 0 (half the main window) when missing or not a 32-bit integer.
int test_station_width_px();

// Change only the store; save() writes the file.
void set_log_directory(const QString &value);
void set_pdf_directory(const QString &value);
void set_header_image_filename(const QString &value);
void set_show_debug_info(bool value);
void set_copy_logs_when_pdf_generated(bool value);
void set_chart_refresh_rate_hz(int value);
void set_test_station_width_px(int value);

// Portable unless the executable's directory contains "Program Files"
// (case-sensitive) anywhere or cannot be written by the user: a copy
// installed in, say, /usr/local/bin keeps its files per user.
bool is_portable();
// The same rule applied to a given executable directory and whether the user
// can write into it.
bool is_portable_directory(const QString &executable_directory, bool writable);
// The running executable's directory.
QString executable_directory();

// Holds the settings file and the battery profiles file. Portable: the
// "Settings" folder inside the executable's directory; otherwise the per-user
// application data location. Never ends with a separator; join names to it
// with QDir(settings_directory()).filePath(name).
QString settings_directory();
// Portable: the executable's directory; otherwise the per-user application
// data location. Where the directory choosers start.
QString data_directory();
// "kelvane.cfg" inside settings_directory().
QString settings_file_path();
// "Portable" or "Non-Portable".
QString portability_mode_text();

// Creates the directory when missing, checks that it and the file are
// writable, locks the directory ("kelvane.lock") against a second running
// copy of the application, reads the file and migrates the legacy keys, or
// writes the first-run defaults. False (after one error box) means the
// application must end.
bool load();
// Writes the store; a failure shows one box naming the file (the read-only
// box, or "Unable to write %1.") and gives false. The store keeps every value.
bool save();

// Test seam: a non-empty directory replaces settings_directory() (taken with
// QDir::cleanPath, so without a trailing separator); empty restores the
// normal choice. Tests only.
void set_directory_override(const QString &directory);
// Test seams: a non-empty directory stands for the executable's directory,
// and a check replaces QFileInfo::isWritable on it; empty values restore the
// real ones. Tests only.
void set_executable_directory_override(const QString &directory);
void set_writable_check(std::function<bool(const QString &)> check);

} // namespace Settings
