/*
 * Loads an INI-like text file into a map from section name to heap-allocated ConfigSection
 * objects, which this object owns, and saves the map back. read() adds to the map, set_value() and
 * get_or_create_section() create sections on demand, and write() saves every section. The getters
 * go through find_section, so reading a value never adds a section.
 */
#include "settings/configfile.h"

#include "settings/gui.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

ConfigFile::ConfigFile(const QString &path) : file(new QFile(path))
{
}

ConfigFile::~ConfigFile()
{
    // Each section was allocated by get_or_create_section and is owned here.
    qDeleteAll(sections);
    delete file;
}

bool ConfigFile::read()
{
    if (!file->open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(file);
    ConfigSection *current = nullptr;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const int close = line.indexOf(QLatin1Char(']'), 1);
            // The name ends at the first ']', so "[a]b]" gives "a". A repeated header reuses its
            // section, and its keys merge with the earlier ones.
            get_or_create_section(line.mid(1, close - 1).trimmed(), current);
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || !current) {
            // The file is closed before returning so that a later read() can open it again.
            file->close();
            return false;
        }
        // Only the first '=' splits the line: "a=b=c" gives key "a" and value "b=c". A repeated
        // key keeps the last value.
        current->values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    file->close();
    return true;
}

bool ConfigFile::write()
{
    const QString path = file->fileName();
    if (read_only()) {
        Gui::show_error(QStringLiteral("Settings file (%1) is read-only.").arg(path));
        return false;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream stream(&out);
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        stream << '[' << it.key() << "]\n";
        const QMap<QString, QString> &values = it.value()->values;
        for (auto value = values.constBegin(); value != values.constEnd(); ++value)
            stream << value.key() << '=' << value.value() << '\n';
        stream << '\n';
    }
    stream.flush();
    // The stream is flushed first, so a failed write shows in its status before commit() can
    // replace the old file.
    if (stream.status() != QTextStream::Ok) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool ConfigFile::read_only() const
{
    const QFileInfo info(file->fileName());
    // A file that does not exist yet is not read-only, so the first write() may create it.
    return info.exists() && !info.isWritable();
}

void ConfigFile::get_or_create_section(const QString &name, ConfigSection *&out)
{
    // For a new name, operator[] adds a null slot, which is then filled in place through the
    // reference.
    ConfigSection *&slot = sections[name];
    if (!slot)
        slot = new ConfigSection;
    out = slot;
}

bool ConfigFile::find_section(const QString &name, ConfigSection *&out) const
{
    // Unlike operator[], constFind adds no entry for an unknown name.
    const auto it = sections.constFind(name);
    if (it == sections.constEnd())
        return false;
    out = it.value();
    return true;
}

QStringList ConfigFile::section_names() const
{
    return sections.keys();
}

template <typename T>
bool ConfigFile::get_typed(const QString &section, const QString &key, T &out) const
{
    ConfigSection *found = nullptr;
    return find_section(section, found) && found->get_value(key, out);
}

bool ConfigFile::get_value(const QString &section, const QString &key, QString &out) const
{
    return get_typed(section, key, out);
}

bool ConfigFile::get_value(const QString &section, const QString &key, bool &out) const
{
    return get_typed(section, key, out);
}

bool ConfigFile::get_value(const QString &section, const QString &key, int &out) const
{
    return get_typed(section, key, out);
}

void ConfigFile::set_value(const QString &section, const QString &key, const QString &value)
{
    ConfigSection *target = nullptr;
    get_or_create_section(section, target);
    target->values.insert(key, value);
}

void ConfigFile::set_value(const QString &section, const QString &key, bool value)
{
    ConfigSection *target = nullptr;
    get_or_create_section(section, target);
    target->set_value(key, value);
}

void ConfigFile::set_value(const QString &section, const QString &key, int value)
{
    ConfigSection *target = nullptr;
    get_or_create_section(section, target);
    target->set_value(key, value);
}
