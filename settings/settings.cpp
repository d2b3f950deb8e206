#include "settings/settings.h"

#include "settings/directorylock.h"
#include "settings/filenames.h"
#include "settings/gui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

ConfigFile *Settings::store = nullptr;

namespace {

const QString section_directories = QStringLiteral("directories");
const QString section_misc = QStringLiteral("misc");

const QString key_log_directory = QStringLiteral("log_directory");
const QString key_pdf_directory = QStringLiteral("pdf_directory");
const QString key_archive_directory = QStringLiteral("archive_directory");
const QString key_show_debug_info = QStringLiteral("show_debug_info");
const QString key_copy_logs_when_pdf_generated = QStringLiteral("copy_logs_when_pdf_generated");
const QString key_test_station_width_px = QStringLiteral("test_station_width_px");
const QString key_header_image_filename = QStringLiteral("header_image_filename");
const QString key_chart_refresh_rate_hz = QStringLiteral("chart_refresh_rate_hz");
const QString key_log_all_telemetry = QStringLiteral("log_all_telemetry");
const QString key_tarvo_qa_station = QStringLiteral("tarvo_qa_station");

QString directory_override;
QString executable_directory_override;
std::function<bool(const QString &)> writable_check;

// Every getter falls back to its default: the target is left alone when the
// key is missing or does not convert.
template <typename T>
T get(const QString &section, const QString &key, T fallback)
{
    Settings::store->get_value(section, key, fallback);
    return fallback;
}

// Every write of the settings file goes through here, so that no failure is
// silent: the store shows its own box for a read-only file, this one for any
// other failure. A write asked for while such a box is open (the main
// window's timer goes on ticking behind it) is not tried and adds no box; the
// store keeps its values for the next write.
bool write_store()
{
    static bool writing = false;
    if (writing)
        return false;
    writing = true;
    const bool read_only = Settings::store->read_only();
    const bool written = Settings::store->write();
    if (!written && !read_only)
        Gui::show_error(QStringLiteral("Unable to write %1.").arg(Settings::store->file->fileName()));
    writing = false;
    return written;
}

QString get_text(const QString &section, const QString &key)
{
    return get(section, key, QString());
}

QString per_user_directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The lock on the settings directory that this process uses, held until it
// ends (or a test loads from another directory).
struct HeldLock
{
    std::unique_ptr<DirectoryLock> lock;
    QString directory;
};
HeldLock held_lock;

QString lock_file_name(const QString &directory)
{
    return QDir(directory).filePath(QStringLiteral("kelvane.lock"));
}

// False when a running copy of the application holds the directory: two
// copies would each rewrite the settings and profiles files whole and undo
// the other's changes. A lock left by a copy that no longer runs is taken
// over; one that cannot be made at all does not stop the start.
bool lock_directory(const QString &directory)
{
    if (held_lock.lock && same_file(held_lock.directory, directory))
        return true;
    held_lock.lock.reset();
    auto lock = std::make_unique<DirectoryLock>(lock_file_name(directory));
    switch (lock->lock()) {
    case DirectoryLock::HeldByRunningCopy:
        return false;
    case DirectoryLock::CannotBeMade:
        return true;
    case DirectoryLock::Taken:
        break;
    }
    held_lock.lock = std::move(lock);
    held_lock.directory = directory;
    return true;
}

} // namespace

QString Settings::log_directory() { return get_text(section_directories, key_log_directory); }
QString Settings::pdf_directory() { return get_text(section_directories, key_pdf_directory); }
QString Settings::archive_directory() { return get_text(section_directories, key_archive_directory); }
QString Settings::header_image_filename() { return get_text(section_misc, key_header_image_filename); }
bool Settings::show_debug_info() { return get(section_misc, key_show_debug_info, false); }
bool Settings::copy_logs_when_pdf_generated() { return get(section_misc, key_copy_logs_when_pdf_generated, false); }
bool Settings::tarvo_qa_station() { return get(section_misc, key_tarvo_qa_station, false); }
int Settings::chart_refresh_rate_hz() { return get(section_misc, key_chart_refresh_rate_hz, 3); }
int Settings::test_station_width_px() { return get(section_misc, key_test_station_width_px, 0); }

void Settings::set_log_directory(const QString &value)
{
    store->set_value(section_directories, key_log_directory, value);
}

