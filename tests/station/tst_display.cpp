/*
 * Qt Test suite that checks what a TestStation shows: its labels after refresh_display, the
 * warnings and the red button blink driven by slot_blink, the duration text, and the locking of
 * its set-up widgets. init makes a StationEnvironment and pins Clock to a fixed start. Each test
 * then calls make_station, which binds the station to a Kelvane on a SimulatedTester's port or,
 * without a tester, builds a preview station with no link. Tests write station fields directly,
 * call refresh_display or slot_blink, and read the widgets through the generated Ui_TestStation;
 * the blink cases also count the bytes the simulator received and search the event log file.
 * cleanup destroys the station before the simulator and the environment, then resets Clock.
 */
#include "device/kelvane.h"
#include "settings/clock.h"
#include "settings/durationtext.h"
#include "settings/settings.h"
#include "settings/tooltips.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_teststation.h"

#include "support/simulatedtester.h"
#include "support/stationenvironment.h"
#include "support/stationlogs.h"
#include "support/testerline.h"
#include "support/waitbound.h"

#include <QtTest>
#include <memory>

namespace {

// The bytes the blink cases count in the simulator's received buffer to tell that a reset went
// out. The explicit length of 10 keeps the embedded zero bytes, where the constructor taking a
// bare C string would stop at the first one.
const QByteArray reset_sequence("\x55\x55\x55\x55\x55\x55\x00\x00\x00\x04", 10);
// The message the event log must carry once per reset, each time after a timestamp taken from
// Clock::now.
const QString reset_event = QStringLiteral("Attempting to reset the Kelvane as it may be stuck in bootloader mode.");
// Compared with a button's palette colour to tell the red half of the blink from the background
// half.
const QColor pure_red(255, 0, 0);

// Builds the tooltip a label is expected to carry for a help id: the text from tooltip_texts
// wrapped in qt tags, the rich-text form the comparisons need. An id missing from tooltip_texts
// yields just the two tags.
QString tooltip_of(qint32 id)
{
    return QStringLiteral("<qt>") + tooltip_texts.value(id) + QStringLiteral("</qt>");
}

// The colour of the Button role in the widget's current colour group, which slot_blink is expected
// to turn red or back to the station's own background.
QColor button_color(const QWidget *button)
{
    return button->palette().color(QPalette::Button);
}

} // namespace

// The label refresh, the one-second blink with its communication watch, the
// duration text and the set-up widget lock.
class TestDisplay : public QObject
{
    Q_OBJECT

private:
    // Made anew in init and released last in cleanup; it gives the paths of the log files the
    // tests open.
    std::unique_ptr<StationEnvironment> environment;
    // Stays null for a preview station, whose tests never touch it.
    std::unique_ptr<SimulatedTester> sim;
    Kelvane *link = nullptr;  // owned by the station
    // Reset first in cleanup, so the station and the link it owns go before the simulator whose
    // port the link uses.
    std::unique_ptr<TestStation> station;

    // The wall time init pins Clock to; cases place time_origin a fixed number of seconds before
    // it.
    QDateTime start() const { return QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)); }

    // Returns false only when the simulator's pseudo-terminal did not open, so every caller wraps
    // it in QVERIFY and the test stops instead of running on a station without a port. Without a
    // tester the station is built with a null link, which makes it a preview.
    bool make_station(bool with_tester)
    {
        // Cleared first so that a preview station is not handed the pointer of a link that an
        // earlier station owned.
        link = nullptr;
        if (with_tester) {
            sim = std::make_unique<SimulatedTester>();
            if (!sim->is_open())
                return false;
            link = new Kelvane(sim->slave_name());
        }
        station = std::make_unique<TestStation>(nullptr, link);
        return true;
    }

    // Rereads the whole event log file on every call, so each check sees everything written up to
    // that moment.
    QString event_log_text() const { return QString::fromUtf8(file_contents(environment->path("e.txt"))); }

    // The background colour the station itself paints in its current colour group; the blink cases
    // expect both buttons to carry it outside their red half.
    QColor own_background() const
    {
        return station->palette().brush(station->palette().currentColorGroup(), station->backgroundRole()).color();
    }

