#include "station/batteryprofile.h"

#include "settings/numberparsing.h"

#include <cmath>

namespace {

const QString yes_word = QStringLiteral("Yes");
const QString no_word = QStringLiteral("No");

bool read_bool(const QString &text, bool &target)
{
    return parse_bool(text, target, yes_word, no_word);
}

QString bool_text(bool value)
{
    return value ? yes_word : no_word;
}

bool read_double(const QString &text, double &target)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok)
        target = value;
    return ok;
}

QString double_text(double value)
{
    return QString::number(value, 'g', 6);
}

// Hours at float precision, truncated to whole seconds. Seconds beyond the
// 32-bit range (or not finite) cannot be truncated, so they do not read.
bool read_hours(const QString &text, qint32 &seconds)
{
    bool ok = false;
    const float hours = text.toFloat(&ok);
    const float value = hours * 3600.0f;
    if (!ok || !std::isfinite(value) || value < -2147483648.0f || value >= 2147483648.0f)
        return false;
    seconds = qint32(value);
    return true;
}

} // namespace

bool BatteryProfile::set_value(const QString &key, const QString &value)
{
    if (key == QLatin1String("serial_number_template")) {
        serial_number_template = value;
        return true;
    }
    if (key == QLatin1String("number_of_cycles"))
        return parse_number(value, number_of_cycles, -1);
    if (key == QLatin1String("max_charge_time_hr"))
        return read_hours(value, max_charge_time_s);
    if (key == QLatin1String("low_voltage_cutoff"))
        return read_double(value, low_voltage_cutoff);
    if (key == QLatin1String("final_voltage"))
        return read_double(value, final_voltage);
    if (key == QLatin1String("detect_full_charge"))
        return read_bool(value, detect_full_charge);
    if (key == QLatin1String("prompt_to_discharge"))
        return read_bool(value, prompt_to_discharge);
    if (key == QLatin1String("measure_internal_resistance"))
        return read_bool(value, measure_internal_resistance);
    if (key == QLatin1String("ir_test_interval_ah"))
        return read_double(value, ir_test_interval_ah);
    if (key == QLatin1String("brimwell_profile"))
        return parse_number(value, brimwell_profile, -1);
    return false;
}

QVector<QPair<QString, QString>> BatteryProfile::key_values() const
{
    return {
        {QStringLiteral("serial_number_template"), serial_number_template},
        {QStringLiteral("number_of_cycles"), QString::number(number_of_cycles)},
        // Whole hours only: 5400 s is written as 1.
        {QStringLiteral("max_charge_time_hr"), QString::number(max_charge_time_s / 3600)},
        {QStringLiteral("low_voltage_cutoff"), double_text(low_voltage_cutoff)},
        {QStringLiteral("final_voltage"), double_text(final_voltage)},
        {QStringLiteral("detect_full_charge"), bool_text(detect_full_charge)},
        {QStringLiteral("prompt_to_discharge"), bool_text(prompt_to_discharge)},
        {QStringLiteral("measure_internal_resistance"), bool_text(measure_internal_resistance)},
        {QStringLiteral("ir_test_interval_ah"), double_text(ir_test_interval_ah)},
        {QStringLiteral("brimwell_profile"), QString::number(brimwell_profile)},
    };
}
