/*
 * Runs one whole battery test through the main window against a simulated tester, then checks the
 * event log and the data log it leaves behind. init builds a temporary environment, fixes the
 * clock, sets up the simulated pack and makes the port list report only a link to the simulator.
 * cleanup undoes these in reverse order, window first. The test adds a station, shortens the
 * sample profile through its fields, answers the serial-number warning, and steps the simulator
 * line by line, recording each phase change until Done. check_events matches each stamped event
 * against an expected sequence, and check_data inspects the sections that parse_data_log splits
 * out of the data log.
 */
#include "app/mainwindow.h"
#include "device/kelvane.h"
#include "device/portnames.h"
#include "settings/clock.h"
#include "settings/settings.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_teststation.h"

#include "support/modalanswerer.h"
#include "support/simulatedtester.h"
#include "support/stationdriver.h"
#include "support/stationenvironment.h"
#include "support/testfiles.h"
#include "support/waitbound.h"
#include "support/windowdriver.h"

#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace {

// Simulated time between tester lines. It is the step given to run_lines_until, the time behind
// each off-tester line in the amp-hour allowance, and, as 5 s plus 0.05 s, the largest gap allowed
// between charge rows.
constexpr qint64 step_ms = 5000;

// One section of the data log: its header lines, its column line and its
// data lines split into fields.
struct Section
{
    // The "Charge Number:" or "Discharge Number:" line that opened the section.
    QString number_line;
    // Lines after the number line and before the column line.
    QStringList header;
    QString columns;
    // One list per data line, each comma-separated field as a double. Rows may differ in length;
    // discharge rows have 4 or 5 fields.
    QList<QList<double>> rows;
};

// The first lines up to the first section, then every section. Empty on a
// line that fits no rule, with the reason in error.
QList<Section> parse_data_log(const QStringList &lines, QString &error)
{
    QList<Section> sections;
    // Starts at index 3 because the first three lines are the log heading, which check_data
    // compares on its own.
    for (int i = 3; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // A number line opens a new section, and every later line belongs to the last section
        // opened.
        if (line.startsWith(QLatin1String("Charge Number:")) || line.startsWith(QLatin1String("Discharge Number:"))) {
            sections.append(Section{line, {}, {}, {}});
        } else if (sections.isEmpty()) {
            // i + 1 gives the 1-based line number in the message.
            error = QStringLiteral("line %1 before any section: %2").arg(i + 1).arg(line);
            return {};
        } else if (line.startsWith(QLatin1String("Time (s),"))) {
            sections.last().columns = line;
        } else if (sections.last().columns.isEmpty()) {
            sections.last().header << line;
        } else {
            QList<double> row;
            for (const QString &field : line.split(QLatin1Char(','))) {
                bool ok = false;
                row << field.toDouble(&ok);
                if (!ok) {
                    error = QStringLiteral("line %1 is not numbers: %2").arg(i + 1).arg(line);
                    return {};
                }
            }
            sections.last().rows << row;
        }
    }
    return sections;
}

} // namespace

// A whole test run from the window, the way a technician runs one: a tester
// station added through the dialog, the sample profile chosen and shortened,
// Start pressed; then the simulated pack is charged, discharged with
// internal-resistance tests and charged again until the test is done.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationEnvironment> environment;
    std::unique_ptr<SimulatedTester> sim;
    std::unique_ptr<MainWindow> window;