private slots:
    // Each test gets a fresh environment and the same starting wall time, so timestamps in the
    // event log and elapsed times come out the same on every run.
    void init()
    {
        environment = std::make_unique<StationEnvironment>();
        QVERIFY(environment->ok());
        Clock::set(start());
    }

    // Teardown runs in reverse order of construction: first the station, because it owns the link
    // to the simulator, then the simulator, then the environment. Clock goes back to the real
    // clocks last.
    void cleanup()
    {
        station.reset();
        sim.reset();
        environment.reset();
        Clock::reset();
    }

    // The warnings column holds one character per label in a fixed order: a letter when the label
    // is shown, a dash when it is hidden. "S-N-" reads as blank serial and blank name shown, with
    // both bad-character labels hidden. Start is enabled only when a tester is present and both
    // texts are usable, so the preview row with good texts still leaves it disabled.
    void name_warnings_and_start_data()
    {
        QTest::addColumn<bool>("with_tester");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("warnings");  // blank serial, bad serial, blank name, bad name
        QTest::addColumn<bool>("start");
        QTest::newRow("both blank") << true << "" << "" << "S-N-" << false;
        QTest::newRow("both good") << true << "Pack A" << "SN7" << "----" << true;
        QTest::newRow("name with a colon") << true << "Pack:A" << "SN7" << "---B" << false;
        QTest::newRow("serial with a slash") << true << "Pack A" << "SN/7" << "-B--" << false;
        QTest::newRow("blank serial") << true << "Pack A" << "" << "S---" << false;
        QTest::newRow("blank name") << true << "" << "SN7" << "--N-" << false;
        // No forbidden character, but not usable as a part of a file name.
        QTest::newRow("name ending in a full stop") << true << "Pack." << "SN7" << "----" << false;
        QTest::newRow("preview, both good") << false << "Pack A" << "SN7" << "----" << false;
    }

    // The station's fields are set directly, and refresh_display alone must bring the four warning
    // labels and the start button in line with them.
    void name_warnings_and_start()
    {
        QFETCH(bool, with_tester);
        QFETCH(QString, name);
        QFETCH(QString, serial);
        QFETCH(QString, warnings);
        QFETCH(bool, start);
        QVERIFY(make_station(with_tester));
        station->profile_name = name;
        station->serial_number = serial;
        station->refresh_display();
        const Ui_TestStation *ui = station->ui;
        // Builds the same four-character code as the data column from the labels' hidden state, so
        // one comparison checks all four labels and the failure output shows which one differs.
        const QString shown = QString(ui->laBlankSerialNumber->isHidden() ? '-' : 'S')
                              + (ui->laBadSerialNumber->isHidden() ? '-' : 'B')
                              + (ui->laBlankName->isHidden() ? '-' : 'N')
                              + (ui->laBadName->isHidden() ? '-' : 'B');
        QCOMPARE(shown, warnings);
        QCOMPARE(ui->pbStartSkip->isEnabled(), start);
        // The serial number label shows the text as typed, even when it is blank or holds a
        // forbidden character.
        QCOMPARE(station->serial_number_label.text(), serial);
    }

    // refresh_display sets the start button's enabled state only in ConfigureTest. In
    // FullChargeTest a disabled button stays disabled although both texts are good.
    void start_keeps_its_state_outside_phase_0()
    {
        QVERIFY(make_station(true));
        station->profile_name = QStringLiteral("Pack A");
        station->serial_number = QStringLiteral("SN7");
        station->current_phase = TestStation::FullChargeTest;
        station->ui->pbStartSkip->setEnabled(false);
        station->refresh_display();
        QVERIFY(!station->ui->pbStartSkip->isEnabled());
        // Back in ConfigureTest the same refresh enables the button, showing that the texts were
        // acceptable all along.
        station->current_phase = TestStation::ConfigureTest;
        station->refresh_display();
        QVERIFY(station->ui->pbStartSkip->isEnabled());
    }

    void labels_of_a_fresh_station_data()
    {
        QTest::addColumn<bool>("with_tester");
        QTest::newRow("tester") << true;
        QTest::newRow("preview") << false;
    }

    void labels_of_a_fresh_station()
    {
        QFETCH(bool, with_tester);
        QVERIFY(make_station(with_tester));
        const Ui_TestStation *ui = station->ui;
        // The station id label starts with a thin space (U+2009) before the station's name.
        QCOMPARE(ui->laStationID->text(), QChar(0x2009) + station->name());
        QCOMPARE(ui->laCycleNumber->text(), QStringLiteral("Cycle 0/1"));
        QCOMPARE(ui->laIntResistance->text(), QStringLiteral("? m\u2126"));
        QCOMPARE(ui->laCummAmpHours->text(), QStringLiteral("? Ah"));
        QCOMPARE(ui->laCummAmpHours2->text(), QStringLiteral("? Ah"));
        QCOMPARE(ui->laCummWattHours->text(), QStringLiteral("? Wh"));
        // Phase 0 is named "Load Log File" on a preview station, which has no tester to configure.
        QCOMPARE(ui->laPhase->text(), with_tester ? QStringLiteral("Configure Test") : QStringLiteral("Load Log File"));
        // With a tester the label shows a reading at one decimal; a preview has no reading and
        // shows a question mark.
        QCOMPARE(ui->laVoltage->text(), with_tester ? QStringLiteral("0.0 V") : QStringLiteral("? V"));
        // Configure Test keeps the form's placeholder.
        QCOMPARE(ui->laCurrent->text(), with_tester ? QStringLiteral("00.0 A") : QStringLiteral("? A"));
        // A fresh station has no open log, so elapsed time shows "0s", not the "00s" that
        // format_duration gives for zero.
        QCOMPARE(ui->laElapsedTime->text(), QStringLiteral("0s"));
    }

    void amp_hours_follow_the_cycle_that_has_any()
    {
        QVERIFY(make_station(true));
        const Ui_TestStation *ui = station->ui;
        // The denominator of the cycle label follows number_of_cycles, the numerator the cycles
        // started so far.
        station->number_of_cycles = 3;
        station->start_new_cycle();
        station->refresh_display();
        QCOMPARE(ui->laCummAmpHours->text(), QStringLiteral("0.00 Ah"));
        QCOMPARE(ui->laCummWattHours->text(), QStringLiteral("0.00 Wh"));
        QCOMPARE(ui->laCycleNumber->text(), QStringLiteral("Cycle 1/3"));

        // 2.346 Ah is shown at two decimals as 2.35; watt-hours also show two decimals, so 55.5
        // reads 55.50.
        station->current_cycle->amp_hours = 2.346;
        station->current_cycle->watt_hours = 55.5;
        station->refresh_display();
        QCOMPARE(ui->laCummAmpHours->text(), QStringLiteral("2.35 Ah"));
        QCOMPARE(ui->laCummAmpHours2->text(), QStringLiteral("2.35 Ah"));
        QCOMPARE(ui->laCummWattHours->text(), QStringLiteral("55.50 Wh"));

        // The new cycle shows the first one's totals until it has discharged.
        station->start_new_cycle();
        station->refresh_display();
        QCOMPARE(ui->laCummAmpHours->text(), QStringLiteral("2.35 Ah"));
        QCOMPARE(ui->laCummWattHours->text(), QStringLiteral("55.50 Wh"));
        QCOMPARE(ui->laCycleNumber->text(), QStringLiteral("Cycle 2/3"));
        // A value as small as 0.001 Ah, which still shows as 0.00, is enough for the labels to
        // move from the first cycle's totals to the second cycle's.
        station->current_cycle->amp_hours = 0.001;
        station->current_cycle->watt_hours = 0.02;
        station->refresh_display();
        QCOMPARE(ui->laCummAmpHours->text(), QStringLiteral("0.00 Ah"));
        QCOMPARE(ui->laCummAmpHours2->text(), QStringLiteral("0.00 Ah"));
        QCOMPARE(ui->laCummWattHours->text(), QStringLiteral("0.02 Wh"));
    }

    void average_internal_resistance_counts_hidden_cycles()
    {
        QVERIFY(make_station(true));
        // Two cycles with no IR points yet: the average has nothing to divide and reads as a
        // question mark.
        station->start_new_cycle();
        station->start_new_cycle();
        QCOMPARE(station->average_ir_text(), QStringLiteral("? m\u2126"));
        station->cycles.at(0)->ir_series.add_point(0.5, 40);
        station->cycles.at(0)->ir_series.add_point(1.0, 44);
        // An unchecked cycle still counts in the average, as the expected text below shows.
        station->cycles.at(0)->checkbox.setCheckState(Qt::Unchecked);
        station->cycles.at(1)->ir_series.add_point(0.5, 52.5);
        // (40 + 44 + 52.5) / 3 = 45.5, rounded away from zero.
        QCOMPARE(station->average_ir_text(), QStringLiteral("46 m\u2126"));
        station->refresh_display();
        // The label shows the same text that average_ir_text returns.
        QCOMPARE(station->ui->laIntResistance->text(), QStringLiteral("46 m\u2126"));
    }

    // Charging phases show the section's elapsed time with the charge-time tooltip, and discharge
    // phases show the current at two decimals with the current tooltip. Every other phase leaves
    // the label and its tooltip as the test set them. The origin is 3665 s back, that is 1 h 1 min
    // 5 s, which reads "01h 01m 05s". The two wall-step rows must read the same, so the elapsed
    // time is taken from the monotonic origin.
    void current_label_by_phase_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("tooltip");  // 0: kept
        QTest::addColumn<int>("wall_step_s");  // the wall clock alone moves by this before the refresh
        for (int phase : {TestStation::Charging, TestStation::ChargingLeveledOff, TestStation::FinalCharging})
            QTest::addRow("phase %d", phase) << phase << "01h 01m 05s" << qint32(HelpChargeTime) << 0;
        QTest::newRow("charging, wall clock an hour on")
            << int(TestStation::Charging) << "01h 01m 05s" << qint32(HelpChargeTime) << 3600;
        QTest::newRow("final charging, wall clock an hour back")
            << int(TestStation::FinalCharging) << "01h 01m 05s" << qint32(HelpChargeTime) << -3600;
        for (int phase : {TestStation::Discharging, TestStation::IrTest, TestStation::RecoveringFromIrTest})
            QTest::addRow("phase %d", phase) << phase << "1.24 A" << qint32(HelpCurrent) << 0;
        for (int phase : {TestStation::ConfigureTest, TestStation::FullChargeTest, TestStation::ReadyForDischarge,
                          TestStation::FinalChargeTest, TestStation::Done})
            QTest::addRow("phase %d", phase) << phase << "kept" << 0 << 0;
    }

    void current_label_by_phase()
    {
        QFETCH(int, phase);
        QFETCH(QString, text);
        QFETCH(qint32, tooltip);
        QFETCH(int, wall_step_s);
        QVERIFY(make_station(true));
        // Markers that survive only in a phase that leaves the label alone.
        station->ui->laCurrent->setText(QStringLiteral("kept"));
        station->ui->laCurrent->setToolTip(QStringLiteral("kept tip"));
        // Both origins lie 3665 s back: the wall one relative to the pinned start, the monotonic
        // one relative to the current monotonic reading.
        station->time_origin = start().addSecs(-3665);
        station->time_origin_ms = Clock::monotonic_ms() - 3665 * 1000;
        // Only the wall clock moves, so a duration that changed here would show it came from the
        // wall origin.
        Clock::step_wall_ms(wall_step_s * qint64(1000));
        // The test expects 1.235 A to read "1.24 A" and 24.96 V to read "25.0 V" in every phase.
        link->current = 1.235;
        link->voltage = 24.96;
        station->current_phase = phase;
        station->refresh_display();
        QCOMPARE(station->ui->laCurrent->text(), text);
        QCOMPARE(station->ui->laCurrent->toolTip(), tooltip ? tooltip_of(tooltip) : QStringLiteral("kept tip"));
        QCOMPARE(station->ui->laVoltage->text(), QStringLiteral("25.0 V"));
        QCOMPARE(station->ui->laPhase->text(), station->phase_name(phase));
    }

    void elapsed_time_needs_an_open_log_data()
    {
        QTest::addColumn<int>("wall_step_s");  // the wall clock alone moves by this before the refresh
        QTest::newRow("wall clock steady") << 0;
        QTest::newRow("wall clock an hour on") << 3600;
        QTest::newRow("wall clock an hour back") << -3600;
    }

    // The elapsed time stays "0s" until a log is open, however far back the origin is. Once a log
    // is open, 61 s show as "01m 01s", measured from the monotonic origin whatever the wall clock
    // did.
    void elapsed_time_needs_an_open_log()
    {
        QFETCH(int, wall_step_s);
        QVERIFY(make_station(true));
        station->time_origin = start().addSecs(-61);
        station->time_origin_ms = Clock::monotonic_ms() - 61 * 1000;
        Clock::step_wall_ms(wall_step_s * qint64(1000));
        station->refresh_display();
        QCOMPARE(station->ui->laElapsedTime->text(), QStringLiteral("0s"));
        QVERIFY(open_fresh_logs(*station, environment->path("d.csv"), environment->path("e.txt")));
        station->refresh_display();
        QCOMPARE(station->ui->laElapsedTime->text(), QStringLiteral("01m 01s"));
        // 999 ms more makes 61.999 s, still shown as "01m 01s": the elapsed time is cut down to
        // whole seconds, not rounded.
        Clock::advance_ms(999);
        station->refresh_display();
        QCOMPARE(station->ui->laElapsedTime->text(), QStringLiteral("01m 01s"));
    }

    // Below a minute only two-digit seconds are shown. Minutes, hours and days are added in front
    // as the value reaches them, each below the day padded to two digits. Days are neither padded
    // nor capped, so 123 days and 7 s read "123d 00h 00m 07s". 90061 s is 1 day, 1 h, 1 min and 1
    // s.
    void duration_text_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00s";
        QTest::newRow("5") << qint64(5) << "05s";
        QTest::newRow("59") << qint64(59) << "59s";
        QTest::newRow("61") << qint64(61) << "01m 01s";
        QTest::newRow("3599") << qint64(3599) << "59m 59s";
        QTest::newRow("3600") << qint64(3600) << "01h 00m 00s";
        QTest::newRow("86399") << qint64(86399) << "23h 59m 59s";
        QTest::newRow("86400") << qint64(86400) << "1d 00h 00m 00s";
        QTest::newRow("90061") << qint64(90061) << "1d 01h 01m 01s";
        QTest::newRow("123 days") << qint64(123) * 86400 + 7 << "123d 00h 00m 07s";
    }

    void duration_text()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(format_duration(seconds), text);
    }

    // A silent tester is shown as lost from 3 s on. A reset goes out on the blink at 5, 10 and 15
    // s of silence, but not at 6 or 16 s. 2.9 s, given as 2900 ms, is not yet lost. The wall-step
    // rows show that silence is measured on the monotonic clock.
    void silence_loss_and_resets_data()
    {
        QTest::addColumn<int>("silence");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("wall_step_s");  // the wall clock alone moves by this meanwhile
        QTest::newRow("0 s") << 0 << false << false << 0;
        QTest::newRow("2 s") << 2 << false << false << 0;
        QTest::newRow("2.9 s") << 2900 << false << false << 0;
        QTest::newRow("3 s") << 3 << true << false << 0;
        QTest::newRow("4 s") << 4 << true << false << 0;
        QTest::newRow("5 s") << 5 << true << true << 0;
        QTest::newRow("6 s") << 6 << true << false << 0;
        QTest::newRow("10 s") << 10 << true << true << 0;
        QTest::newRow("15 s") << 15 << true << true << 0;
        QTest::newRow("16 s") << 16 << true << false << 0;
        QTest::newRow("1 s, wall clock an hour on") << 1 << false << false << 3600;
        QTest::newRow("5 s, wall clock an hour back") << 5 << true << true << -3600;
    }

    // A value above 1000 is milliseconds.
    void silence_loss_and_resets()
    {
        QFETCH(int, silence);
        QFETCH(bool, lost);
        QFETCH(bool, reset);
        QFETCH(int, wall_step_s);
        QVERIFY(make_station(true));
        QVERIFY(open_fresh_logs(*station, environment->path("d.csv"), environment->path("e.txt")));
        // A line of 1000 ms leaves the tester just heard, so the silence below is measured from
        // this moment.
        QVERIFY(send_tester_line(*sim, *link, 1000));
        // Counted beforehand, so only a reset sent by this blink raises the count.
        const int resets_before = sim->received.count(reset_sequence);

        // 2900 becomes 2.9 s, while 5 becomes 5000 ms.
        Clock::advance_ms(silence > 1000 ? silence : silence * 1000);
        // The wall clock alone moves, after the silence, to show that it plays no part.
        Clock::step_wall_ms(wall_step_s * qint64(1000));
        station->slot_blink(true);
        QCOMPARE(!station->ui->laLostCommunication->isHidden(), lost);
        if (reset) {
            // The reset bytes reach the simulator through the pseudo-terminal asynchronously, so
            // the count is polled for up to wait_bound_ms.
            QTRY_COMPARE_WITH_TIMEOUT(sim->received.count(reset_sequence), resets_before + 1, wait_bound_ms);
            QCOMPARE(event_log_text().count(reset_event), 1);
            // The entry is stamped with the wall time of the blink.
            QVERIFY(event_log_text().contains(Clock::now().toString("yyyy-MM-dd hh:mm:ss ") + reset_event));
        } else {
            // Anything sent would be here by the time a line makes the round trip.
            QVERIFY(send_tester_line(*sim, *link, 1));
            QCOMPARE(sim->received.count(reset_sequence), resets_before);
            QVERIFY(!event_log_text().contains(reset_event));
        }
    }

    // A tester that sent a line and then fell silent must be treated the same as one that never
    // sent a line.
    void a_silent_tester_is_reset_every_five_seconds_data()
    {
        QTest::addColumn<bool>("spoke");
        QTest::newRow("silent after a line") << true;
        // In bootloader from the start, a wrong device: silent since the port opened.
        QTest::newRow("never a line") << false;
    }

    void a_silent_tester_is_reset_every_five_seconds()
    {
        QFETCH(bool, spoke);
        QVERIFY(make_station(true));
        QVERIFY(open_fresh_logs(*station, environment->path("d.csv"), environment->path("e.txt")));
        if (spoke)
            QVERIFY(send_tester_line(*sim, *link, 1000));
        // From here on the simulator sends nothing, so only the clock measures the silence.
        sim->go_silent();
        // In both rows the resets are expected 5, 10 and 15 s after this moment.
        const QDateTime silent_since = Clock::now();
        // A test was started and waits in charging.
        station->switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
        // Sixteen one-second ticks with alternating blink halves; the lost-communication label
        // must appear from the third second on and stay.
        for (int second = 1; second <= 16; ++second) {
            Clock::advance_ms(1000);
            station->slot_blink(second % 2 == 0);
            QCOMPARE(!station->ui->laLostCommunication->isHidden(), second > 2);
        }
        // Silence of 5, 10 and 15 s gives three resets, each with its own event log entry.
        QTRY_COMPARE_WITH_TIMEOUT(sim->received.count(reset_sequence), 3, wait_bound_ms);
        QCOMPARE(event_log_text().count(reset_event), 3);
        for (int second : {5, 10, 15}) {
            const QString stamp = silent_since.addSecs(second).toString("yyyy-MM-dd hh:mm:ss ");
            QVERIFY2(event_log_text().contains(stamp + reset_event), qPrintable(stamp));
        }

        // The tester answers: the next tick clears the warning.
        QVERIFY(send_tester_line(*sim, *link, 1));
        // The first tick after a line hides the warning again.
        station->slot_blink(true);
        QVERIFY(station->ui->laLostCommunication->isHidden());
    }

    // Without open logs, a reset still goes to the tester after 5 s of silence, on a false tick
    // too, and the station's event_log stays null.
    void a_reset_without_an_event_log_writes_nothing()
    {
        QVERIFY(make_station(true));
        QVERIFY(send_tester_line(*sim, *link, 1000));
        Clock::advance_ms(5000);
        station->slot_blink(false);
        QTRY_COMPARE_WITH_TIMEOUT(sim->received.count(reset_sequence), 1, wait_bound_ms);
        QCOMPARE(station->event_log, nullptr);
    }

    // Start turns red on the false tick only when it is enabled and the phase is ConfigureTest or
    // ReadyForDischarge. Load turns red only on a preview with no log in ConfigureTest. Every
    // other row has no red button.
    void red_blink_data()
    {
        QTest::addColumn<bool>("with_tester");
        QTest::addColumn<bool>("log");
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("start_enabled");
        QTest::addColumn<QString>("red");  // which button turns red on a false tick
        QTest::newRow("configure test, start enabled") << true << false << int(TestStation::ConfigureTest) << true
                                                       << "start";
        QTest::newRow("configure test, start disabled") << true << false << int(TestStation::ConfigureTest) << false
                                                        << "";
        QTest::newRow("ready for discharge") << true << true << int(TestStation::ReadyForDischarge) << true << "start";
        QTest::newRow("discharging") << true << true << int(TestStation::Discharging) << true << "";
        QTest::newRow("done") << true << true << int(TestStation::Done) << true << "";
        QTest::newRow("empty preview") << false << false << int(TestStation::ConfigureTest) << false << "load";
        QTest::newRow("preview with a log, start disabled") << false << true << int(TestStation::ConfigureTest) << false
                                                            << "";
        QTest::newRow("preview with a log, start enabled") << false << true << int(TestStation::ConfigureTest) << true
                                                           << "start";
        QTest::newRow("empty preview, full charge test") << false << false << int(TestStation::FullChargeTest) << false
                                                         << "";
    }

    void red_blink()
    {
        QFETCH(bool, with_tester);
        QFETCH(bool, log);
        QFETCH(int, phase);
        QFETCH(bool, start_enabled);
        QFETCH(QString, red);
        QVERIFY(make_station(with_tester));
        if (log)
            QVERIFY(open_fresh_logs(*station, environment->path("d.csv"), environment->path("e.txt")));
        station->current_phase = phase;
        QPushButton *start_button = station->ui->pbStartSkip;
        QPushButton *load_button = station->ui->pbLoadLog;
        // Set by hand, with no refresh_display, so the blink works from the state as it stands.
        start_button->setEnabled(start_enabled);

        // A true tick puts both buttons back to the station's background.
        station->slot_blink(true);
        QCOMPARE(button_color(start_button), own_background());
        QCOMPARE(button_color(load_button), own_background());
        // The button fills its background, so the palette colour the blink sets is what gets
        // painted.
        QVERIFY(start_button->autoFillBackground());

        // On the false tick at most one button is pure red: the one the row names.
        station->slot_blink(false);
        QCOMPARE(button_color(start_button) == pure_red, red == "start");
        QCOMPARE(button_color(load_button) == pure_red, red == "load");

        // The next true tick undoes the red.
        station->slot_blink(true);
        QCOMPARE(button_color(start_button), own_background());
        QCOMPARE(button_color(load_button), own_background());
    }

    // The not-discharging warning is shown only in Discharging with the current below 0.1 A,
    // strictly: 0.099 A warns, 0.1 A does not. The stuck warning appears from a stuck_count of 5,
    // whatever the phase or current.
    void tester_warnings_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<double>("amps");
        QTest::addColumn<int>("stuck_count");
        QTest::addColumn<bool>("not_discharging");
        QTest::addColumn<bool>("stuck");
        QTest::newRow("discharging") << int(TestStation::Discharging) << 1.0 << 0 << false << false;
        QTest::newRow("discharging below 0.1 A") << int(TestStation::Discharging) << 0.099 << 0 << true << false;
        QTest::newRow("discharging at 0.1 A") << int(TestStation::Discharging) << 0.1 << 0 << false << false;
        QTest::newRow("charging, no current") << int(TestStation::Charging) << 0.0 << 0 << false << false;
        QTest::newRow("IR test, no current") << int(TestStation::IrTest) << 0.0 << 0 << false << false;
        QTest::newRow("4 stuck reads") << int(TestStation::Charging) << 0.0 << 4 << false << false;
        QTest::newRow("5 stuck reads") << int(TestStation::Charging) << 0.0 << 5 << false << true;
    }

    void tester_warnings()
    {
        QFETCH(int, phase);
        QFETCH(double, amps);
        QFETCH(int, stuck_count);
        QFETCH(bool, not_discharging);
        QFETCH(bool, stuck);
        QVERIFY(make_station(true));
        // A fresh line keeps the lost-communication check from taking part.
        QVERIFY(send_tester_line(*sim, *link, 1000));
        station->current_phase = phase;
        link->current = amps;
        // Set on the link directly rather than built up through repeated tester lines.
        link->stuck_count = stuck_count;
        station->slot_blink(false);
        QCOMPARE(!station->ui->laNotDischarging->isHidden(), not_discharging);
        QCOMPARE(!station->ui->laKelvaneIsStuck->isHidden(), stuck);
        // No row shows the not-charging warning, not even charging with no current.
        QVERIFY(station->ui->laNotCharging->isHidden());
    }

    // The status line stays hidden until debug info is on. It then shows the link's status text,
    // which begins with the time since the last line: after 2 s, "02s ago: ".
    void status_line_follows_the_debug_setting()
    {
        QVERIFY(make_station(true));
        QVERIFY(send_tester_line(*sim, *link, 1000));
        station->slot_blink(true);
        QVERIFY(station->ui->laKelvaneStatus->isHidden());
        Settings::set_show_debug_info(true);
        Clock::advance_ms(2000);
        station->slot_blink(false);
        QVERIFY(!station->ui->laKelvaneStatus->isHidden());
        QCOMPARE(station->ui->laKelvaneStatus->text(), link->status_text());
        QVERIFY(station->ui->laKelvaneStatus->text().startsWith(QStringLiteral("02s ago: ")));
        // Not on screen: not held to a width it was never given.
        QCOMPARE(station->ui->laKelvaneStatus->maximumWidth(), QWIDGETSIZE_MAX);

        // Once the window is laid out and exposed, the next blink caps the label's maximum width
        // at the width the layout gave it.
        station->show();
        QVERIFY(QTest::qWaitForWindowExposed(station.get(), wait_bound_ms));
        const int laid_out = station->ui->laKelvaneStatus->width();
        // More than 100 px shows the label really took part in a layout.
        QVERIFY(laid_out > 100);
        station->slot_blink(true);
        QCOMPARE(station->ui->laKelvaneStatus->maximumWidth(), laid_out);
    }

    // A preview station has no link, so twelve seconds of ticks in both halves, with debug info
    // on, must leave all four tester labels hidden.
    void a_preview_shows_no_tester_warning()
    {
        Settings::set_show_debug_info(true);
        QVERIFY(make_station(false));
        for (int second = 0; second < 12; ++second) {
            Clock::advance_ms(1000);
            station->slot_blink(second % 2 == 0);
        }
        const Ui_TestStation *ui = station->ui;
        for (const QWidget *label :
             {ui->laKelvaneStatus, ui->laLostCommunication, ui->laKelvaneIsStuck, ui->laNotDischarging})
            QVERIFY2(label->isHidden(), qPrintable(label->objectName()));
    }

    void setup_widgets_lock_and_unlock_data()
    {
        QTest::addColumn<bool>("with_tester");
        QTest::newRow("tester") << true;
        QTest::newRow("preview") << false;
    }

    // disable_setup_widgets locks the profile, directory, name and serial widgets but leaves the
    // maximum charge time and the number of cycles editable; enable_setup_widgets unlocks all
    // four.
    void setup_widgets_lock_and_unlock()
    {
        QFETCH(bool, with_tester);
        QVERIFY(make_station(with_tester));
        const Ui_TestStation *ui = station->ui;
        const QList<QWidget *> setup = {ui->cbProfile, ui->pbDirectory, ui->leProfileName, ui->leSerialNumber};
        station->disable_setup_widgets();
        for (const QWidget *widget : setup)
            QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
        QVERIFY(ui->leMaxChargeTime->isEnabled());
        QVERIFY(ui->sbNumberOfCycles->isEnabled());
        // Also the serial number of a preview station, which construction disabled.
        station->enable_setup_widgets();
        for (const QWidget *widget : setup)
            QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
    }
};

QTEST_MAIN(TestDisplay)
#include "tst_display.moc"
