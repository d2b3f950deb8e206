/*
 * Turns each response payload the base class decodes into the charger's public fields and a log
 * line, chosen by the payload's first byte and its exact size. Only a charge-status response emits
 * sig_status_update. The name tables turn reported codes into text.
 */
#include "device/brimwell.h"

#include "settings/numberformat.h"

#include <QDebug>

// Used only in log text, like charge_state_names in logs; charge_state_names' entries are also
// what sig_status_update carries.
const QMap<int, QString> chemistry_names = {
    {Lithium, QStringLiteral("Lithium")},
    {Nickel, QStringLiteral("Nickel")},
    {Lead, QStringLiteral("Lead")},
};

const QMap<int, QString> charge_state_names = {
    {NoBatteryConnected, QStringLiteral("no battery connected")},
    {ChargingDisabledOrTerminated, QStringLiteral("charging disabled or terminated")},
    {ChargeComplete, QStringLiteral("charge complete")},
    {ForcingCharge, QStringLiteral("forcing charge")},
    {LowCurrentPreCharge, QStringLiteral("low-current pre-charge")},
    {BulkCharging, QStringLiteral("bulk charging")},
    {DisconnectCheckRunning, QStringLiteral("disconnect check running")},
    {ErrorVoltageTooLow, QStringLiteral("error voltage too low")},
    {ErrorVoltageTooHigh, QStringLiteral("error voltage too high")},
    {ErrorPowerFault, QStringLiteral("error power fault")},
    {ErrorThermistor, QStringLiteral("error thermistor")},
    {ErrorReverseVoltage, QStringLiteral("error reverse voltage")},
};

namespace {

// The first payload byte of each response.
enum ResponseCode { TerminateCharge = 1, ReadChargeStatus = 2, SelectProfile = 3, ForceCharge = 4 };

// The quint8 cast makes bytes 80 to FF read as 128 to 255, not negative; callers check the payload
// size first.
int unsigned_byte(const QByteArray &payload, int i)
{
    return quint8(payload.at(i));
}

// Bytes i and i + 1 as an unsigned big-endian number.
int unsigned_word(const QByteArray &payload, int i)
{
    return unsigned_byte(payload, i) << 8 | unsigned_byte(payload, i + 1);
}

} // namespace

Brimwell::Brimwell(const QString &port_name) : TarvoSerialDevice(port_name)
{
}

void Brimwell::handle_response(const QByteArray &payload)
{
    qDebug().noquote() << QStringLiteral("received response: %1").arg(QString::fromLatin1(payload.toHex(' ').toUpper()));
    const int size = payload.size();
    // An empty payload gets -1, which matches no code and is logged as unexpected.
    const int code = size > 0 ? unsigned_byte(payload, 0) : -1;
    // A terminate response whose second byte is not zero is logged as unexpected.
    if (code == TerminateCharge && size == 2 && payload.at(1) == 0) {
        qDebug().noquote() << QStringLiteral("...terminate_charge confirmation");
    } else if (code == ReadChargeStatus && size == 2) {
        // The raw code is kept; a code with no name still emits the signal, with an empty name.
        status = unsigned_byte(payload, 1);
        const QString name = charge_state_names.value(status);
        qDebug().noquote() << QStringLiteral("...read_charge_status confirmation, state = %1").arg(name);
        emit sig_status_update(name);
    } else if (code == SelectProfile && size == 6) {
        chemistry = unsigned_byte(payload, 1);
        // Big-endian hundredths of a volt and thousandths of an ampere: bytes 05 DC give 1500, so
        // 15.00 V; 07 D0 give 2000, so 2.000 A.
        max_voltage = unsigned_word(payload, 2) * 0.01;
        max_current = unsigned_word(payload, 4) * 0.001;
        qDebug().noquote() << QStringLiteral("...select_profile confirmation, chemistry = %1, max_voltage = %2V, max_current = %3A")
                                  .arg(chemistry_names.value(chemistry), format_g(max_voltage), format_g(max_current));
    } else if (code == ForceCharge && size == 2) {
        // Updates status without emitting sig_status_update.
        status = unsigned_byte(payload, 1);
        qDebug().noquote() << QStringLiteral("...force_charge confirmation");
    } else {
        // A known code with the wrong size also lands here.
        qDebug().noquote() << QStringLiteral("unexpected response");
    }
}