private slots:
    // Runs before each test function. Every QVERIFY here stops the test early, and cleanup still
    // runs.
    void init()
    {
        environment = std::make_unique<StationEnvironment>();
        QVERIFY(environment->ok());
        QVERIFY(set_directories(*environment));
        // A fixed clock makes the event stamps predictable; check_events expects the first one at
        // 08:00:01 on this date.
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(8, 0, 0)));

        sim = std::make_unique<SimulatedTester>();
        QVERIFY(sim->is_open());
        sim->id_text = QStringLiteral("3");
        sim->capacity_ah = 2.0;
        sim->full_voltage = 25.0;
        sim->empty_voltage = 18.0;
        sim->internal_resistance_ohm = 0.1;
        sim->discharge_current_a = 2.0;
        sim->charge_current_a = 1.0;
        sim->discharged_ah = 0.3;
        // The port name lives inside the environment's directory. It is a symbolic link to the
        // simulator's slave device, so the station opens the simulator through an ordinary path.
        const QString port = environment->path(QStringLiteral("COM3"));
        QVERIFY(QFile::link(sim->slave_name(), port));
        // The port list now holds only this name, so the add-station dialog can find only this
        // tester.
        set_port_names_source([port] { return QStringList{port}; });
    }

    // The window goes first, while the port source and the simulator it talks to still exist. The
    // clock is reset last.
    void cleanup()
    {
        window.reset();
        set_port_names_source(nullptr);
        sim.reset();
        environment.reset();
        Clock::reset();
    }

    void full_test_from_the_window()
    {
        window = new_main_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), wait_bound_ms));
        TestStation *station = add_station(*window, sim.get());
        QVERIFY(station);
        QCOMPARE(station->name(), QStringLiteral("Station 3"));
        // The station's tester connection, which run_lines_until feeds with simulator lines.
        Kelvane &link = *station->tester;

        // The sample profile, made short: 0.2 h charges, a 20 V cut-off, a
        // test every 0.5 Ah and a final charge to 20.7 V.
        station->ui->cbProfile->setCurrentText(QStringLiteral("Sample Profile"));
        // type_into sets each field as a user would. The values are read back below: 0.2 h becomes
        // 720 s.
        type_into(station->ui->leMaxChargeTime, QStringLiteral("0.2"));
        type_into(station->ui->leLowVoltageCutoff, QStringLiteral("20"));
        type_into(station->ui->leFinalCharge, QStringLiteral("20.7"));
        type_into(station->ui->leInternalResistanceTestIntervalAh, QStringLiteral("0.5"));
        QCOMPARE(station->max_charge_time_s, 720);
        QCOMPARE(station->low_voltage_cutoff, 20.0);
        QCOMPARE(station->final_voltage, 20.7);
        QCOMPARE(station->ir_test_interval_ah, 0.5);
        QCOMPARE(station->number_of_cycles, 1);
        QVERIFY(station->measure_internal_resistance);

        // The serial number comes from the profile's template, unedited: Start
        // asks first.
        ModalAnswerer answerer;
        // Yes answers the unedited-serial-number warning, so Start goes ahead into Charging.
        answerer.fallback = QMessageBox::Yes;
        QVERIFY(station->ui->pbStartSkip->isEnabled());
        station->ui->pbStartSkip->click();
        QCOMPARE(answerer.texts, QStringList{"Warning: Serial number has not been edited. Continue anyway?"});
        QCOMPARE(station->phase(), int(TestStation::Charging));

        QList<int> phases{TestStation::Charging};
        // Records each phase only when it differs from the last one recorded, so phases lists
        // changes in order. Returning true at Done ends run_lines_until.
        auto note_phase = [&] {
            if (station->phase() != phases.last())
                phases << station->phase();
            return station->phase() == TestStation::Done;
        };
        QVERIFY(run_lines_until(*sim, link, note_phase, step_ms, 2000));
        // Over the whole run, the serial-number warning was the only box answered.
        QCOMPARE(answerer.seen(), 1);
        const int charging = TestStation::Charging;
        const int discharging = TestStation::Discharging;
        const int ir_test = TestStation::IrTest;
        const int recovering = TestStation::RecoveringFromIrTest;
        const int final_charging = TestStation::FinalCharging;
        const int final_test = TestStation::FinalChargeTest;
        // One charge and a discharge with two IR-test rounds, then two final charge and test
        // pairs: the first test falls short of 20.7 V and the second reaches it.
        QCOMPARE(phases, (QList<int>{charging, discharging, ir_test, recovering, discharging, ir_test, recovering,
                                     discharging, final_charging, final_test, final_charging, final_test,
                                     TestStation::Done}));
        QCOMPARE(sim->state_letter, 'O');

        // Amp-hours as the pack gave them; the two lines of each test with
        // the tester off count at the current before the test.
        QCOMPARE(station->cycles.size(), 1);
        const double engine_ah = station->cycles.first()->amp_hours;
        // 2 lines × 2 A × 5000 ms / 3.6e6 ms per hour ≈ 0.00556 Ah. After removing that amount,
        // the engine's count must be within 2 mAh of what the simulator actually took from the
        // pack.
        const double off_ah = 2 * sim->discharge_current_a * step_ms / 3.6e6;
        QVERIFY2(qAbs(engine_ah - off_ah - sim->true_discharged_ah) < 0.002,
                 qPrintable(QStringLiteral("%1 Ah counted, %2 Ah taken").arg(engine_ah).arg(sim->true_discharged_ah)));

        // The logs are named after the profile and the serial number SP000 in the environment
        // directory; one is the event log (.txt) and one the data log (.csv).
        const QString base = environment->path(QStringLiteral("Sample Profile_SP000"));
        const QStringList events = test_file_lines(base + QStringLiteral(".txt"));
        const QStringList data = test_file_lines(base + QStringLiteral(".csv"));

        // Closing must remove every station from test_stations. The short wait lets queued events
        // run before the simulator state is read again.
        window->close();
        window.reset();
        QVERIFY(test_stations.isEmpty());
        QTest::qWait(50);
        QCOMPARE(sim->state_letter, 'O');
        // Closing left both logs as they were.
        QCOMPARE(test_file_lines(base + QStringLiteral(".txt")), events);
        QCOMPARE(test_file_lines(base + QStringLiteral(".csv")), data);

        // Both checks work on the lines read before the close, which the two comparisons above
        // show are unchanged.
        check_events(events);
        check_data(data, engine_ah);
    }

