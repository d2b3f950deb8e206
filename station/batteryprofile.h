#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// A named set of test parameters with a serial-number template. The defaults
// are those of a new section in the profiles file and of a newly saved name.
struct BatteryProfile
{
    QString name;
    QString serial_number_template;
    qint32 number_of_cycles = 1;
    qint32 max_charge_time_s = 10800;
    double low_voltage_cutoff = 0;
    double final_voltage = 0;
    bool detect_full_charge = false;
    bool prompt_to_discharge = false;
    bool measure_internal_resistance = true;
    double ir_test_interval_ah = 0.5;
    // Kept and written back, never applied to a station.
    qint32 brimwell_profile = -1;

    // Stores the value of one key line of the profiles file. False for an
    // unknown key or a value that does not read; the record is then unchanged.
    bool set_value(const QString &key, const QString &value);

    // The ten keys with their values as the profiles file holds them, in file order.
    QVector<QPair<QString, QString>> key_values() const;
};
