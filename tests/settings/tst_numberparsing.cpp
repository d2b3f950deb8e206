/*
 * Checks the parsing helpers. parse_number, parse_bool, parse_double and parse_yes_no return
 * whether the text was accepted and must leave their target as it was when it was not. The integer
 * slots share one set of columns and check_parse; base -1 lets the prefix choose the base, and
 * values are compared as qlonglong so that quint8, quint16 and qint32 rows use one column. Other
 * slots cover exact words for booleans, general and strict plain-decimal reading of a
 * comma-separated line, and the yes/no round trip.
 */
#include "settings/numberparsing.h"

#include <QtTest>

// The sentinel shows whether a failed parse left the target alone.
class TestNumberParsing : public QObject
{
    Q_OBJECT

private:
    template <typename T>
    void check_parse(T sentinel)
    {
        QFETCH(QString, text);
        QFETCH(int, base);
        QFETCH(bool, ok);
        QFETCH(qlonglong, value);
        T target = sentinel;
        QCOMPARE(parse_number(text, target, base), ok);
        QCOMPARE(qlonglong(target), ok ? value : qlonglong(sentinel));
    }

    static void columns()
    {
        // Base -1 asks the helper to take the base from the prefix; any given base outside 2 to 36
        // fails.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("base");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qlonglong>("value");
    }

private slots:
    void base_prefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("base");
        // Only 0x, 0b or 0o, in either case and at the very start, choose base 16, 2 or 8, and a
        // bare 0x already counts. Anything else stays decimal, including a leading zero as in 017,
        // a doubled zero or a leading blank.
        QTest::newRow("0x10") << "0x10" << 16;
        QTest::newRow("0X10") << "0X10" << 16;
        QTest::newRow("0b1") << "0b1" << 2;
        QTest::newRow("0B1") << "0B1" << 2;
        QTest::newRow("0o7") << "0o7" << 8;
        QTest::newRow("0O7") << "0O7" << 8;
        QTest::newRow("bare 0x") << "0x" << 16;
        QTest::newRow("lone 0") << "0" << 10;
        QTest::newRow("empty") << "" << 10;
        QTest::newRow("00x1") << "00x1" << 10;
        QTest::newRow("x10") << "x10" << 10;
        QTest::newRow("017") << "017" << 10;
        QTest::newRow("0d5") << "0d5" << 10;
        QTest::newRow("leading space") << " 0x1F" << 10;
    }

    void base_prefix()
    {
        QFETCH(QString, text);
        QFETCH(int, base);
        const QString copy = text;
        QCOMPARE(detect_number_base(text), base);
        // The prefix is detected, not stripped, so the text is left as given.
        QCOMPARE(text, copy);
    }

    void into_quint8_data()
    {
        columns();
        QTest::newRow("255") << "255" << -1 << true << 255LL;
        QTest::newRow("0") << "0" << -1 << true << 0LL;
        // The range is the target's: 256 and 0x100 fail for quint8, and a value beyond 64 bits
        // fails rather than wrapping.
        QTest::newRow("256") << "256" << -1 << false << 0LL;
        QTest::newRow("0xFF") << "0xFF" << -1 << true << 255LL;
        QTest::newRow("0xff") << "0xff" << -1 << true << 255LL;
        QTest::newRow("0x100") << "0x100" << -1 << false << 0LL;
        QTest::newRow("0b11111111") << "0b11111111" << -1 << true << 255LL;
        QTest::newRow("0B101") << "0B101" << -1 << true << 5LL;
        QTest::newRow("0o377") << "0o377" << -1 << true << 255LL;
        QTest::newRow("017 is decimal") << "017" << -1 << true << 17LL;
        // An unsigned target takes no minus sign at all, not even on zero, and 0b2 fails because 2
        // is not a binary digit.
        QTest::newRow("-1") << "-1" << -1 << false << 0LL;
        QTest::newRow("-0") << "-0" << -1 << false << 0LL;
        QTest::newRow("0x-1") << "0x-1" << -1 << false << 0LL;
        QTest::newRow("0x alone") << "0x" << -1 << false << 0LL;
        QTest::newRow("empty") << "" << -1 << false << 0LL;
        QTest::newRow("12abc") << "12abc" << -1 << false << 0LL;
        QTest::newRow("0b2") << "0b2" << -1 << false << 0LL;
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << -1 << false << 0LL;
        QTest::newRow("base 16 FF") << "FF" << 16 << true << 255LL;
        QTest::newRow("base 2") << "101" << 2 << true << 5LL;
        // With a given base, digits run up to z, so z is 35 in base 36.
        QTest::newRow("base 36") << "z" << 36 << true << 35LL;
        QTest::newRow("base 0") << "1" << 0 << false << 0LL;
        QTest::newRow("base 1") << "1" << 1 << false << 0LL;
        QTest::newRow("base -2") << "1" << -2 << false << 0LL;
        QTest::newRow("base 37") << "1" << 37 << false << 0LL;
    }

    void into_quint8() { check_parse<quint8>(42); }

    void into_quint16_data()
    {
        columns();
        QTest::newRow("65535") << "65535" << -1 << true << 65535LL;
        QTest::newRow("65536") << "65536" << -1 << false << 0LL;
        QTest::newRow("0o177777") << "0o177777" << -1 << true << 65535LL;
        QTest::newRow("0xFFFF") << "0xFFFF" << -1 << true << 65535LL;
        QTest::newRow("0x10000") << "0x10000" << -1 << false << 0LL;
        QTest::newRow("-1") << "-1" << -1 << false << 0LL;
        QTest::newRow("0x-1") << "0x-1" << -1 << false << 0LL;
        QTest::newRow("empty") << "" << -1 << false << 0LL;
        QTest::newRow("base 16 FFFF") << "FFFF" << 16 << true << 65535LL;
        QTest::newRow("base 0") << "1" << 0 << false << 0LL;
    }

    void into_quint16() { check_parse<quint16>(4242); }

    void into_qint32_data()
    {
        columns();
        QTest::newRow("min") << "-2147483648" << -1 << true << -2147483648LL;
        QTest::newRow("max") << "2147483647" << -1 << true << 2147483647LL;
        QTest::newRow("max+1") << "2147483648" << -1 << false << 0LL;
        QTest::newRow("min-1") << "-2147483649" << -1 << false << 0LL;
        QTest::newRow("-5") << "-5" << -1 << true << -5LL;
        // A minus sign goes after the prefix, never before it: 0x-5 is -5 and -0x5 fails.
        // Likewise, 0x-80000000 reaches the minimum while 0x80000000, above the maximum, fails.
        QTest::newRow("0x-5") << "0x-5" << -1 << true << -5LL;
        QTest::newRow("-0x5") << "-0x5" << -1 << false << 0LL;
        QTest::newRow("0x7FFFFFFF") << "0x7FFFFFFF" << -1 << true << 2147483647LL;
        QTest::newRow("0x80000000") << "0x80000000" << -1 << false << 0LL;
        QTest::newRow("0x-80000000") << "0x-80000000" << -1 << true << -2147483648LL;
        // 017 is decimal 17, while 0o17 is octal, giving 15.
        QTest::newRow("017") << "017" << -1 << true << 17LL;
        QTest::newRow("0o17") << "0o17" << -1 << true << 15LL;
        QTest::newRow("0b101") << "0b101" << -1 << true << 5LL;
        QTest::newRow("12abc") << "12abc" << -1 << false << 0LL;
        QTest::newRow("0x alone") << "0x" << -1 << false << 0LL;
        QTest::newRow("empty") << "" << -1 << false << 0LL;
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << -1 << false << 0LL;
        QTest::newRow("base 16 FF") << "FF" << 16 << true << 255LL;
        QTest::newRow("base 0") << "1" << 0 << false << 0LL;
        QTest::newRow("base 1") << "1" << 1 << false << 0LL;
    }

    void into_qint32() { check_parse<qint32>(-777); }

    void parse_bool_words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("true_word");
        QTest::addColumn<QString>("false_word");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("value");
        // Words must match exactly: a change of case, or blanks at either end, make the text fail.
        QTest::newRow("Yes") << "Yes" << "Yes" << "No" << true << true;
        QTest::newRow("No") << "No" << "Yes" << "No" << true << false;
        QTest::newRow("yes") << "yes" << "Yes" << "No" << false << false;
        QTest::newRow("YES") << "YES" << "Yes" << "No" << false << false;
        QTest::newRow("space Yes") << " Yes" << "Yes" << "No" << false << false;
        QTest::newRow("Yes space") << "Yes " << "Yes" << "No" << false << false;
        QTest::newRow("empty") << "" << "Yes" << "No" << false << false;
        QTest::newRow("True") << "True" << "True" << "False" << true << true;
        QTest::newRow("False") << "False" << "True" << "False" << true << false;
        QTest::newRow("false") << "false" << "True" << "False" << false << false;
        // When both words are the same, the text reads as true.
        QTest::newRow("equal words") << "X" << "X" << "X" << true << true;
    }

    void parse_bool_words()
    {
        QFETCH(QString, text);
        QFETCH(QString, true_word);
        QFETCH(QString, false_word);
        QFETCH(bool, ok);
        QFETCH(bool, value);
        // Running with both sentinels means a failed parse cannot pass by chance when the sentinel
        // equals the expected value.
        for (const bool sentinel : {false, true}) {
            bool out = sentinel;
            QCOMPARE(parse_bool(text, out, true_word, false_word), ok);
            QCOMPARE(out, ok ? value : sentinel);
        }
    }

    void parse_double_forms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        // parse_double allows blanks around the number, a plus sign, and a point with no digits on
        // one side, but no trailing text and no decimal comma.
        QTest::newRow("plain") << "12.25" << true << 12.25;
        QTest::newRow("negative") << "-0.3" << true << -0.3;
        QTest::newRow("exponent") << "1e-05" << true << 1e-05;
        QTest::newRow("blanks") << " 2.5 " << true << 2.5;
        QTest::newRow("plus sign") << "+4" << true << 4.0;
        QTest::newRow("number then junk") << "1.5x" << false << 0.0;
        QTest::newRow("comma") << "1,5" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("trailing point") << "3." << true << 3.0;
        QTest::newRow("leading point") << "-.5" << true << -0.5;
        QTest::newRow("sixteen digits") << "1234567890123.456" << true << 1234567890123.456;
        // Not numbers: a limit or a reading that held one compares false
        // with everything.
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("NaN") << "NaN" << false << 0.0;
        QTest::newRow("nan in blanks") << " nan " << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("-inf") << "-inf" << false << 0.0;
        QTest::newRow("+inf") << "+inf" << false << 0.0;
        QTest::newRow("infinity") << "infinity" << false << 0.0;
        QTest::newRow("Infinity in blanks") << " Infinity" << false << 0.0;
        // 1e400 is beyond the double range, so it would read as an infinity, and it is refused
        // like one.
        QTest::newRow("beyond the range") << "1e400" << false << 0.0;
        QTest::newRow("beyond the range, negative") << "-1e400" << false << 0.0;
    }

    void parse_double_forms()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double out = 99;
        QCOMPARE(parse_double(text, out), ok);
        QCOMPARE(out, ok ? value : 99.0);
    }

    void parse_plain_decimals_lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<double>>("values");
        // The count is the number of fields in the line, but at most five are stored: seven fields
        // give 7 with only the first five written, and -1 marks a rejected line.
        QTest::newRow("a data line") << "12.5,0.123,-24.00,1" << 4 << QList<double>{12.5, 0.123, -24.0, 1.0};
        QTest::newRow("one field") << "7" << 1 << QList<double>{7.0};
        QTest::newRow("more than stored") << "1,2,3,4,5,6,7" << 7 << QList<double>{1, 2, 3, 4, 5};
        // The strict reader stops at fifteen significant digits, while parse_double accepts
        // sixteen. It also rejects blanks, exponents, empty fields, nan, inf and any other
        // separator.
        QTest::newRow("fifteen digits") << "123456789012.345" << 1 << QList<double>{123456789012.345};
        QTest::newRow("sixteen digits") << "1234567890123.456" << -1 << QList<double>{};
        QTest::newRow("empty line") << "" << -1 << QList<double>{};
        QTest::newRow("empty field") << "1,,2" << -1 << QList<double>{};
        QTest::newRow("trailing separator") << "1,2," << -1 << QList<double>{};
        QTest::newRow("blank") << "1, 2" << -1 << QList<double>{};
        QTest::newRow("exponent") << "1e5,2" << -1 << QList<double>{};
        QTest::newRow("nan") << "1,nan" << -1 << QList<double>{};
        QTest::newRow("inf") << "inf,1" << -1 << QList<double>{};
        QTest::newRow("other separator") << "1;2" << -1 << QList<double>{};
    }

    void parse_plain_decimals_lines()
    {
        QFETCH(QString, line);
        QFETCH(int, count);
        QFETCH(QList<double>, values);
        // Five zeroed slots match the capacity given to the helper.
        double out[5] = {};
        QCOMPARE(parse_plain_decimals(line, QLatin1Char(','), out, 5), count);
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(out[i], values.at(i));
        // Every plain field reads as the general conversion reads it.
        for (int i = 0; count > 0 && i < values.size(); ++i) {
            double general = 0;
            QVERIFY(parse_double(line.split(QLatin1Char(',')).at(i), general));
            QCOMPARE(out[i], general);
        }
    }

    void yes_no_round_trip()
    {
        for (const bool value : {false, true}) {
            // Starting from the opposite value shows the parse really wrote out. Lowercase yes is
            // refused, and out keeps true.
            bool out = !value;
            QVERIFY(parse_yes_no(yes_no_text(value), out));
            QCOMPARE(out, value);
        }
        bool out = true;
        QVERIFY(!parse_yes_no(QStringLiteral("yes"), out));
        QVERIFY(out);
    }
};

// The tests run with no application object constructed.
QTEST_APPLESS_MAIN(TestNumberParsing)
#include "tst_numberparsing.moc"
