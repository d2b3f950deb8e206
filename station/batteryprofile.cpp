/*
 * Maps each key line of the profiles file to a typed field of a profile and back. set_value parses
 * by key and leaves the field unchanged on failure; key_values formats every field under the same
 * key names, in file order.
 */
#include "station/batteryprofile.h"

#include "settings/numberformat.h"
#include "settings/numberparsing.h"

#include <cmath>

namespace {

// Hours at float precision, truncated to whole seconds. Seconds beyond the
// 32-bit range (or not finite) cannot be truncated, so they do not read.
bool read_hours(const QString &text, qint32 &seconds)
{
    double hours = 0;
    if (!parse_double(text, hours))
        return false;
    // The product is taken in float, not double: "1.5" gives 1.5f * 3600 = 5400 seconds.
    const float value = float(hours) * 3600.0f;
    // Converting an out-of-range float to qint32 is undefined, so the range check comes first.
    // 2147483648 itself is excluded because qint32 tops out one below it.
    if (!std::isfinite(value) || value < -2147483648.0f || value >= 2147483648.0f)
        return false;
    // Truncates toward zero: "0.0001" hours is 0.36 s and stores 0.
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
    // Base -1 lets a "0b", "0o" or "0x" prefix pick the base, here and for brimwell_profile.
    if (key == QLatin1String("number_of_cycles"))
        return parse_number(value, number_of_cycles, -1);
    if (key == QLatin1String("max_charge_time_hr"))
        return read_hours(value, max_charge_time_s);
    if (key == QLatin1String("low_voltage_cutoff"))
        return parse_double(value, low_voltage_cutoff);
    if (key == QLatin1String("final_voltage"))
        return parse_double(value, final_voltage);
    if (key == QLatin1String("detect_full_charge"))
        return parse_yes_no(value, detect_full_charge);
    if (key == QLatin1String("prompt_to_discharge"))
        return parse_yes_no(value, prompt_to_discharge);
    if (key == QLatin1String("measure_internal_resistance"))
        return parse_yes_no(value, measure_internal_resistance);
    if (key == QLatin1String("ir_test_interval_ah"))
        return parse_double(value, ir_test_interval_ah);
    if (key == QLatin1String("brimwell_profile"))
        return parse_number(value, brimwell_profile, -1);
    // Also reached for a known key in another letter case, since each comparison is
    // case-sensitive.
    return false;
}

QVector<QPair<QString, QString>> BatteryProfile::key_values() const
{
    return {
        {QStringLiteral("serial_number_template"), serial_number_template},
        {QStringLiteral("number_of_cycles"), QString::number(number_of_cycles)},
        // Whole hours only: 5400 s is written as 1.
        {QStringLiteral("max_charge_time_hr"), QString::number(max_charge_time_s / 3600)},
        {QStringLiteral("low_voltage_cutoff"), format_g(low_voltage_cutoff)},
        {QStringLiteral("final_voltage"), format_g(final_voltage)},
        {QStringLiteral("detect_full_charge"), yes_no_text(detect_full_charge)},
        {QStringLiteral("prompt_to_discharge"), yes_no_text(prompt_to_discharge)},
        {QStringLiteral("measure_internal_resistance"), yes_no_text(measure_internal_resistance)},
        {QStringLiteral("ir_test_interval_ah"), format_g(ir_test_interval_ah)},
        {QStringLiteral("brimwell_profile"), QString::number(brimwell_profile)},
    };
}
