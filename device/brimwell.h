#pragma once

#include "device/tarvoserialdevice.h"

#include <QMap>
#include <QString>

// The charger's codes as it reports them; a code missing from a name table
// has an empty name.
enum Chemistry { Lithium = 0, Nickel = 1, Lead = 2 };

enum ChargeState {
    NoBatteryConnected = 2,
    ChargingDisabledOrTerminated = 6,
    ChargeComplete = 7,
    ForcingCharge = 9,
    LowCurrentPreCharge = 10,
    BulkCharging = 11,
    DisconnectCheckRunning = 13,
    ErrorVoltageTooLow = 14,
    ErrorVoltageTooHigh = 15,
    ErrorPowerFault = 18,
    ErrorThermistor = 19,
    ErrorReverseVoltage = 20,
};

extern const QMap<int, QString> chemistry_names;
extern const QMap<int, QString> charge_state_names;

// A battery charger on the framed serial link: keeps what its four kinds of
// response report and announces each charge status it reads.
class Brimwell : public TarvoSerialDevice
{
    Q_OBJECT

public:
    explicit Brimwell(const QString &port_name);

    void handle_response(const QByteArray &payload) override;

    int status = 0;
    int chemistry = Lithium;
    double max_voltage = 0;  // volts
    double max_current = 0;  // amperes

signals:
    // The charge state's name, after each read_charge_status response.
    void sig_status_update(QString status);
};
