/*
 * Holds one section's keys and values as text, converting to and from bool and int on each access
 * with the numberparsing helpers. The typed getters first fetch the raw text, so a missing key and
 * unparsable text both give false.
 */
#include "settings/configsection.h"

#include "settings/numberparsing.h"

bool ConfigSection::get_value(const QString &key, QString &out) const
{
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        return false;
    out = it.value();
    return true;
}

bool ConfigSection::get_value(const QString &key, bool &out) const
{
    QString text;
    return get_value(key, text) && parse_yes_no(text, out);
}

bool ConfigSection::get_value(const QString &key, int &out) const
{
    QString text;
    return get_value(key, text) && parse_number(text, out, -1);
}

void ConfigSection::set_value(const QString &key, bool value)
{
    values.insert(key, yes_no_text(value));
}

void ConfigSection::set_value(const QString &key, int value)
{
    values.insert(key, QString::number(value));
}

QStringList ConfigSection::keys() const
{
    return values.keys();
}

void ConfigSection::remove_key(const QString &key)
{
    values.remove(key);
}