private:
    void check_events(const QStringList &events)
    {
        // Each line must begin with a zero-padded date and time. Because that width is fixed, the
        // plain string comparison below orders stamps by time.
        const QRegularExpression stamped(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) (.*)$"));
        QStringList messages;
        QString previous;
        for (const QString &line : events) {
            const QRegularExpressionMatch match = stamped.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            QVERIFY2(match.captured(1) >= previous, qPrintable(line));
            previous = match.captured(1);
            messages << match.captured(2);
        }
        QCOMPARE(events.first().left(19), QStringLiteral("2026-03-01 08:00:01"));

        // %1 takes the expected threshold as written in the message; capture 1 is the amp-hours
        // that reached it.
        const QString ir_due = QStringLiteral("Switching to phase IR Test because amp_hours \\((\\d+\\.\\d{3})\\) >= "
                                              "next_ir_check_ah \\(%1\\)$");
        const QString ir_done = QStringLiteral("^Switching to phase Recovering from IR Test because Completed IR Test, "
                                               "IR = (\\d+\\.\\d{3})$");
        const QString recovered = QStringLiteral("^Switching to phase Discharging because Finished recovering from IR test$");
        // Thirteen messages in the same order as the phases list. Indexes 2 and 5 are the two
        // IR-test triggers, 3 and 6 the IR results, 10 and 12 the final-charge voltages.
        const QStringList patterns{
            QStringLiteral("^Switching to phase Charging because User clicked 'Start'\\.$"),
            QStringLiteral("^Switching to phase Discharging because max charge time reached, first cycle$"),
            QStringLiteral("^") + ir_due.arg(QStringLiteral("0\\.5")), ir_done, recovered,
            QStringLiteral("^") + ir_due.arg(QStringLiteral("  1")), ir_done, recovered,
            QStringLiteral("^Switching to phase Charging \\(final\\) because voltage \\((19\\.\\d+)\\) < "
                           "low_voltage_cutoff \\(20\\)$"),
            QStringLiteral("^Switching to phase Final Charge Test because next_charge_test_timeout reached$"),
            QStringLiteral("^Switching to phase Charging \\(final\\) because voltage \\((\\d+\\.\\d{3})\\) < "
                           "final_voltage \\(20\\.700\\)$"),
            QStringLiteral("^Switching to phase Final Charge Test because next_charge_test_timeout reached$"),
            QStringLiteral("^Switching to phase Done because voltage \\((\\d+\\.\\d{3})\\) >= final_voltage "
                           "\\(20\\.700\\)$"),
        };
        QCOMPARE(messages.size(), patterns.size());
        for (int i = 0; i < patterns.size(); ++i) {
            const QRegularExpressionMatch match = QRegularExpression(patterns.at(i)).match(messages.at(i));
            QVERIFY2(match.hasMatch(), qPrintable(QStringLiteral("line %1: %2").arg(i + 1).arg(messages.at(i))));
            // Comparing the pattern text finds the two IR-result entries.
            if (patterns.at(i) == ir_done) {
                // The pack's own 0.1 ohm, from readings of 10 mV.
                const double milliohm = match.captured(1).toDouble();
                // The value is in milliohms, so 0.1 ohm is 100 with a tolerance of 1.
                QVERIFY2(qAbs(milliohm - 100.0) < 1.0, qPrintable(messages.at(i)));
            } else if (patterns.at(i).startsWith(QLatin1String("^Switching to phase IR"))) {
                // Index 2 is below 5 and must have reached 0.5 Ah; index 5 must have reached 1.0
                // Ah.
                QVERIFY(match.captured(1).toDouble() >= (i < 5 ? 0.5 : 1.0));
            }
        }
        // The final-charge tests: the first fell short, the second reached it.
        QVERIFY(QRegularExpression(patterns.at(10)).match(messages.at(10)).captured(1).toDouble() < 20.7);
        // Index 12 is the Done message, whose voltage must be at least 20.7.
        QVERIFY(QRegularExpression(patterns.at(12)).match(messages.at(12)).captured(1).toDouble() >= 20.7);
    }

    void check_data(const QStringList &data, double engine_ah)
    {
        // Needs more than the three heading lines.
        QVERIFY(data.size() > 3);
        QCOMPARE(data.mid(0, 3), (QStringList{"Kelvane Log", "Battery Name:  Sample Profile", "Serial Number: SP000"}));
        QString error;
        const QList<Section> sections = parse_data_log(data, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // First charge, the discharge, and the final charge, in that order.
        QCOMPARE(sections.size(), 3);
        const QStringList numbers{sections.at(0).number_line, sections.at(1).number_line, sections.at(2).number_line};
        QCOMPARE(numbers, (QStringList{"Charge Number:               1", "Discharge Number:            1",
                                       "Charge Number:               2"}));
        QVERIFY(sections.at(0).header.contains("Low Voltage Cutoff (V):      20"));
        QVERIFY(sections.at(0).header.contains("IR Test Interval (Ah):       0.5"));
        QCOMPARE(sections.at(1).columns, QStringLiteral("Time (s),Amp-Hours (Ah),Voltage (V),Current (A),IR (mOhms)"));

        // Charges: one line per tester line, times from the section start,
        // terminal voltage above the open-circuit one.
        for (int s : {0, 2}) {
            const Section &charge = sections.at(s);
            QCOMPARE(charge.columns, QStringLiteral("Time (s),Voltage (V)"));
            // The first charge runs 720 s at 5 s a line, about 144 lines. The final charge ends
            // between 600 and 720 s, so at least 120 lines.
            QVERIFY(charge.rows.size() >= 100);
            double last_t = 0;
            for (const QList<double> &row : charge.rows) {
                QCOMPARE(row.size(), 2);
                QVERIFY(row.at(0) > last_t);
                // Each gap is at most one step plus 0.05 s. For the first charge, this lets the
                // last row fall up to 5 s past the 720 s limit.
                QVERIFY(row.at(0) - last_t <= step_ms / 1000.0 + 0.05);
                last_t = row.at(0);
                QVERIFY(row.at(1) > 20.0 && row.at(1) <= 25.1);
            }
            // The final charge ends with the second test at twice 300 s.
            if (s == 2)
                QVERIFY(last_t >= 600.0 && last_t < 720.0);
            else
                QVERIFY(last_t > 720.0 && last_t <= 725.0);
        }

        // The discharge: amp-hours never fall, the load current throughout,
        // an internal resistance in ohms on the two lines that end a test.
        const Section &discharge = sections.at(1);
        double last_ah = 0;
        int ir_lines = 0;
        for (const QList<double> &row : discharge.rows) {
            // Five fields only on lines that carry an IR value.
            QVERIFY(row.size() == 4 || row.size() == 5);
            QVERIFY(row.at(1) >= last_ah);
            last_ah = row.at(1);
            // Exactly the simulator's discharge_current_a of 2 A on every line.
            QCOMPARE(row.at(3), 2.0);
            if (row.size() == 5) {
                ++ir_lines;
                QVERIFY2(qAbs(row.at(4) - 0.1) <= 0.001, qPrintable(QString::number(row.at(4))));
            }
        }
        QCOMPARE(ir_lines, 2);
        // The section's last amp-hour value matches the cycle's total within 0.6 mAh.
        QVERIFY(qAbs(last_ah - engine_ah) < 0.0006);
        // Below the cut-off, written with two decimals.
        QVERIFY(discharge.rows.last().at(2) <= 20.0);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
