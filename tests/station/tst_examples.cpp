#include "station/testcycle.h"
#include "station/teststation.h"

#include "support/modalanswerer.h"
#include "support/stationdriver.h"
#include "support/stationenvironment.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The sample logs in examples/ are what a newcomer loads into a Preview Only
// station: they must load as the application's own logs do and hold a whole
// two-cycle test. Their bytes are not compared with a fresh run, which would
// differ in the build stamp.
class TestExamples : public QObject
{
    Q_OBJECT

private:
    StationEnvironment environment;  // settings and tooltips that building a station reads
    QTemporaryDir dir;
    QString data_path;   // the sample data log in examples/
    QString event_path;  // its event log

private slots:
    void initTestCase()
    {
        QVERIFY(environment.ok());
        QVERIFY(dir.isValid());
        const QDir examples(QStringLiteral(BT_EXAMPLES_DIR));
        const QStringList logs = examples.entryList({QStringLiteral("*.csv")}, QDir::Files);
        QCOMPARE(logs.size(), 1);
        data_path = examples.filePath(logs.first());
        event_path = examples.filePath(QFileInfo(data_path).completeBaseName() + QStringLiteral(".txt"));
        QVERIFY2(QFile::exists(event_path), qPrintable(event_path));
    }

    void loads_into_a_preview_station_with_load_log()
    {
        // Load Log opens the files for writing: a copy keeps the sources as
        // they are.
        const QString data = dir.filePath(QFileInfo(data_path).fileName());
        const QString events = dir.filePath(QFileInfo(event_path).fileName());
        QVERIFY(QFile::copy(data_path, data));
        QVERIFY(QFile::copy(event_path, events));

        TestStation station(nullptr, nullptr);
        station.log_directory = dir.path();
        ModalAnswerer answerer;
        answer_file_dialogs(answerer, {data});
        QVERIFY(QMetaObject::invokeMethod(&station, "on_pbLoadLog_clicked"));
        QVERIFY2(answerer.seen() == 0, qPrintable(answerer.texts.join(QStringLiteral(" / "))));

        QCOMPARE(station.phase_name(station.phase()), QStringLiteral("Preview"));
        QVERIFY(station.data_log && station.data_log->isOpen());
        QVERIFY(station.event_log && station.event_log->isOpen());
        QCOMPARE(station.event_log->fileName(), events);
        // Named as the application names its logs.
        QCOMPARE(QFileInfo(data).completeBaseName(), station.profile_name + QLatin1Char('_') + station.serial_number);
        QVERIFY(station.measure_internal_resistance);

        QCOMPARE(station.cycles.size(), 2);
        for (const TestCycle *cycle : qAsConst(station.cycles)) {
            QVERIFY(cycle->start_time.isValid());
            QVERIFY(cycle->voltage_series.points.size() >= 10);
            QCOMPARE(cycle->current_series.points.size(), cycle->voltage_series.points.size());
            QVERIFY(!cycle->ir_series.points.isEmpty());
            QVERIFY(cycle->amp_hours > 0);
            QVERIFY(cycle->watt_hours > 0);
            // The last point is the one at the cut-off that ended the discharge.
            QVERIFY(cycle->voltage_series.points.last().y() <= station.low_voltage_cutoff);
        }
        QVERIFY(station.cycles.at(0)->start_time < station.cycles.at(1)->start_time);
        // Viewing a log leaves it as it was.
        QCOMPARE(test_file_content(data), test_file_content(data_path));
    }

    void data_log_holds_two_discharges_with_ir_points()
    {
        const QStringList lines = test_file_lines(data_path);
        QVERIFY(lines.size() > 3);
        QCOMPARE(lines.first(), QStringLiteral("Kelvane Log"));
        QStringList sections;           // "C" or "D", in file order
        QList<int> data_lines, ir_lines;  // per section
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("Charge Number:")) || line.startsWith(QLatin1String("Discharge Number:"))) {
                sections << line.left(1);
                data_lines << 0;
                ir_lines << 0;
            } else if (!sections.isEmpty() && !line.contains(QLatin1Char(':'))
                       && !line.startsWith(QLatin1String("Time (s),"))) {
                ++data_lines.last();
                if (line.count(QLatin1Char(',')) == 4)
                    ++ir_lines.last();
            }
        }
        // Two cycles, then the final charge.
        QCOMPARE(sections, (QStringList{"C", "D", "C", "D", "C"}));
        for (int i = 0; i < sections.size(); ++i) {
            QVERIFY(data_lines.at(i) >= 10);
            if (sections.at(i) == QLatin1String("D"))
                QVERIFY(ir_lines.at(i) >= 1);
            else
                QCOMPARE(ir_lines.at(i), 0);
        }
        // Short enough to read through.
        QVERIFY(lines.size() <= 400);
    }

    void event_log_tells_the_phases_of_the_test()
    {
        const QStringList lines = test_file_lines(event_path);
        QVERIFY(!lines.isEmpty());
        const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.+)$"));
        QStringList messages;
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = stamped.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            messages << match.captured(1);
        }
        QCOMPARE(messages.first(), QStringLiteral("Switching to phase Charging because User clicked 'Start'."));
        QVERIFY(messages.last().startsWith(QLatin1String("Switching to phase Done because ")));
        QCOMPARE(messages.filter(QStringLiteral("Switching to phase Discharging because max charge time")).size(), 2);
        QVERIFY(messages.filter(QStringLiteral("Completed IR Test, IR = ")).size() >= 2);
    }
};

QTEST_MAIN(TestExamples)
#include "tst_examples.moc"
