#include "settings/decimalvalidator.h"

DecimalValidator::DecimalValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
    QLocale c_locale = QLocale::c();
    c_locale.setNumberOptions(QLocale::RejectGroupSeparator);
    setLocale(c_locale);
}

QValidator::State DecimalValidator::validate(QString &input, int &pos) const
{
    // The field takes the changed text as the user's edit (textEdited), so
    // what it shows is what its handler reads.
    input.replace(QLatin1Char(','), QLatin1Char('.'));
    return QDoubleValidator::validate(input, pos);
}
