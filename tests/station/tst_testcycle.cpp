/*
 * Tests the TestCycle record on its own: its default state, the voltage reported by last_voltage,
 * the averaged internal-resistance text, and that deleting a record removes its check box from
 * whatever widget holds it.
 */
#include "station/testcycle.h"

#include <QWidget>
#include <QtTest>

class TestTestCycle : public QObject
{
    Q_OBJECT

private slots:
    void new_record()
    {
        const TestCycle cycle;
        QCOMPARE(cycle.checkbox.checkState(), Qt::Checked);
        QVERIFY(!cycle.checkbox.parent());
        QVERIFY(!cycle.start_time.isValid());
        QCOMPARE(cycle.amp_hours, 0.0);
        QCOMPARE(cycle.watt_hours, 0.0);
        QVERIFY(cycle.voltage_series.points.isEmpty());
        QVERIFY(cycle.current_series.points.isEmpty());
        QVERIFY(cycle.ir_series.points.isEmpty());
        QVERIFY(!cycle.voltage_series.x_axis);
    }

    // last_voltage returns the second-to-last point. With fewer than two points it returns 0, so
    // {12.4, 12.1} gives 12.4.
    void last_voltage_data()
    {
        QTest::addColumn<QList<double>>("volts");
        QTest::addColumn<float>("last");
        QTest::newRow("none") << QList<double>{} << 0.0f;
        QTest::newRow("one") << QList<double>{12.4} << 0.0f;
        QTest::newRow("two") << QList<double>{12.4, 12.1} << 12.4f;
        QTest::newRow("three") << QList<double>{12.4, 12.1, 11.9} << 12.1f;
    }

    void last_voltage()
    {
        QFETCH(QList<double>, volts);
        QFETCH(float, last);
        TestCycle cycle;
        for (int i = 0; i < volts.size(); ++i)
            cycle.voltage_series.add_point(i, volts.at(i));
        QCOMPARE(cycle.last_voltage(), last);
    }

    // The text is the mean rounded to a whole milliohm. For example, 40 and 41.4 average 40.7,
    // which gives 41, and 40 and 41 give 40.5, which rounds up to 41. With no points the text is
    // "? mΩ".
    void average_ir_text_data()
    {
        QTest::addColumn<QList<double>>("milliohms");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<double>{} << QStringLiteral("? m\u2126");
        QTest::newRow("40 and 44") << QList<double>{40, 44} << QStringLiteral("42 m\u2126");
        QTest::newRow("rounded") << QList<double>{40, 41.4} << QStringLiteral("41 m\u2126");
        QTest::newRow("halfway up") << QList<double>{40, 41} << QStringLiteral("41 m\u2126");
    }

    void average_ir_text()
    {
        QFETCH(QList<double>, milliohms);
        QFETCH(QString, text);
        TestCycle cycle;
        for (int i = 0; i < milliohms.size(); ++i)
            cycle.ir_series.add_point(i, milliohms.at(i));
        QCOMPARE(cycle.average_ir_text(), text);
    }

    // The check box is given the legend as parent. Deleting the cycle must leave the legend with
    // no children.
    void deleting_a_record_takes_its_check_box_out_of_the_legend()
    {
        QWidget legend;
        auto *cycle = new TestCycle;
        cycle->checkbox.setParent(&legend);
        QCOMPARE(legend.children().size(), 1);
        delete cycle;
        QVERIFY(legend.children().isEmpty());
    }
};

QTEST_MAIN(TestTestCycle)
#include "tst_testcycle.moc"
