/*
 * Checks the two number formatters against fixed texts. format_g writes up to six significant
 * digits, switches to an exponent for large and small values, and pads with leading blanks to an
 * optional minimum width. format_fixed writes a set number of decimals and rounds exact ties away
 * from zero. Infinities and a German locale are checked as well.
 */
#include "settings/numberformat.h"

#include <QtTest>
#include <clocale>
#include <limits>

class TestNumberFormat : public QObject
{
    Q_OBJECT

private slots:
    void general_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        // Six significant digits apply: 999999.5 rounds up to 1000000, which has seven digits, and
        // so becomes 1e+06. Below 1e-4 the exponent form takes over, keeping at least two exponent
        // digits, or three for 1e100.
        QTest::newRow("19.0") << 19.0 << 0 << "19";
        QTest::newRow("0.5") << 0.5 << 0 << "0.5";
        QTest::newRow("36.55") << 36.55 << 0 << "36.55";
        QTest::newRow("zero") << 0.0 << 0 << "0";
        QTest::newRow("negative") << -0.3 << 0 << "-0.3";
        QTest::newRow("6 digits") << 123456.0 << 0 << "123456";
        QTest::newRow("1e6") << 1e6 << 0 << "1e+06";
        QTest::newRow("rounded to 1e6") << 999999.5 << 0 << "1e+06";
        QTest::newRow("1e-4") << 1e-4 << 0 << "0.0001";
        QTest::newRow("below 1e-4") << 1e-5 << 0 << "1e-05";
        QTest::newRow("three-digit exponent") << 1e100 << 0 << "1e+100";
        QTest::newRow("7 digits") << 0.1234567 << 0 << "0.123457";
        // An exact tie goes to the even digit, as C's %g does.
        QTest::newRow("exact tie") << 1234565.0 << 0 << "1.23456e+06";
        // The width is a minimum: 1 becomes two blanks and 1, while 0.5 and 24.125 already reach
        // it and are never cut.
        QTest::newRow("width pads") << 0.5 << 3 << "0.5";
        QTest::newRow("width pads short") << 1.0 << 3 << "  1";
        QTest::newRow("width never cuts") << 24.125 << 3 << "24.125";
    }

    void general()
    {
        QFETCH(double, value);
        QFETCH(int, width);
        QFETCH(QString, text);
        QCOMPARE(format_g(value, width), text);
    }

    void fixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // Exact binary ties round away from zero, as 1.5 to 2 and 2.5 to 3 show, so rounding to
        // the even digit would fail here. 99.5 carries into a new digit, giving 100.
        QTest::newRow("2.5 / 3") << 2.5 << 3 << "2.500";
        QTest::newRow("36.456 / 2") << 36.456 << 2 << "36.46";
        QTest::newRow("tie 12.25 / 1") << 12.25 << 1 << "12.3";
        QTest::newRow("tie -0.125 / 2") << -0.125 << 2 << "-0.13";
        QTest::newRow("tie 0.125 / 2") << 0.125 << 2 << "0.13";
        QTest::newRow("tie 0.375 / 2") << 0.375 << 2 << "0.38";
        QTest::newRow("tie 2.5 / 0") << 2.5 << 0 << "3";
        QTest::newRow("tie 0.5 / 0") << 0.5 << 0 << "1";
        QTest::newRow("tie -2.5 / 0") << -2.5 << 0 << "-3";
        QTest::newRow("tie with carry 9.75 / 1") << 9.75 << 1 << "9.8";
        QTest::newRow("tie with carry 99.5 / 0") << 99.5 << 0 << "100";
        // 9.995 is stored a little below the tie and rounds down, while -0.9995 is stored beyond
        // it and carries through every decimal to -1.000.
        QTest::newRow("9.995 lies below the tie") << 9.995 << 2 << "9.99";
        QTest::newRow("-0.9995 lies beyond the tie, carry") << -0.9995 << 3 << "-1.000";
        QTest::newRow("tie 0.0625 / 3") << 0.0625 << 3 << "0.063";
        QTest::newRow("tie 1.0625 / 3") << 1.0625 << 3 << "1.063";
        QTest::newRow("tie with full carry 0.9375 / 3") << 0.9375 << 3 << "0.938";
        QTest::newRow("tie 1.5 / 0") << 1.5 << 0 << "2";
        // Not ties: the binary value decides.
        QTest::newRow("2.675 / 2") << 2.675 << 2 << "2.67";
        QTest::newRow("0.15 / 1") << 0.15 << 1 << "0.1";
        QTest::newRow("0.05 / 1") << 0.05 << 1 << "0.1";
        QTest::newRow("0.04 s") << 0.04 << 1 << "0.0";
        QTest::newRow("-0.3 A") << -0.3 << 2 << "-0.30";
        QTest::newRow("125 s") << 125.0 << 1 << "125.0";
        QTest::newRow("38.42 V") << 38.42 << 2 << "38.42";
        QTest::newRow("0.0523 ohm") << 0.0523 << 3 << "0.052";
        QTest::newRow("-0.004 ohm") << -0.004 << 3 << "-0.004";
        QTest::newRow("integer") << 42.0 << 2 << "42.00";
        QTest::newRow("large") << 123456789.0 << 1 << "123456789.0";
    }

    void fixed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(format_fixed(value, decimals), text);
    }

    void non_finite()
    {
        // Infinities print as inf or -inf, whatever the decimals.
        QCOMPARE(format_fixed(std::numeric_limits<double>::infinity(), 3), QStringLiteral("inf"));
        QCOMPARE(format_g(-std::numeric_limits<double>::infinity()), QStringLiteral("-inf"));
    }

    void full_stop_whatever_the_locale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The returned name is copied at once, since a later setlocale call may overwrite the
        // buffer it points to; when there is no name, the C locale is restored.
        const char *c_locale = std::setlocale(LC_NUMERIC, nullptr);
        const QByteArray restore = c_locale ? QByteArray(c_locale) : QByteArray("C");
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may be missing; then C stays
        // Both results are taken under German settings, where the decimal mark is a comma. The
        // locales are restored before comparing so that a failure leaves no locale behind.
        const QString g = format_g(1234.5);
        const QString f = format_fixed(1234.25, 1);
        std::setlocale(LC_NUMERIC, restore.constData());
        QLocale::setDefault(saved);
        QCOMPARE(g, QStringLiteral("1234.5"));
        // 1234.25 is an exact tie, so one decimal gives 1234.3.
        QCOMPARE(f, QStringLiteral("1234.3"));
    }
};

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
