#include "station/batteryprofiles.h"

#include "settings/gui.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

QMap<QString, BatteryProfile *> BatteryProfiles::profiles;

namespace {

// A later record of a name replaces the earlier one as a whole.
void put(BatteryProfile *record)
{
    delete BatteryProfiles::profiles.value(record->name);
    BatteryProfiles::profiles.insert(record->name, record);
}

// Reads every section of the open file into the map; false at the first key
// line that does not read. Sections read before it stay in the map.
bool read_profiles(QFile &file)
{
    QTextStream in(&file);
    BatteryProfile *current = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('\'')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Spaces inside the brackets belong to the name.
            current = new BatteryProfile;
            current->name = line.mid(1, line.indexOf(QLatin1Char(']'), 1) - 1);
            put(current);
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        if (!current || !current->set_value(line.left(equals).trimmed(), line.mid(equals + 1).trimmed()))
            return false;
    }
    return true;
}

} // namespace

QString BatteryProfiles::file_path()
{
    return QDir(Settings::settings_directory()).filePath(QStringLiteral("battery_profiles.txt"));
}

QStringList BatteryProfiles::names()
{
    QStringList list = profiles.keys();
    list.sort(Qt::CaseInsensitive);
    return list;
}

bool BatteryProfiles::load()
{
    QFile file(file_path());
    if (!file.exists()) {
        auto *sample = new BatteryProfile;
        sample->name = QStringLiteral("Sample Profile");
        sample->serial_number_template = QStringLiteral("SP000");
        sample->number_of_cycles = 1;
        sample->max_charge_time_s = 6 * 3600;
        sample->low_voltage_cutoff = 30;
        sample->final_voltage = 36;
        sample->detect_full_charge = false;
        sample->prompt_to_discharge = false;
        sample->measure_internal_resistance = true;
        sample->ir_test_interval_ah = 2;
        sample->brimwell_profile = -1;
        put(sample);
        // A first run goes on without the file; save has told the user.
        save();
        return true;
    }
    // Without its profiles the application cannot go on: the user learns
    // which file stopped it.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || !read_profiles(file)) {
        Gui::show_error(QStringLiteral("Unable to read the battery profiles file (%1).")
                            .arg(QDir::toNativeSeparators(file.fileName())));
        return false;
    }
    return true;
}

bool BatteryProfiles::can_be_read_back(const QString &name)
{
    // A header ends at its first "]", and a line break ends the line.
    return !name.contains(QLatin1Char(']')) && !name.contains(QLatin1Char('\n'))
           && !name.contains(QLatin1Char('\r'));
}

bool BatteryProfiles::save()
{
    const QString path = file_path();
    // The old file is replaced only once the new one is complete.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&file);
        for (const QString &name : names()) {
            const BatteryProfile *record = profiles.value(name);
            out << '[' << record->name << "]\n";
            for (const auto &key_value : record->key_values())
                out << key_value.first << '=' << key_value.second << '\n';
            out << '\n';
        }
        out.flush();
        if (out.status() == QTextStream::Ok && file.commit())
            return true;
    }
    Gui::show_error(QStringLiteral("Unable to write the battery profiles file (%1).")
                        .arg(QDir::toNativeSeparators(path)));
    return false;
}