void Settings::set_pdf_directory(const QString &value)
{
    store->set_value(section_directories, key_pdf_directory, value);
}

void Settings::set_header_image_filename(const QString &value)
{
    store->set_value(section_misc, key_header_image_filename, value);
}

void Settings::set_show_debug_info(bool value)
{
    store->set_value(section_misc, key_show_debug_info, value);
}

void Settings::set_copy_logs_when_pdf_generated(bool value)
{
    store->set_value(section_misc, key_copy_logs_when_pdf_generated, value);
}

void Settings::set_chart_refresh_rate_hz(int value)
{
    store->set_value(section_misc, key_chart_refresh_rate_hz, value);
}

void Settings::set_test_station_width_px(int value)
{
    store->set_value(section_misc, key_test_station_width_px, value);
}

bool Settings::is_portable()
{
    const QString directory = executable_directory();
    const bool writable = writable_check ? writable_check(directory) : QFileInfo(directory).isWritable();
    return is_portable_directory(directory, writable);
}

bool Settings::is_portable_directory(const QString &executable_directory, bool writable)
{
    return writable && !executable_directory.contains(QLatin1String("Program Files"), Qt::CaseSensitive);
}

QString Settings::executable_directory()
{
    return executable_directory_override.isEmpty() ? QCoreApplication::applicationDirPath()
                                                   : executable_directory_override;
}

QString Settings::settings_directory()
{
    if (!directory_override.isEmpty())
        return directory_override;
    if (is_portable())
        return QDir(executable_directory()).filePath(QStringLiteral("Settings"));
    return per_user_directory();
}

QString Settings::data_directory()
{
    return is_portable() ? executable_directory() : per_user_directory();
}

QString Settings::settings_file_path()
{
    return QDir(settings_directory()).filePath(QStringLiteral("kelvane.cfg"));
}

QString Settings::portability_mode_text()
{
    return is_portable() ? QStringLiteral("Portable") : QStringLiteral("Non-Portable");
}

bool Settings::load()
{
    const QString directory = settings_directory();
    if (!QDir(directory).exists() && !QDir().mkpath(directory)) {
        Gui::show_error(QStringLiteral("Cannot create settings directory (%1).").arg(directory));
        return false;
    }
    if (!QFileInfo(directory).isWritable()) {
        Gui::show_error(QStringLiteral("Settings directory (%1) is read-only.").arg(directory));
        return false;
    }
    if (!lock_directory(directory)) {
        Gui::show_error(
            QStringLiteral("Another copy of the Kelvane Suite is already running on the settings folder '%1'. "
                           "If none is running, remove the lock file '%2'.")
                .arg(QDir::toNativeSeparators(directory), QDir::toNativeSeparators(lock_file_name(directory))));
        return false;
    }

    const QString path = settings_file_path();
    // load() runs once in the application; tests run it again.
    delete store;
    store = new ConfigFile(path);

    if (!QFileInfo::exists(path)) {
        set_chart_refresh_rate_hz(3);
        return write_store();
    }
    if (store->read_only()) {
        Gui::show_error(QStringLiteral("Settings file (%1) is read-only.").arg(path));
        return false;
    }
    if (!store->read()) {
        Gui::show_error(QStringLiteral("Unable to read %1.").arg(path));
        return false;
    }

    // A migration that cannot be written would be lost, and so would every
    // later change: the application must not run on as if it had saved.
    const QString archive = archive_directory();
    if (!archive.isEmpty()) {
        set_pdf_directory(archive);
        ConfigSection *directories = nullptr;
        if (store->find_section(section_directories, directories))
            directories->remove_key(key_archive_directory);
        if (!write_store())
            return false;
    }
    ConfigSection *misc = nullptr;
    if (store->find_section(section_misc, misc) && misc->values.contains(key_log_all_telemetry)) {
        misc->remove_key(key_log_all_telemetry);
        if (!write_store())
            return false;
    }
    return true;
}

bool Settings::save()
{
    return write_store();
}

void Settings::set_directory_override(const QString &directory)
{
    directory_override = directory.isEmpty() ? QString() : QDir::cleanPath(directory);
}

void Settings::set_executable_directory_override(const QString &directory)
{
    executable_directory_override = directory;
}

void Settings::set_writable_check(std::function<bool(const QString &)> check)
{
    writable_check = std::move(check);
}
