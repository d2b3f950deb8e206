/*
 * Drives a test station's Start/Skip, New Test, Load Log and cycle-count controls through their
 * private slots, against a Kelvane link that talks to a simulated tester. init builds a fresh
 * station for each test row, with fixed profile "Pack A", serial "SN7" and a fixed clock, and
 * cleanup tears it down. Modal questions are answered by a ModalAnswerer that records each title
 * and text. Results are read back from the station's fields, its widgets and the CSV data log and
 * text event log it writes into a temporary directory. The last test runs whole cycles on the
 * simulator and parses the file back with a second station.
 */
#include "device/kelvane.h"
#include "settings/clock.h"
#include "station/batteryprofiles.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_teststation.h"

#include "support/modalanswerer.h"
#include "support/stationenvironment.h"
#include "support/simulatedtester.h"
#include "support/stationdriver.h"
#include "support/stationlogs.h"
#include "support/testerline.h"
#include "support/testfiles.h"
#include "support/waitbound.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Start/Skip, New Test and the number of cycles on a station with a
// simulated tester, and a test written, unloaded, loaded and continued.
class TestControls : public QObject
{
    Q_OBJECT

private:
    StationEnvironment environment;  // settings and tooltips that building a station reads
    QTemporaryDir dir;
    // Simulated tester whose slave name the Kelvane link opens. cleanup resets it only after the
    // station, so the link the station owns goes first.
    std::unique_ptr<SimulatedTester> sim;
    Kelvane *link = nullptr;  // owned by the station
    // Rebuilt by init before each test function and each data row, so no state carries over
    // between rows.
    std::unique_ptr<TestStation> station;
    // Holds queued answers, a fallback, press_enter and a dialog_handler, and records the title
    // and text of each modal it meets. seen() gives how many it met.
    std::unique_ptr<ModalAnswerer> answerer;

    // Both log names join the profile name and serial number that init sets. The tests check that
    // these exact files appear once Start succeeds.
    QString csv() const { return dir.filePath(QStringLiteral("Pack A_SN7.csv")); }
    QString txt() const { return dir.filePath(QStringLiteral("Pack A_SN7.txt")); }

    // Invokes the slot by name through the meta-object, so a slot name that no longer resolves
    // fails the test here.
    void click_start_skip() { QVERIFY(QMetaObject::invokeMethod(station.get(), "on_pbStartSkip_clicked")); }
    void click_new_test() { QVERIFY(QMetaObject::invokeMethod(station.get(), "on_pbNewTest_clicked")); }

    // The messages of the event log, without their timestamps.
    QStringList events() const
    {
        QStringList out;
        // Rereads the whole event log on each call. Empty lines, including the one after the final
        // newline, are dropped, and the first 20 characters of each line are cut as the timestamp.
        for (const QString &line : QString::fromUtf8(file_contents(txt())).split(QLatin1Char('\n'))) {
            if (!line.isEmpty())
                out << line.mid(20);
        }
        return out;
    }

    // value() returns an empty QString when the log has no lines, where size() - 1 is -1. The file
    // is read twice.
    QString last_event() const { return events().value(events().size() - 1); }

    // A test under way: open logs and the given number of cycles begun.
    void running_test(int phase, int cycles_begun, int number_of_cycles)
    {
        // Fresh CSV and text logs must be open before start_new_cycle, because the tests compare
        // the event log and CSV afterwards.
        QVERIFY(open_fresh_logs(*station, csv(), txt()));
        for (int i = 0; i < cycles_begun; ++i)
            station->start_new_cycle();
        // Writes the cycle count and phase fields directly instead of going through Start or Skip.
        // A test can therefore begin in any phase, with any number of cycles already begun.
        station->number_of_cycles = number_of_cycles;
        station->current_phase = phase;
    }

    bool run_until_phase(int phase, int max_lines = 5000)
    {
        // Feeds tester lines until the predicate sees the phase, passing 30000 and max_lines to
        // the helper as its bounds. It returns whether the phase was reached.
        return run_lines_until(*sim, *link, [&] { return station->phase() == phase; }, 30000, max_lines);
    }

