#pragma once

#include <QDoubleValidator>

// A number field's validator that takes a full stop as the decimal point in
// every locale, as the field's text is then read, and turns a comma typed or
// pasted as the decimal separator into one: "34,5" shows, and is, 34.5 (not
// 345 with the comma dropped). No digit grouping.
class DecimalValidator : public QDoubleValidator
{
public:
    DecimalValidator(double bottom, double top, int decimals, QObject *parent);

    State validate(QString &input, int &pos) const override;
};
