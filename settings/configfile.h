#pragma once

#include "settings/configsection.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

// An INI-like file held in memory: "[name]" headers and "key=value" lines,
// read whole and written whole. Names and keys are case-sensitive and kept in
// QString order, so upper case sorts before lower case.
class ConfigFile
{
public:
    explicit ConfigFile(const QString &path);
    ~ConfigFile();
    ConfigFile(const ConfigFile &) = delete;
    ConfigFile &operator=(const ConfigFile &) = delete;

    // Adds the file's sections to the store; false for an unreadable file, a
    // line that is neither blank, header nor "key=value", or a key line before
    // any header. What was read before the failing line stays. No message.
    bool read();
    // Replaces the file with every section, sorted. An existing read-only file
    // gives the "read-only" error box and false. The new content goes to a
    // temporary file that replaces the old one only once complete, so a
    // failure part-way leaves the previous settings intact.
    bool write();
    // An existing file that cannot be written: write() refuses it with its
    // own box.
    bool read_only() const;

    void get_or_create_section(const QString &name, ConfigSection *&out);
    bool find_section(const QString &name, ConfigSection *&out) const;
    QStringList section_names() const;

    // Never create a section; out changes only when they return true.
    bool get_value(const QString &section, const QString &key, QString &out) const;
    bool get_value(const QString &section, const QString &key, bool &out) const;
    bool get_value(const QString &section, const QString &key, int &out) const;

    void set_value(const QString &section, const QString &key, const QString &value);
    void set_value(const QString &section, const QString &key, bool value);
    void set_value(const QString &section, const QString &key, int value);
    // A string literal would silently pick the bool overload.
    void set_value(const QString &section, const QString &key, const char *value) = delete;

    QFile *file;
    QMap<QString, ConfigSection *> sections;

private:
    template <typename T>
    bool get_typed(const QString &section, const QString &key, T &out) const;
};