    void answer_files(const QStringList &files) { answer_file_dialogs(*answerer, files); }

private slots:
    void init()
    {
        // The environment must have loaded the settings and tooltips before a station can be
        // built.
        QVERIFY(environment.ok());
        QVERIFY(dir.isValid());
        // The temporary directory lives as long as the fixture, so logs from the previous row are
        // removed here. Otherwise existence checks would see stale files.
        QFile::remove(csv());
        QFile::remove(txt());
        // A fixed clock keeps log timestamps and start times the same on every run.
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
        sim = std::make_unique<SimulatedTester>();
        QVERIFY(sim->is_open());
        link = new Kelvane(sim->slave_name());
        // The station takes the link, which is why no member deletes link.
        station = std::make_unique<TestStation>(nullptr, link);
        station->log_directory = dir.path();
        station->profile_name = QStringLiteral("Pack A");
        station->serial_number = QStringLiteral("SN7");
        // Together with the 3600 s charge time, this means Start asks none of its three questions
        // unless a test changes these fields.
        station->serial_number_edited = true;
        station->max_charge_time_s = 3600;
        answerer = std::make_unique<ModalAnswerer>();
        // Passes a line from the simulated tester to the link before any control is clicked.
        QVERIFY(send_tester_line(*sim, *link, 1000));
    }

    void cleanup()
    {
        // Station first, then sim, matching the ownership order described above. Clock::reset
        // restores the real clock. clear_profiles removes profiles inserted by tests into the
        // shared static map.
        station.reset();
        sim.reset();
        answerer.reset();
        Clock::reset();
        StationEnvironment::clear_profiles();
    }

