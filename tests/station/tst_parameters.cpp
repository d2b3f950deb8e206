/*
 * Tests the station's parameter panel: how stored values are shown in the widgets, and what each
 * edit handler stores when the user types or clicks. Each init builds a settings environment, a
 * simulated tester and a station whose device talks to it; cleanup destroys them in reverse order
 * and restores the clock and the default locale. Typing goes through QTest key events, so the
 * validators filter each key and textEdited fires. The test reads an enabled save-profile button
 * as the sign that a change counts as an edit worth saving, and disables the button first so that
 * only the step under test can enable it. Modal dialogs are answered by ModalAnswerer.
 */
#include "device/kelvane.h"
#include "settings/clock.h"
#include "station/batteryprofiles.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_teststation.h"

#include "support/modalanswerer.h"
#include "support/simulatedtester.h"
#include "support/stationdriver.h"
#include "support/stationenvironment.h"
#include "support/stationlogs.h"
#include "support/waitbound.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

// Showing the parameters in their widgets and every edit handler: what each
// stores, and whether it counts as an edit worth saving.
class TestParameters : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init makes a new environment for each test function and cleanup
    // destroys it after the station that uses it.
    std::unique_ptr<StationEnvironment> environment;
    std::unique_ptr<SimulatedTester> sim;
    std::unique_ptr<TestStation> station;

    // Looks up a line edit by object name; a null result, for a missing or misspelled name, is
    // caught by QVERIFY in the callers.
    QLineEdit *field(const QString &name) const { return station->findChild<QLineEdit *>(name); }

    // The value the station holds for the number field of that name.
    double stored_value(const QString &name) const
    {
        if (name == QLatin1String("leMaxChargeTime"))
            return station->max_charge_time_s;
        if (name == QLatin1String("leLowVoltageCutoff"))
            return station->low_voltage_cutoff;
        if (name == QLatin1String("leFinalCharge"))
            return station->final_voltage;
        // Any other name falls through to the IR interval, so a misspelled field name would read
        // this value.
        return station->ir_test_interval_ah;
    }

    // Replaces the field's text as the user would: select all, then type, so
    // that the validator filters every key and textEdited is emitted.
    static void type_into(QLineEdit *edit, const QString &text)
    {
        // Focus comes first so the key clicks reach this field; selecting all and pressing
        // Backspace empties it as a user edit, which is how the "emptied" rows reach the handlers
        // with empty text.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

private slots:
    void init()
    {
        // The test aborts if the environment could not set up what the station reads.
        environment = std::make_unique<StationEnvironment>();
        QVERIFY(environment->ok());
        sim = std::make_unique<SimulatedTester>();
        QVERIFY(sim->is_open());
        // The device object is given the simulator's slave name, so the station runs against the
        // simulated tester.
        station = std::make_unique<TestStation>(nullptr, new Kelvane(sim->slave_name()));
        // Building the station may enable the save button; disabling it here means any later
        // enabling comes from the test's own step.
        station->ui->pbSaveProfile->setEnabled(false);
    }

    void cleanup()
    {
        station.reset();
        sim.reset();
        environment.reset();
        Clock::reset();
        // decimal_comma changes the default locale, so it is restored here for the next test
        // function.
        QLocale::setDefault(QLocale::system());
    }

    void parameters_shown_in_the_widgets()
    {
        station->profile_name = QStringLiteral(" Pack B ");
        station->serial_number = QStringLiteral("SN-42");
        station->number_of_cycles = 3;
        station->max_charge_time_s = 5400;
        station->low_voltage_cutoff = 30.25;
        station->final_voltage = 36.0;
        station->detect_full_charge = true;
        station->prompt_to_discharge = true;
        station->measure_internal_resistance = false;
        station->ir_test_interval_ah = 2.0;
        station->parameters_to_widgets();

        const Ui_TestStation *ui = station->ui;
        QCOMPARE(ui->leProfileName->text(), QStringLiteral(" Pack B "));
        QCOMPARE(ui->leSerialNumber->text(), QStringLiteral("SN-42"));
        QCOMPARE(ui->sbNumberOfCycles->value(), 3);
        // Whole hours below the stored time.
        QCOMPARE(ui->leMaxChargeTime->text(), QStringLiteral("1"));
        QCOMPARE(ui->leLowVoltageCutoff->text(), QStringLiteral("30.25"));
        QCOMPARE(ui->leFinalCharge->text(), QStringLiteral("36"));
        QVERIFY(ui->cbDetectFullCharge->isChecked());
        QVERIFY(ui->cbPromptToDischarge->isChecked());
        QVERIFY(!ui->cbMeasureInternalResistance->isChecked());
        // An interval of 2.0 shows as "2", with no trailing zeros.
        QCOMPARE(ui->leInternalResistanceTestIntervalAh->text(), QStringLiteral("2"));
        // The check boxes' slots ran and stored what they show.
        QVERIFY(station->detect_full_charge);
        QVERIFY(station->prompt_to_discharge);
        QVERIFY(!station->measure_internal_resistance);
        // With IR measurement off, both the interval field and its label are disabled.
        QVERIFY(!ui->leInternalResistanceTestIntervalAh->isEnabled());
        QVERIFY(!ui->laInternalResistanceInterval->isEnabled());
        // The save button was disabled in init, so filling the widgets enabled it.
        QVERIFY(ui->pbSaveProfile->isEnabled());
        // The profile name is stored as it was: only typing trims.
        QCOMPARE(station->profile_name, QStringLiteral(" Pack B "));

        station->low_voltage_cutoff = 1234567.0;
        station->final_voltage = 0.000012345;
        station->parameters_to_widgets();
        // Very large and very small values switch to exponent form with six significant digits:
        // 1234567 shows 1.23457e+06 and 0.000012345 shows 1.2345e-05.
        QCOMPARE(ui->leLowVoltageCutoff->text(), QStringLiteral("1.23457e+06"));
        QCOMPARE(ui->leFinalCharge->text(), QStringLiteral("1.2345e-05"));
    }

    void cycles_beyond_the_spin_box()
    {
        // 150 is above the spin box maximum of 99; the clamped value is written back into
        // number_of_cycles, and the label shows Cycle 0/99 because no cycle has run.
        station->number_of_cycles = 150;
        station->parameters_to_widgets();
        QCOMPARE(station->ui->sbNumberOfCycles->value(), 99);
        QCOMPARE(station->number_of_cycles, 99);
        QCOMPARE(station->ui->laCycleNumber->text(), QStringLiteral("Cycle 0/99"));
    }

    void number_fields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");     // the field's text after typing (the validator filters)
        QTest::addColumn<double>("stored");     // the field's value afterwards
        QTest::addColumn<bool>("save");

        // Hours are stored as seconds: 1.5 h becomes 5400 s.
        QTest::newRow("hours 1.5") << "leMaxChargeTime" << "1.5" << "1.5" << 5400.0 << true;
        // No upper limit applies: 5000 h is stored as 18000000 s.
        QTest::newRow("hours 5000, above the top") << "leMaxChargeTime" << "5000" << "5000" << 18000000.0 << true;
        QTest::newRow("hours 0") << "leMaxChargeTime" << "0" << "0" << 0.0 << true;
        // 4.1 h is 14759.99... s: truncated, not rounded.
        QTest::newRow("hours 4.1 truncated") << "leMaxChargeTime" << "4.1" << "4.1" << 14759.0 << true;
        // Emptying the hours field leaves the 21600 s default in place and counts as no edit,
        // whereas the voltage and interval fields store 0 when emptied.
        QTest::newRow("hours emptied keeps the time") << "leMaxChargeTime" << "" << "" << 21600.0 << false;
        // The hours validator allows one decimal, so typing 2.25 leaves 2.2, which is stored as
        // 7920 s.
        QTest::newRow("hours, one decimal only") << "leMaxChargeTime" << "2.25" << "2.2" << 7920.0 << true;
        // The minus key is refused, so typing -3 leaves 3.
        QTest::newRow("hours, no minus") << "leMaxChargeTime" << "-3" << "3" << 10800.0 << true;
        // 1e9 hours passes the validator in exponent form, and the seconds are clamped to the
        // largest int, 2147483647.
        QTest::newRow("hours beyond an int of seconds") << "leMaxChargeTime" << "1e9" << "1e9" << 2147483647.0
                                                        << true;
        QTest::newRow("cutoff 12.5") << "leLowVoltageCutoff" << "12.5" << "12.5" << 12.5 << true;
        QTest::newRow("cutoff emptied stores 0") << "leLowVoltageCutoff" << "" << "" << 0.0 << false;
        // The voltage fields allow three decimals, so the extra keys of 1.23456 are dropped,
        // leaving 1.234.
        QTest::newRow("cutoff, three decimals") << "leLowVoltageCutoff" << "1.23456" << "1.234" << 1.234 << true;
        QTest::newRow("cutoff, a comma is the decimal point") << "leLowVoltageCutoff" << "1,5" << "1.5" << 1.5
                                                              << true;
        // A typed comma becomes a point, and once the field has a point any further comma is
        // dropped: "1,5,2" shows "1.52".
        QTest::newRow("cutoff, one decimal point") << "leLowVoltageCutoff" << "1,5,2" << "1.52" << 1.52 << true;
        QTest::newRow("final 36") << "leFinalCharge" << "36" << "36" << 36.0 << true;
        QTest::newRow("final emptied stores 0") << "leFinalCharge" << "" << "" << 0.0 << false;
        QTest::newRow("final, three decimals") << "leFinalCharge" << "4.2155" << "4.215" << 4.215 << true;
        // Letters do not get in: the field never shows a text it does not use.
        QTest::newRow("final, letters refused") << "leFinalCharge" << "4.2V" << "4.2" << 4.2 << true;
        // Every key of "abc" is refused, so the field stays empty, stores 0 and counts as no edit;
        // "nan" ends the same way.
        QTest::newRow("final, not a number") << "leFinalCharge" << "abc" << "" << 0.0 << false;
        QTest::newRow("final nan") << "leFinalCharge" << "nan" << "" << 0.0 << false;
        QTest::newRow("final, no minus") << "leFinalCharge" << "-4" << "4" << 4.0 << true;
        QTest::newRow("interval 2") << "leInternalResistanceTestIntervalAh" << "2" << "2" << 2.0 << true;
        QTest::newRow("interval emptied stores 0") << "leInternalResistanceTestIntervalAh" << "" << "" << 0.0
                                                   << false;
        // A lone point is kept on screen, but it stores 0 and counts as no edit.
        QTest::newRow("interval just a point stores 0") << "leInternalResistanceTestIntervalAh" << "." << "."
                                                        << 0.0 << false;
    }

    void number_fields()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, stored);
        QFETCH(bool, save);
        QLineEdit *edit = field(name);
        QVERIFY(edit);
        // Disabled again before each row, so the save column reflects only this row's typing.
        station->ui->pbSaveProfile->setEnabled(false);
        type_into(edit, typed);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(stored_value(name), stored);
        QCOMPARE(station->ui->pbSaveProfile->isEnabled(), save);
    }

    // A technician used to a decimal comma types one: the field shows a full
    // stop, and what it shows is what the station uses, saves in the profile
    // and writes in the log, whatever the locale. The full stop still works.
    void decimal_comma_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("profile_line");
        QTest::addColumn<QString>("log_line");
        const struct
        {
            const char *name;
            const char *typed;
            const char *shown;
            double stored;
            const char *profile_line;
            const char *log_line;
        } rows[] = {
            {"leLowVoltageCutoff", "34,5", "34.5", 34.5, "low_voltage_cutoff=34.5", "Low Voltage Cutoff (V):      34.5"},
            {"leLowVoltageCutoff", "34.5", "34.5", 34.5, "low_voltage_cutoff=34.5", "Low Voltage Cutoff (V):      34.5"},
            // Profiles and logs hold whole hours.
            {"leMaxChargeTime", "1,5", "1.5", 5400, "max_charge_time_hr=1", "Max Charge Time (h):         1"},
            {"leMaxChargeTime", "34,5", "34.5", 124200, "max_charge_time_hr=34", "Max Charge Time (h):         34"},
            {"leFinalCharge", "4,2", "4.2", 4.2, "final_voltage=4.2", "Final Charge (V):            4.2"},
            {"leFinalCharge", "34.5", "34.5", 34.5, "final_voltage=34.5", "Final Charge (V):            34.5"},
            {"leInternalResistanceTestIntervalAh", "1,5", "1.5", 1.5, "ir_test_interval_ah=1.5",
             "IR Test Interval (Ah):       1.5"},
        };
        // Each row runs under four locales: the first three use a decimal comma, and C uses a
        // point, as the test checks before typing.
        for (const char *locale : {"de_DE", "fr_FR", "ru_RU", "C"}) {
            for (const auto &row : rows)
                QTest::addRow("%s %s %s", locale, row.name, row.typed)
                    << locale << row.name << row.typed << row.shown << row.stored << row.profile_line
                    << row.log_line;
        }
    }

    void decimal_comma()
    {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, stored);
        QFETCH(QString, profile_line);
        QFETCH(QString, log_line);
        QLocale::setDefault(QLocale(locale));
        // Confirms that the locale really took effect, so a row cannot pass just because the
        // locale was left unchanged.
        QCOMPARE(QLocale().decimalPoint(), QLatin1Char(locale == QLatin1String("C") ? '.' : ','));
        // The panel is built under that locale, as at start-up.
        station.reset();
        station = std::make_unique<TestStation>(nullptr, new Kelvane(sim->slave_name()));
        // A profile name is typed before the save; the button is then disabled again so that only
        // the number field can enable it.
        type_into(station->ui->leProfileName, QStringLiteral("Pack"));
        station->ui->pbSaveProfile->setEnabled(false);

        QLineEdit *edit = field(name);
        QVERIFY(edit);
        type_into(edit, typed);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(stored_value(name), stored);
        QVERIFY(station->ui->pbSaveProfile->isEnabled());

        // The answerer catches any box the save raises; an empty list of texts means the save
        // produced no message.
        ModalAnswerer answerer;
        station->ui->pbSaveProfile->click();
        QCOMPARE(answerer.texts, QStringList());
        // The saved profile is read back line by line: the value must appear as key=value with a
        // point, and hours must be whole (34.5 h is saved as 34).
        const QStringList profile =
            QString::fromUtf8(file_contents(BatteryProfiles::file_path())).split(QLatin1Char('\n'));
        QVERIFY2(profile.contains(profile_line), qPrintable(profile.join(QLatin1Char('\n'))));

        // Logs are opened in the environment's directory, and a charge header is written, to check
        // that the log shows the same point-decimal value.
        QVERIFY(open_fresh_logs(*station, environment->path(QStringLiteral("Pack.csv")),
                                environment->path(QStringLiteral("Pack.txt"))));
        station->write_charge_header();
        const QStringList log =
            QString::fromUtf8(file_contents(environment->path(QStringLiteral("Pack.csv")))).split(QLatin1Char('\n'));
        QVERIFY2(log.contains(log_line), qPrintable(log.join(QLatin1Char('\n'))));
    }

    // Whatever gets past a validator (one may be changed or dropped): a field
    // that is not a finite number stores no such number.
    void non_numbers_without_validators_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        for (const char *name : {"leMaxChargeTime", "leLowVoltageCutoff", "leInternalResistanceTestIntervalAh"}) {
            for (const char *typed : {"nan", "inf", "-infinity"})
                QTest::addRow("%s %s", name, typed) << QString::fromLatin1(name) << QString::fromLatin1(typed);
        }
    }

    void non_numbers_without_validators()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QLineEdit *edit = field(name);
        QVERIFY(edit);
        // With the validator gone, the handlers see the raw text themselves: the hours keep the
        // 21600 s default, the voltage cutoff and interval stay finite, and nothing counts as an
        // edit.
        edit->setValidator(nullptr);
        type_into(edit, typed);
        QCOMPARE(edit->text(), typed);
        QCOMPARE(station->max_charge_time_s, 21600);
        for (const double value : {station->low_voltage_cutoff, station->ir_test_interval_ah})
            QVERIFY2(std::isfinite(value), qPrintable(QString::number(value)));
        QVERIFY(!station->ui->pbSaveProfile->isEnabled());
    }

    void set_text_is_no_edit()
    {
        // setText does not emit textEdited, so the stored 19.0 V and 21600 s stay unchanged and
        // the save button stays disabled.
        station->ui->leLowVoltageCutoff->setText(QString());
        station->ui->leMaxChargeTime->setText(QStringLiteral("1"));
        QCOMPARE(station->low_voltage_cutoff, 19.0);
        QCOMPARE(station->max_charge_time_s, 21600);
        QVERIFY(!station->ui->pbSaveProfile->isEnabled());
    }

    void typing_the_profile_name_trims_it()
    {
        // Before any name is typed, the blank-name label is showing.
        QVERIFY(!station->ui->laBlankName->isHidden());
        type_into(station->ui->leProfileName, QStringLiteral("  Pack A "));
        // The stored name is trimmed while the field keeps the spaces the user typed.
        QCOMPARE(station->profile_name, QStringLiteral("Pack A"));
        QCOMPARE(station->ui->leProfileName->text(), QStringLiteral("  Pack A "));
        QVERIFY(station->ui->pbSaveProfile->isEnabled());
        QVERIFY(station->ui->laBlankName->isHidden());
        // A name containing a colon brings up the bad-name label.
        type_into(station->ui->leProfileName, QStringLiteral("a:b"));
        QVERIFY(!station->ui->laBadName->isHidden());
    }

    void typing_the_serial_number_marks_it_edited()
    {
        // Typing trims the serial number, marks it as edited, copies it into serial_number_label
        // and hides the blank-serial label.
        QVERIFY(!station->serial_number_edited);
        type_into(station->ui->leSerialNumber, QStringLiteral(" SN 7 "));
        QCOMPARE(station->serial_number, QStringLiteral("SN 7"));
        QVERIFY(station->serial_number_edited);
        QCOMPARE(station->serial_number_label.text(), QStringLiteral("SN 7"));
        QVERIFY(station->ui->laBlankSerialNumber->isHidden());
        QVERIFY(station->ui->pbSaveProfile->isEnabled());
    }

    void option_boxes()
    {
        // Each click toggles the stored flag, and the first click counts as an edit.
        station->ui->cbPromptToDischarge->click();
        QVERIFY(station->prompt_to_discharge);
        QVERIFY(station->ui->pbSaveProfile->isEnabled());
        station->ui->cbPromptToDischarge->click();
        QVERIFY(!station->prompt_to_discharge);

        // The user cannot reach it; a profile or a log sets it.
        QVERIFY(!station->ui->cbDetectFullCharge->isEnabled());
        station->ui->pbSaveProfile->setEnabled(false);
        // setChecked still runs the slot even though the box is disabled, so a profile or a log
        // can set the flag and it counts as an edit.
        station->ui->cbDetectFullCharge->setChecked(true);
        QVERIFY(station->detect_full_charge);
        QVERIFY(station->ui->pbSaveProfile->isEnabled());
    }

    void internal_resistance_option_data()
    {
        QTest::addColumn<bool>("cycle");
        QTest::addColumn<double>("amp_hours");
        QTest::addColumn<double>("interval");
        QTest::addColumn<double>("next_check");
        // The next check is the first multiple of the interval at or above the amp-hours already
        // discharged: 1.23 Ah every 0.5 Ah gives 1.5, exactly 1.5 stays 1.5, and 0 gives 0.
        QTest::newRow("1.23 Ah every 0.5 Ah") << true << 1.23 << 0.5 << 1.5;
        QTest::newRow("exactly on a multiple") << true << 1.5 << 0.5 << 1.5;
        QTest::newRow("nothing discharged") << true << 0.0 << 0.5 << 0.0;
        // With no current cycle, or with an interval of 0, turning IR measurement back on leaves
        // the earlier 7.0 untouched.
        QTest::newRow("no current cycle") << false << 1.23 << 0.5 << 7.0;
        QTest::newRow("interval 0") << true << 1.23 << 0.0 << 7.0;
    }

    void internal_resistance_option()
    {
        QFETCH(bool, cycle);
        QFETCH(double, amp_hours);
        QFETCH(double, interval);
        QFETCH(double, next_check);
        const Ui_TestStation *ui = station->ui;
        if (cycle) {
            station->start_new_cycle();
            station->current_cycle->amp_hours = amp_hours;
        }
        station->ir_test_interval_ah = interval;
        station->next_ir_check_ah = 7.0;

        // Turning IR measurement off disables the interval widgets but leaves next_ir_check_ah as
        // it was.
        ui->cbMeasureInternalResistance->click();
        QVERIFY(!station->measure_internal_resistance);
        QVERIFY(!ui->laInternalResistanceInterval->isEnabled());
        QVERIFY(!ui->leInternalResistanceTestIntervalAh->isEnabled());
        QCOMPARE(station->next_ir_check_ah, 7.0);
        QVERIFY(ui->pbSaveProfile->isEnabled());

        ui->cbMeasureInternalResistance->click();
        QVERIFY(station->measure_internal_resistance);
        QVERIFY(ui->laInternalResistanceInterval->isEnabled());
        QVERIFY(ui->leInternalResistanceTestIntervalAh->isEnabled());
        QVERIFY(!std::isnan(station->next_ir_check_ah));
        QCOMPARE(station->next_ir_check_ah, next_check);
    }

    void expand_and_collapse()
    {
        const Ui_TestStation *ui = station->ui;
        station->low_voltage_cutoff = 21.5;
        // The first click collapses the panel: the button shows a down arrow and the details frame
        // hides; the second click restores the up arrow and the frame. Neither click changes a
        // parameter or counts as an edit.
        ui->pbExpandCollapse->click();
        QCOMPARE(ui->pbExpandCollapse->text(), QStringLiteral("\u25bc"));
        QVERIFY(ui->frDetails->isHidden());
        ui->pbExpandCollapse->click();
        QCOMPARE(ui->pbExpandCollapse->text(), QStringLiteral("\u25b2"));
        QVERIFY(!ui->frDetails->isHidden());
        QCOMPARE(station->low_voltage_cutoff, 21.5);
        QVERIFY(!ui->pbSaveProfile->isEnabled());
    }

    void choosing_the_log_directory_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("picked") << true;
        QTest::newRow("cancelled") << false;
    }

    void choosing_the_log_directory()
    {
        QFETCH(bool, accept);
        const QString start = environment->path(QStringLiteral("start"));
        const QString picked = environment->path(QStringLiteral("picked"));
        // Both directories must exist, so the dialog can open in one and pick the other.
        QVERIFY(QDir().mkpath(start));
        QVERIFY(QDir().mkpath(picked));
        station->log_directory = start;

        ModalAnswerer answerer;
        QString title;
        QString opened_in;
        bool directories_only = false;
        // A modal that is not a file dialog is closed. For the file dialog, the handler records
        // its title, start directory and directories-only option, then chooses the picked path, or
        // an empty path when the row cancels.
        answerer.dialog_handler = [&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            title = dialog->windowTitle();
            opened_in = dialog->directory().absolutePath();
            directories_only = dialog->testOption(QFileDialog::ShowDirsOnly);
            choose_file(dialog, accept ? picked : QString());
        };
        // The click is queued because the dialog runs its own modal loop; a direct click would
        // block here until the dialog closed, whereas queued, the QTRY loops below let the handler
        // answer it.
        QMetaObject::invokeMethod(station->ui->pbDirectory, "click", Qt::QueuedConnection);
        // The test waits first for the handler to run, then for the modal to close, before it
        // reads the results.
        QTRY_VERIFY_WITH_TIMEOUT(!title.isEmpty(), wait_bound_ms);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), wait_bound_ms);

        QCOMPARE(title, QStringLiteral("Select Log File Directory"));
        QCOMPARE(opened_in, start);
        QVERIFY(directories_only);
        const QString expected = accept ? picked : start;
        // Absolute paths are compared, so a trailing separator or a relative form of the same
        // directory still matches.
        QCOMPARE(QDir(station->log_directory).absolutePath(), expected);
        if (accept) {
            const QString shown = station->ui->laDirectory->text();
            // The label may show the path itself or keep it in its tooltip.
            QVERIFY2(shown == station->log_directory || station->ui->laDirectory->toolTip() == station->log_directory,
                     qPrintable(shown));
        }
        // A directory is no part of a profile.
        QVERIFY(!station->ui->pbSaveProfile->isEnabled());
    }

    // With two cycles and the second unchecked, the all-cycles box starts out partly checked.
    void all_cycles_box_sets_every_cycle()
    {
        station->start_new_cycle();
        station->start_new_cycle();
        station->cycles.at(1)->checkbox.setCheckState(Qt::Unchecked);
        QSignalSpy repaint(station.get(), &TestStation::sig_repaint_chart_request);
        QCheckBox &all = station->all_cycles_checkbox;

        // Tristate clicks go Checked, Unchecked, PartiallyChecked, Checked.
        const QList<QPair<Qt::CheckState, Qt::CheckState>> steps = {
            {Qt::Unchecked, Qt::Unchecked}, {Qt::PartiallyChecked, Qt::Checked}, {Qt::Checked, Qt::Checked}};
        // Each click must give the all-cycles box the state shown and leave every cycle box in the
        // matching state; in the partly checked step every cycle is Checked.
        for (const auto &step : steps) {
            all.click();
            QCOMPARE(all.checkState(), step.first);
            for (const TestCycle *cycle : qAsConst(station->cycles))
                QCOMPARE(cycle->checkbox.checkState(), step.second);
        }
        // Each of the three clicks sends one repaint request for the chart.
        QCOMPARE(repaint.count(), 3);
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because a Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestParameters)
#include "tst_parameters.moc"
