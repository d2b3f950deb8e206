#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One [section] of a ConfigFile. Values are held as text and converted on
// each access, so a value that is only read is written back as it was read.
class ConfigSection
{
public:
    // The getters change out only when they return true.
    bool get_value(const QString &key, QString &out) const;
    // Exactly "Yes" or "No".
    bool get_value(const QString &key, bool &out) const;
    // The base-prefix rule ("0b", "0o", "0x"), signed 32-bit range.
    bool get_value(const QString &key, int &out) const;

    void set_value(const QString &key, bool value);
    void set_value(const QString &key, int value);
    // A string literal would silently pick the bool overload.
    void set_value(const QString &key, const char *value) = delete;

    QStringList keys() const;
    void remove_key(const QString &key);

    QMap<QString, QString> values;
};