    // Each row sets the three fields Start checks and lists the answers to queue, the dialog
    // titles expected in order, and whether the test starts. For example, with 30 s, 59 s asks and
    // 60 s does not. With the cutoff, 0.99 V asks and 1.0 V does not, so both checks are strict
    // less-than.
    void start_asks_its_questions_in_order_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<double>("cutoff");
        QTest::addColumn<int>("charge_time");
        QTest::addColumn<QList<int>>("answers");  // QMessageBox buttons, in order
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("started");
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        const QString confirm = QStringLiteral("Confirm");
        const QString warning = QStringLiteral("Warning");
        QTest::newRow("nothing to ask") << true << 19.0 << 60 << QList<int>{} << QStringList{} << true;
        QTest::newRow("all three, yes") << false << 0.5 << 30 << QList<int>{yes, yes, yes}
                                        << QStringList{confirm, warning, warning} << true;
        // A No stops Start at that question. Later questions never appear, so only one title is
        // recorded.
        QTest::newRow("no to the serial number") << false << 0.5 << 30 << QList<int>{no}
                                                 << QStringList{confirm} << false;
        QTest::newRow("no to the cutoff") << false << 0.5 << 30 << QList<int>{yes, no}
                                          << QStringList{confirm, warning} << false;
        QTest::newRow("no to the charge time") << false << 0.5 << 30 << QList<int>{yes, yes, no}
                                               << QStringList{confirm, warning, warning} << false;
        // The serial number is marked edited and the cutoff is fine here, so the only question is
        // about 59 s being under a minute.
        QTest::newRow("59 s asks") << true << 19.0 << 59 << QList<int>{no} << QStringList{warning} << false;
        QTest::newRow("cutoff of 1 V asks nothing") << true << 1.0 << 3600 << QList<int>{} << QStringList{} << true;
        QTest::newRow("cutoff of 0.99 V asks") << true << 0.99 << 3600 << QList<int>{yes} << QStringList{warning}
                                               << true;
    }

    void start_asks_its_questions_in_order()
    {
        QFETCH(bool, edited);
        QFETCH(double, cutoff);
        QFETCH(int, charge_time);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, titles);
        QFETCH(bool, started);
        station->serial_number_edited = edited;
        station->low_voltage_cutoff = cutoff;
        station->max_charge_time_s = charge_time;
        // Queued answers are used in order. Any question beyond the queue gets the Yes fallback,
        // and then the titles comparison below fails.
        for (int answer : answers)
            answerer->answer(QMessageBox::StandardButton(answer));
        answerer->fallback = QMessageBox::Yes;
        click_start_skip();
        QCOMPARE(answerer->titles, titles);
        const QStringList all_texts{QStringLiteral("Warning: Serial number has not been edited. Continue anyway?"),
                                    QStringLiteral("Low-voltage cutoff is < 1v. Continue anyway?"),
                                    QStringLiteral("Max charge time is < 1 minute. Continue anyway?")};
        // Texts are only checked to be among the three known ones. Their order is already proven
        // by the titles.
        for (const QString &text : answerer->texts)
            QVERIFY2(all_texts.contains(text), qPrintable(text));
        // A start means Charging, both logs on disk, an open data log and locked setup widgets. A
        // refusal leaves all of them as they were.
        QCOMPARE(station->phase(), int(started ? TestStation::Charging : TestStation::ConfigureTest));
        QCOMPARE(QFile::exists(csv()), started);
        QCOMPARE(QFile::exists(txt()), started);
        QCOMPARE(station->data_log != nullptr, started);
        QCOMPARE(station->ui->cbProfile->isEnabled(), !started);
        QCOMPARE(station->ui->leProfileName->isEnabled(), !started);
        QCOMPARE(station->ui->leSerialNumber->isEnabled(), !started);
        QCOMPARE(station->ui->pbDirectory->isEnabled(), !started);
        if (started) {
            // Exactly one event, so Start logs nothing before or after the switch.
            QCOMPARE(events(), QStringList{QStringLiteral("Switching to phase Charging because User clicked 'Start'.")});
            // The CSV already holds the section for charge number 1.
            QVERIFY(file_contents(csv()).contains("Charge Number:               1\n"));
        }
    }

    // Enter takes a question's default, which must keep things as they
    // are: nothing starts, and a running test goes on without a file chooser.
    void enter_answers_no_data()
    {
        // When running is true, Load Log's question is tested in place of Start's three.
        QTest::addColumn<bool>("running");  // a test under way, and Load Log clicked
        QTest::addColumn<bool>("edited");
        QTest::addColumn<double>("cutoff");
        QTest::addColumn<int>("charge_time");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("serial number not edited")
            << false << false << 19.0 << 3600 << "Confirm"
            << "Warning: Serial number has not been edited. Continue anyway?";
        QTest::newRow("cutoff below 1 V")
            << false << true << 0.5 << 3600 << "Warning" << "Low-voltage cutoff is < 1v. Continue anyway?";
        QTest::newRow("charge time below a minute")
            << false << true << 19.0 << 30 << "Warning" << "Max charge time is < 1 minute. Continue anyway?";
        // Only the Load Log question is titled "Confirmation". The three Start questions use
        // "Confirm" or "Warning".
        QTest::newRow("loading a log during a test")
            << true << true << 19.0 << 3600 << "Confirmation"
            << "Loading a log file will terminate the current test. Continue anyway?";
    }

    void enter_answers_no()
    {
        QFETCH(bool, running);
        QFETCH(bool, edited);
        QFETCH(double, cutoff);
        QFETCH(int, charge_time);
        QFETCH(QString, title);
        QFETCH(QString, text);
        station->serial_number_edited = edited;
        station->low_voltage_cutoff = cutoff;
        station->max_charge_time_s = charge_time;
        // The answerer presses Enter on the question instead of choosing a button, so the dialog's
        // default decides.
        answerer->press_enter = true;
        // A decoy log in a separate directory. It is deleted when this function returns.
        QTemporaryDir elsewhere;
        if (running) {
            running_test(TestStation::Discharging, 1, 2);
            // A chooser that opened would take another log.
            const QString other = elsewhere.filePath(QStringLiteral("Other.csv"));
            QVERIFY(write_test_file(other, "other"));
            // Queued for any file chooser, so if Enter counted as yes, the station would load this
            // file and the checks below would fail.
            answer_files({other});
            QVERIFY(QMetaObject::invokeMethod(station.get(), "on_pbLoadLog_clicked"));
        } else {
            click_start_skip();
        }
        // With Enter, a running test keeps its phase, log, cycle and CSV. An unstarted one stays
        // in Configure Test with no CSV.
        QCOMPARE(station->phase(), int(running ? TestStation::Discharging : TestStation::ConfigureTest));
        QCOMPARE(station->data_log != nullptr, running);
        QCOMPARE(station->cycles.size(), running ? 1 : 0);
        QCOMPARE(QFile::exists(csv()), running);
        // Exactly one question in each case: the first refusal ends the action.
        QCOMPARE(answerer->titles, QStringList{title});
        QCOMPARE(answerer->texts, QStringList{text});
    }

    void start_without_a_log_reports()
    {
        // An existing CSV at the target name. Its bytes must survive the failed start.
        QVERIFY(write_test_file(csv(), "old"));
        // Rejects every dialog that is not a message box, so the station cannot go on to create
        // the log.
        answerer->dialog_handler = [](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); };
        click_start_skip();
        // The only message box is the failure report. Phase and data log stay at their Configure
        // Test values.
        QCOMPARE(answerer->texts, QStringList{QStringLiteral("Unable to create log file.")});
        QCOMPARE(station->phase(), int(TestStation::ConfigureTest));
        QVERIFY(!station->data_log);
        QCOMPARE(file_contents(csv()), QByteArray("old"));
    }

    // Each row sets a phase, the cycles already begun and the cycle count, then gives the phase
    // expected after Skip and any message. For example, Discharging with 1 of 2 cycles begun goes
    // to Charging, while 2 or 3 of 2 goes to Final Charging.
    void skip_in_every_phase_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("cycles_begun");
        QTest::addColumn<int>("number_of_cycles");
        QTest::addColumn<int>("phase_after");
        QTest::addColumn<QString>("error");
        // Shown for the phases whose rows expect no move.
        const QString skip_error = QStringLiteral("The 'skip' button should not be clickable at this time.");
        QTest::newRow("0 with a loaded log") << int(TestStation::ConfigureTest) << 1 << 2 << int(TestStation::Charging)
                                             << QString();
        QTest::newRow("1") << int(TestStation::Charging) << 0 << 1 << int(TestStation::Discharging) << QString();
        QTest::newRow("2") << int(TestStation::ChargingLeveledOff) << 1 << 2 << int(TestStation::Discharging)
                           << QString();
        QTest::newRow("4") << int(TestStation::ReadyForDischarge) << 1 << 2 << int(TestStation::Discharging)
                           << QString();
        QTest::newRow("5, cycles left") << int(TestStation::Discharging) << 1 << 2 << int(TestStation::Charging)
                                        << QString();
        QTest::newRow("5, last cycle") << int(TestStation::Discharging) << 2 << 2 << int(TestStation::FinalCharging)
                                       << QString();
        QTest::newRow("5, beyond the count") << int(TestStation::Discharging) << 3 << 2
                                             << int(TestStation::FinalCharging) << QString();
        QTest::newRow("8") << int(TestStation::FinalCharging) << 2 << 2 << int(TestStation::Done) << QString();
        QTest::newRow("10, cycles left") << int(TestStation::Done) << 1 << 2 << int(TestStation::Charging) << QString();
        // In Done with every cycle begun, Skip refuses and asks for more cycles. With 1 of 2
        // begun, it goes back to Charging.
        QTest::newRow("10, none left") << int(TestStation::Done) << 2 << 2 << int(TestStation::Done)
                                       << QStringLiteral("Please increase the number of cycles first.");
        QTest::newRow("3") << int(TestStation::FullChargeTest) << 0 << 1 << int(TestStation::FullChargeTest)
                           << skip_error;
        QTest::newRow("6") << int(TestStation::IrTest) << 1 << 1 << int(TestStation::IrTest) << skip_error;
        QTest::newRow("7") << int(TestStation::RecoveringFromIrTest) << 1 << 1 << int(TestStation::RecoveringFromIrTest)
                           << skip_error;
        QTest::newRow("9") << int(TestStation::FinalChargeTest) << 1 << 1 << int(TestStation::FinalChargeTest)
                           << skip_error;
        // A raw phase value of 11, which names no constant in this table. Skip must leave it and
        // the log alone and show nothing.
        QTest::newRow("11") << 11 << 1 << 1 << 11 << QString();
    }

    void skip_in_every_phase()
    {
        QFETCH(int, phase);
        QFETCH(int, cycles_begun);
        QFETCH(int, number_of_cycles);
        QFETCH(int, phase_after);
        QFETCH(QString, error);
        running_test(phase, cycles_begun, number_of_cycles);
        // Captured after running_test, so only what Skip writes counts.
        const QStringList before = events();
        click_start_skip();
        QCOMPARE(station->phase(), phase_after);
        QCOMPARE(answerer->texts, error.isEmpty() ? QStringList() : QStringList{error});
        // A refused or ignored Skip writes no event and begins no cycle.
        if (phase_after == phase) {
            QCOMPARE(events(), before);
            QCOMPARE(station->cycles.size(), cycles_begun);
        } else {
            // Any move logs its target phase by name as the last event.
            QCOMPARE(last_event(), QStringLiteral("Switching to phase %1 because User clicked 'Skip'")
                                       .arg(station->phase_name(phase_after)));
        }
        // A skip to the next discharge begins its cycle.
        QCOMPARE(station->cycles.size(), cycles_begun + (phase_after == TestStation::Discharging ? 1 : 0));
    }

    void new_test_asks_only_while_a_test_runs_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("asked");
        QTest::newRow("0") << int(TestStation::ConfigureTest) << false;
        QTest::newRow("10") << int(TestStation::Done) << false;
        QTest::newRow("5") << int(TestStation::Discharging) << true;
        QTest::newRow("8") << int(TestStation::FinalCharging) << true;
    }

    void new_test_asks_only_while_a_test_runs()
    {
        QFETCH(int, phase);
        QFETCH(bool, asked);
        // One cycle begun of two, in the given phase, with open logs.
        running_test(phase, 1, 2);
        // Cancel is queued but only used if a question appears. In Configure Test and Done it is
        // never consumed.
        answerer->answer(QMessageBox::Cancel);
        click_new_test();
        QCOMPARE(answerer->seen(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(answerer->titles, QStringList{QStringLiteral("Are you sure?")});
            QCOMPARE(answerer->texts, QStringList{QStringLiteral("This will abort the test in progress.")});
            // Cancel: the test goes on untouched.
            QCOMPARE(station->phase(), phase);
            QCOMPARE(station->cycles.size(), 1);
            QVERIFY(station->data_log && station->data_log->isOpen());
            QCOMPARE(station->serial_number, QStringLiteral("SN7"));

            // The second click is answered Ok, which goes ahead with the reset checked below.
            answerer->answer(QMessageBox::Ok);
            click_new_test();
        }
        // Every row ends the same way: Configure Test, no cycles and no open data log.
        QCOMPARE(station->phase(), int(TestStation::ConfigureTest));
        QVERIFY(station->cycles.isEmpty());
        QVERIFY(!station->data_log);
    }

    void new_test_takes_the_serial_number_template_data()
    {
        QTest::addColumn<bool>("profile_selected");
        QTest::addColumn<QString>("serial");
        QTest::newRow("prompt item") << false << QString();
        QTest::newRow("profile") << true << QStringLiteral("SN-");
    }

    void new_test_takes_the_serial_number_template()
    {
        QFETCH(bool, profile_selected);
        QFETCH(QString, serial);
        // Goes into the static profile map, which cleanup clears after every row.
        auto *profile = new BatteryProfile;
        profile->name = QStringLiteral("Pack A");
        profile->serial_number_template = QStringLiteral("SN-");
        // Differs from the station's 21.0, so the final check can tell whether New Test applied
        // more than the serial template.
        profile->low_voltage_cutoff = 5.0;
        BatteryProfiles::profiles.insert(profile->name, profile);
        {
            // Refills the combo with its signals blocked, so the station sees only the resulting
            // index, not a change notification.
            const QSignalBlocker blocker(station->ui->cbProfile);
            station->ui->cbProfile->clear();
            // Index 0 is the prompt item and index 1 the profile. The row picks one of them.
            station->ui->cbProfile->addItems({station->select_profile_text, profile->name});
            station->ui->cbProfile->setCurrentIndex(profile_selected ? 1 : 0);
        }
        station->low_voltage_cutoff = 21.0;
        // Done needs no confirmation, so New Test runs without any modal.
        running_test(TestStation::Done, 1, 1);
        click_new_test();
        QCOMPARE(answerer->seen(), 0);
        // With the prompt selected, the serial number is emptied. With the profile selected, it
        // takes "SN-" from the template. Either way it counts as not yet edited.
        QCOMPARE(station->serial_number, serial);
        QCOMPARE(station->serial_number_edited, false);
        // Only the serial number comes from the profile.
        QCOMPARE(station->low_voltage_cutoff, 21.0);
    }

    void cycles_changed_in_the_final_charge_charge_again_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("phase_after");
        QTest::newRow("final charging, raised") << int(TestStation::FinalCharging) << 3 << int(TestStation::Charging);
        QTest::newRow("final charging, lowered") << int(TestStation::FinalCharging) << 1 << int(TestStation::Charging);
        QTest::newRow("discharging") << int(TestStation::Discharging) << 3 << int(TestStation::Discharging);
        QTest::newRow("configure test") << int(TestStation::ConfigureTest) << 3 << int(TestStation::ConfigureTest);
        // Only the final charge goes back: not its test, not a test done.
        QTest::newRow("final charge test") << int(TestStation::FinalChargeTest) << 3
                                           << int(TestStation::FinalChargeTest);
        QTest::newRow("done") << int(TestStation::Done) << 3 << int(TestStation::Done);
    }

    void cycles_changed_in_the_final_charge_charge_again()
    {
        QFETCH(int, phase);
        QFETCH(int, value);
        QFETCH(int, phase_after);
        {
            // Sets the spin box to match the test's count of 2 without firing its handler, so only
            // the next setValue reaches the station.
            const QSignalBlocker blocker(station->ui->sbNumberOfCycles);
            station->ui->sbNumberOfCycles->setValue(2);
        }
        running_test(phase, 2, 2);
        // Disabled here so the check below proves that changing the count re-enables it.
        station->ui->pbSaveProfile->setEnabled(false);
        const QStringList before = events();
        // Not blocked: this runs the station's handler. Both raising and lowering the count during
        // Final Charging send the test back to Charging.
        station->ui->sbNumberOfCycles->setValue(value);
        QCOMPARE(station->number_of_cycles, value);
        QCOMPARE(station->phase(), phase_after);
        QVERIFY(station->ui->pbSaveProfile->isEnabled());
        if (phase_after == phase) {
            QCOMPARE(events(), before);
        } else {
            QCOMPARE(last_event(), QStringLiteral("Switching to phase Charging because user added a cycle"));
            // The new charge section is appended with only its column header so far. With 2 cycles
            // begun, its number is 3.
            QVERIFY(file_contents(csv()).endsWith(
                "Time (s),Voltage (V)\n"));
            QVERIFY(file_contents(csv()).contains("Charge Number:               3\n"));
        }
    }

    void unload_test_data_clears_the_test_only()
    {
        // Two cycles begun of three, in Discharging, so that there is a test to unload.
        running_test(TestStation::Discharging, 2, 3);
        // Locked widgets and non-default settings that unloading must not touch, apart from the
        // widgets it unlocks.
        station->disable_setup_widgets();
        station->serial_number_edited = true;
        station->low_voltage_cutoff = 20.5;
        station->final_voltage = 24.0;
        station->ir_test_interval_ah = 0.3;
        const QStringList before = events();
        // The count may be emitted more than once, so the check below only requires at least one
        // emission.
        QSignalSpy cycles_changed(station.get(), &TestStation::sig_max_cycle_change);
        station->unload_test_data();
        QCOMPARE(station->phase(), int(TestStation::ConfigureTest));
        QVERIFY(station->cycles.isEmpty());
        QVERIFY(!station->current_cycle);
        QVERIFY(!station->data_log);
        QVERIFY(!station->event_log);
        // Only the serial number and its edited flag belong to the test. Profile, cycle count,
        // cutoff, final voltage and interval are kept.
        QVERIFY(station->serial_number.isEmpty());
        QCOMPARE(station->serial_number_edited, false);
        QCOMPARE(station->profile_name, QStringLiteral("Pack A"));
        QCOMPARE(station->number_of_cycles, 3);
        QCOMPARE(station->low_voltage_cutoff, 20.5);
        QCOMPARE(station->final_voltage, 24.0);
        QCOMPARE(station->ir_test_interval_ah, 0.3);
        QVERIFY(cycles_changed.count() >= 1);
        QCOMPARE(station->ui->pbStartSkip->text(), QStringLiteral("Start"));
        QVERIFY(station->ui->cbProfile->isEnabled());
        QVERIFY(station->ui->leSerialNumber->isEnabled());
        QCOMPARE(station->ui->leSerialNumber->text(), QString());
        QCOMPARE(station->ui->leLowVoltageCutoff->text(), QStringLiteral("20.5"));
        // The event log was closed before the switch to Configure Test.
        QCOMPARE(events(), before);
        // Polls with the event loop running until the link's commanded state is Off or
        // wait_bound_ms passes.
        QTRY_COMPARE_WITH_TIMEOUT(link->commanded_state, int(Kelvane::Off), wait_bound_ms);
    }

    void continuing_a_loaded_log_appends_a_charge_section()
    {
        // Builds a small log by hand: a header, one cycle with a discharge header and one data
        // line, then unloads it so the files are closed.
        QVERIFY(open_fresh_logs(*station, csv(), txt()));
        station->write_log_header();
        station->start_new_cycle();
        station->current_cycle->start_time = Clock::now();
        station->write_discharge_header();
        station->write_discharge_data_line(30, 0.008, 24.5, 1.0, 0);
        station->unload_test_data();
        // Snapshot of the bytes before reloading, used to prove that later writes only append.
        const QByteArray written = file_contents(csv());

        answer_files({csv()});
        QVERIFY(QMetaObject::invokeMethod(station.get(), "on_pbLoadLog_clicked"));
        // Nothing is running, so loading asks nothing. The one cycle is read back and the station
        // waits in Configure Test.
        QCOMPARE(answerer->seen(), 0);
        QCOMPARE(station->cycles.size(), 1);
        QCOMPARE(station->phase(), int(TestStation::ConfigureTest));
        station->number_of_cycles = 2;
        // Start/Skip on a loaded log is logged as a Skip. No question is asked, because the serial
        // number was kept as edited.
        click_start_skip();
        QCOMPARE(answerer->seen(), 0);
        QCOMPARE(station->phase(), int(TestStation::Charging));
        QCOMPARE(last_event(), QStringLiteral("Switching to phase Charging because User clicked 'Skip'"));
        QVERIFY(!station->ui->leSerialNumber->isEnabled());
        const QByteArray after = file_contents(csv());
        // The old bytes stay untouched, and the next section is charge number 2, after the one
        // loaded cycle.
        QVERIFY(after.startsWith(written + "Charge Number:               2\n"));
        // Charging does not begin a cycle, and the data log is still the loaded file.
        QCOMPARE(station->cycles.size(), 1);
        QCOMPARE(station->data_log->fileName(), csv());
    }

    void start_on_a_loaded_log_locks_the_setup_widgets()
    {
        QVERIFY(open_fresh_logs(*station, csv(), txt()));
        station->write_log_header();
        station->unload_test_data();
        answer_files({csv()});
        QVERIFY(QMetaObject::invokeMethod(station.get(), "on_pbLoadLog_clicked"));
        // Loading leaves the data log open, which is what makes the next Start a continuation.
        QVERIFY(station->has_open_data_log());
        // Whatever the load left them as, Start locks them.
        station->enable_setup_widgets();
        click_start_skip();
        QCOMPARE(station->phase(), int(TestStation::Charging));
        // Profile, directory, profile name and serial number must all be disabled after Start.
        for (QWidget *widget : std::initializer_list<QWidget *>{station->ui->cbProfile, station->ui->pbDirectory,
                                                                station->ui->leProfileName, station->ui->leSerialNumber})
            QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
    }

    void a_test_written_unloaded_loaded_and_continued_reads_back_whole()
    {
        // Simulator and station settings for a single full cycle run on simulated lines.
        sim->discharged_ah = 0.5;
        station->number_of_cycles = 1;
        station->ir_test_interval_ah = 0.5;
        station->final_voltage = 24.0;
        click_start_skip();
        QCOMPARE(station->phase(), int(TestStation::Charging));
        QVERIFY(run_until_phase(TestStation::Done));
        QCOMPARE(station->cycles.size(), 1);
        const QByteArray first_run = file_contents(csv());
        const QVector<QPointF> first_points = station->cycles.at(0)->voltage_series.points;
        // Saved to compare with what a fresh reader parses from the file later.
        QVERIFY(first_points.size() > 100);

        // In Done, New Test asks nothing and closes the data log.
        click_new_test();
        QVERIFY(!station->data_log);
        // New Test emptied the serial number; loading brings it back.
        answer_files({csv()});
        QVERIFY(QMetaObject::invokeMethod(station.get(), "on_pbLoadLog_clicked"));
        // Load asks nothing because no test is running.
        QCOMPARE(answerer->seen(), 0);
        QCOMPARE(station->serial_number, QStringLiteral("SN7"));
        QCOMPARE(station->cycles.size(), 1);

        // One more cycle on the same file.
        station->number_of_cycles = 2;
        // Continues the same file with a second cycle run to Done.
        click_start_skip();
        QCOMPARE(station->phase(), int(TestStation::Charging));
        QVERIFY(run_until_phase(TestStation::Done));
        QCOMPARE(station->cycles.size(), 2);
        const QVector<QPointF> second_points = station->cycles.at(1)->voltage_series.points;
        QVERIFY(second_points.size() > 10);
        // Closes the logs before the file is read whole.
        station->unload_test_data();

        const QByteArray whole = file_contents(csv());
        // The first run's bytes are kept unchanged, and everything after them is appended.
        QVERIFY(whole.startsWith(first_run));
        // One file header and one section per discharge, so the continuation added no header of
        // its own.
        QCOMPARE(whole.count("Kelvane Log\n"), 1);
        QCOMPARE(whole.count("Discharge Number:            1\n"), 1);
        QCOMPARE(whole.count("Discharge Number:            2\n"), 1);
        // The first final charge and the continued charge both come before discharge 2.
        QCOMPARE(whole.count("Charge Number:               2\n"), 2);
        QCOMPARE(whole.count("Charge Number:               3\n"), 1);
        // Only the CSV and event log exist, so continuing created no new file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

        // A station with no link, used only to parse the file back.
        TestStation reader(nullptr, nullptr);
        reader.data_log = new QFile(csv());
        QVERIFY(reader.data_log->open(QIODevice::ReadWrite | QIODevice::Text));
        // Parsing must rebuild both cycles with as many points as were recorded live.
        QVERIFY(reader.read_log_file());
        QCOMPARE(reader.cycles.size(), 2);
        QCOMPARE(reader.cycles.at(0)->voltage_series.points.size(), first_points.size());
        QCOMPARE(reader.cycles.at(1)->voltage_series.points.size(), second_points.size());
        // Each voltage read back from the file must be within 0.005 of the live value, with a 1e-9
        // margin for floating-point error.
        for (int i = 0; i < second_points.size(); ++i)
            QVERIFY(std::fabs(reader.cycles.at(1)->voltage_series.points.at(i).y() - second_points.at(i).y())
                    <= 0.005 + 1e-9);
    }
};

// Builds the application object and runs each private slot as a test, calling init before and
// cleanup after each one. The _data slots supply rows and are not run as tests.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
