/*
 * Tests TestStation's battery-profile handlers: choosing a profile from the combo box, saving, and
 * deleting, all over the profiles file kept by BatteryProfiles. init builds a fresh environment
 * for each case. It writes two profiles to the file, creates station a on a simulated tester and
 * preview station b without one, and sets up a ModalAnswerer that answers message boxes and
 * records each through describe into boxes. Cases then compare the recorded boxes, the station
 * fields and widgets, the in-memory profiles map, and the file's bytes. cleanup tears everything
 * down with the stations going before the simulated tester.
 */
#include "device/kelvane.h"
#include "settings/clock.h"
#include "station/batteryprofiles.h"
#include "station/teststation.h"
#include "ui_teststation.h"

#include "support/modalanswerer.h"
#include "support/simulatedtester.h"
#include "support/stationenvironment.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <memory>

namespace {

// What a message box showed, for comparing whole boxes at once.
QString describe(QMessageBox *box)
{
    // Lists buttons in the fixed order Ok, Yes, No, Cancel, whatever the box's layout. Standard
    // buttons other than these four are not shown.
    QStringList buttons;
    const QList<QPair<QMessageBox::StandardButton, const char *>> names = {
        {QMessageBox::Ok, "Ok"}, {QMessageBox::Yes, "Yes"}, {QMessageBox::No, "No"}, {QMessageBox::Cancel, "Cancel"}};
    for (const auto &name : names) {
        if (box->standardButtons() & name.first)
            buttons << QString::fromLatin1(name.second);
    }
    const QAbstractButton *default_button = box->defaultButton();
    QString default_name;
    // default_name stays empty when there is no default, or when the default is not one of the
    // four, giving "()".
    for (const auto &name : names) {
        if (default_button && box->button(name.first) == default_button)
            default_name = QString::fromLatin1(name.second);
    }
    // Any other icon, including none or critical, reads as "other".
    const char *icon = box->icon() == QMessageBox::Question      ? "question"
                       : box->icon() == QMessageBox::Warning     ? "warning"
                       : box->icon() == QMessageBox::Information ? "information"
                                                                 : "other";
    // For example, a Yes/No question defaulting to No, with no parent, gives "question | Overwrite
    // serial number? | Overwrite SN9 with AL-? | Yes No (No)".
    return QStringLiteral("%1 | %2 | %3 | %4 (%5)%6")
        .arg(QString::fromLatin1(icon), box->windowTitle(), box->text(), buttons.join(QLatin1Char(' ')), default_name,
             box->parentWidget() ? QStringLiteral(" with a parent") : QString());
}

BatteryProfile *put_profile(const QString &name, const QString &serial_template)
{
    auto *record = new BatteryProfile;
    record->name = name;
    record->serial_number_template = serial_template;
    // Deletes any record already under this name before replacing it; deleting null does nothing
    // when the name is new.
    delete BatteryProfiles::profiles.value(name);
    BatteryProfiles::profiles.insert(name, record);
    return record;
}

QStringList items_of(const TestStation &station)
{
    // Includes the prompt item at index 0.
    QStringList items;
    for (int i = 0; i < station.ui->cbProfile->count(); ++i)
        items << station.ui->cbProfile->itemText(i);
    return items;
}

} // namespace

// Choosing, saving and deleting battery profiles from the station panels,
// with every question and message, over the profiles file.
class TestProfileHandlers : public QObject
{
    Q_OBJECT

private:
    // Declared first and reset last in cleanup, after everything that uses its files.
    std::unique_ptr<StationEnvironment> environment;
    std::unique_ptr<SimulatedTester> sim;
    std::unique_ptr<TestStation> a;  // with a tester
    std::unique_ptr<TestStation> b;  // preview
    std::unique_ptr<ModalAnswerer> answerer;
    // One described string per message box, in the order the boxes appeared; cleared in init.
    QStringList boxes;

    // Raw file bytes, so comparing a before and an after copy shows whether the file changed at
    // all.
    QByteArray profiles_file() const { return test_file_content(BatteryProfiles::file_path()); }

    // Alpha has every field away from its default.
    void make_profiles()
    {
        BatteryProfile *alpha = put_profile(QStringLiteral("Alpha"), QStringLiteral("AL-"));
        alpha->number_of_cycles = 2;
        // 7200 seconds, which the panel shows as 2 in its hours field.
        alpha->max_charge_time_s = 7200;
        alpha->low_voltage_cutoff = 30;
        alpha->final_voltage = 36.5;
        alpha->detect_full_charge = true;
        alpha->prompt_to_discharge = true;
        alpha->measure_internal_resistance = false;
        alpha->ir_test_interval_ah = 2;
        alpha->brimwell_profile = 5;
        // The empty template is what an_empty_template_is_in_every_serial_number relies on.
        put_profile(QStringLiteral("beta"), QString());
    }

    // Selects the item with this text, so the combo's change signal reaches the station as a user
    // pick would. Text not in the list selects nothing.
    void choose(TestStation &station, const QString &name) { station.ui->cbProfile->setCurrentText(name); }

    static void edit_serial_number(TestStation &station, const QString &serial)
    {
        station.serial_number = serial;
        // Marks the serial number as typed, then pushes the fields into the widgets, as typing it
        // would.
        station.serial_number_edited = true;
        station.parameters_to_widgets();
    }

    // click does nothing on a disabled button, which is why several cases enable Save by hand
    // first.
    void click_save(TestStation &station) { station.ui->pbSaveProfile->click(); }

private slots:
    void init()
    {
        environment = std::make_unique<StationEnvironment>();
        QVERIFY(environment->ok());
        make_profiles();
        // The file is saved before the stations are built, so their combo boxes list the profiles
        // straight away, as the_combo_box_lists_the_profiles checks without further steps.
        QVERIFY(BatteryProfiles::save());
        sim = std::make_unique<SimulatedTester>();
        QVERIFY(sim->is_open());
        a = std::make_unique<TestStation>(nullptr, new Kelvane(sim->slave_name()));
        b = std::make_unique<TestStation>(nullptr, nullptr);
        answerer = std::make_unique<ModalAnswerer>();
        boxes.clear();
        // Records every box the answerer meets, whatever answer it gives.
        answerer->box_inspector = [this](QMessageBox *box) { boxes << describe(box); };
    }

    void cleanup()
    {
        // The answerer and the stations go before the simulated tester and the environment they
        // were built over.
        answerer.reset();
        a.reset();
        b.reset();
        sim.reset();
        environment.reset();
        // Clock is reset as well, so that no case starts from another case's clock state.
        Clock::reset();
    }

    void the_combo_box_lists_the_profiles()
    {
        for (const TestStation *station : {a.get(), b.get()}) {
            QCOMPARE(items_of(*station), QStringList({"Select Profile...", "Alpha", "beta"}));
            // With the prompt selected, Delete starts disabled on both stations.
            QVERIFY(!station->ui->pbDeleteProfile->isEnabled());
        }
    }

    void choosing_a_profile_copies_its_parameters()
    {
        choose(*a, QStringLiteral("Alpha"));
        QCOMPARE(a->profile_name, QStringLiteral("Alpha"));
        QCOMPARE(a->number_of_cycles, 2);
        QCOMPARE(a->max_charge_time_s, 7200);
        QCOMPARE(a->low_voltage_cutoff, 30.0);
        QCOMPARE(a->final_voltage, 36.5);
        QVERIFY(a->detect_full_charge);
        QVERIFY(a->prompt_to_discharge);
        QVERIFY(!a->measure_internal_resistance);
        QCOMPARE(a->ir_test_interval_ah, 2.0);
        QCOMPARE(a->serial_number, QStringLiteral("AL-"));
        QVERIFY(!a->serial_number_edited);

        const Ui_TestStation *ui = a->ui;
        QCOMPARE(ui->leProfileName->text(), QStringLiteral("Alpha"));
        QCOMPARE(ui->leSerialNumber->text(), QStringLiteral("AL-"));
        QCOMPARE(ui->sbNumberOfCycles->value(), 2);
        // 7200 s is shown as 2: the field holds hours.
        QCOMPARE(ui->leMaxChargeTime->text(), QStringLiteral("2"));
        QCOMPARE(ui->leFinalCharge->text(), QStringLiteral("36.5"));
        QVERIFY(ui->cbDetectFullCharge->isChecked());
        QVERIFY(!ui->cbMeasureInternalResistance->isChecked());
        // Save stays disabled because nothing has changed since the profile was chosen.
        QVERIFY(!ui->pbSaveProfile->isEnabled());
        QVERIFY(ui->pbDeleteProfile->isEnabled());
        QVERIFY(ui->laBlankName->isHidden());
        QVERIFY(ui->laBlankSerialNumber->isHidden());
        QCOMPARE(a->serial_number_label.text(), QStringLiteral("AL-"));
        // Choosing with an unedited serial number asks nothing.
        QVERIFY(boxes.isEmpty());

        // Back to the prompt changes nothing.
        choose(*a, QStringLiteral("Select Profile..."));
        // The station keeps the last profile's name and parameters after returning to the prompt.
        QCOMPARE(a->profile_name, QStringLiteral("Alpha"));
        QVERIFY(ui->pbDeleteProfile->isEnabled());
    }

    void choosing_with_an_edited_serial_number_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("serial_after");
        QTest::addColumn<bool>("edited_after");
        // A question is asked only when the typed serial lacks the template text, and the match is
        // case-sensitive, so "al-7" lacks "AL-". Yes takes the template and clears the edited
        // flag; No keeps the typed number. "X-AL-123" contains "AL-", so nothing is asked.
        QTest::newRow("lacks the template, Yes") << "SN9" << int(QMessageBox::Yes) << true << "AL-" << false;
        QTest::newRow("lacks the template, No") << "SN9" << int(QMessageBox::No) << true << "SN9" << true;
        QTest::newRow("case matters") << "al-7" << int(QMessageBox::No) << true << "al-7" << true;
        QTest::newRow("holds the template") << "X-AL-123" << int(QMessageBox::Yes) << false << "X-AL-123" << true;
    }

    void choosing_with_an_edited_serial_number()
    {
        QFETCH(QString, serial);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QString, serial_after);
        QFETCH(bool, edited_after);
        edit_serial_number(*a, serial);
        // Set before choosing, because the question comes up during the choice.
        answerer->answer(QMessageBox::StandardButton(answer));
        choose(*a, QStringLiteral("Alpha"));
        if (asked)
            QCOMPARE(boxes, QStringList(QStringLiteral("question | Overwrite serial number? | Overwrite %1 with AL-? | "
                                                       "Yes No (No)")
                                            .arg(serial)));
        else
            QVERIFY(boxes.isEmpty());
        QCOMPARE(a->serial_number, serial_after);
        QCOMPARE(a->serial_number_edited, edited_after);
        QCOMPARE(a->ui->leSerialNumber->text(), serial_after);
        // Alpha's other parameters are copied whatever the answer.
        QCOMPARE(a->low_voltage_cutoff, 30.0);
    }

    void an_empty_template_is_in_every_serial_number()
    {
        edit_serial_number(*a, QStringLiteral("SN1"));
        choose(*a, QStringLiteral("beta"));
        // Every serial number contains the empty string, so choosing beta never asks.
        QVERIFY(boxes.isEmpty());
        QCOMPARE(a->serial_number, QStringLiteral("SN1"));
    }

    // The only button of a box becomes its default once shown.
    void save_needs_a_profile_name()
    {
        const QByteArray before = profiles_file();
        a->profile_name.clear();
        a->ui->pbSaveProfile->setEnabled(true);
        click_save(*a);
        QCOMPARE(boxes, QStringList("warning | Error | Enter a profile name first. | Ok (Ok)"));
        QCOMPARE(profiles_file(), before);
        QCOMPARE(BatteryProfiles::names(), QStringList({"Alpha", "beta"}));
        // The refusal leaves Save enabled, so the user can retry once a name is entered.
        QVERIFY(a->ui->pbSaveProfile->isEnabled());
    }

    // A name the file cannot give back would, once read again, replace the
    // profile of another name (A]x reads as A): such a name is refused and
    // nothing is written. Names the file does give back are saved.
    void save_refuses_names_that_do_not_read_back_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        QTest::newRow("closing bracket") << "Alpha]x" << false;
        QTest::newRow("closing bracket alone") << "]" << false;
        QTest::newRow("line feed") << "Alpha\nnumber_of_cycles=9" << false;
        QTest::newRow("carriage return") << "Alpha\rx" << false;
        QTest::newRow("opening bracket") << "[Alpha" << true;
        QTest::newRow("equals sign and blanks") << " a = b " << true;
    }

    void save_refuses_names_that_do_not_read_back()
    {
        QFETCH(QString, name);
        QFETCH(bool, saved);
        const QByteArray before = profiles_file();
        a->profile_name = name;
        a->ui->pbSaveProfile->setEnabled(true);
        click_save(*a);
        if (!saved) {
            QCOMPARE(boxes, QStringList("warning | Error | A profile name cannot contain ']' or a line break. | Ok (Ok)"));
            QCOMPARE(profiles_file(), before);
            QCOMPARE(BatteryProfiles::names(), QStringList({"Alpha", "beta"}));
            return;
        }
        // The name reads back under itself even with a leading '[' or with blanks and an equals
        // sign.
        QVERIFY(BatteryProfiles::profiles.contains(name));
        // What was written reads back under the same names.
        qDeleteAll(BatteryProfiles::profiles);
        BatteryProfiles::profiles.clear();
        QVERIFY(BatteryProfiles::load());
        QCOMPARE(BatteryProfiles::names(), QStringList({name, "Alpha", "beta"}));
    }

    void saving_a_new_profile_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("serial number typed") << true;
        QTest::newRow("serial number not typed") << false;
    }

    void saving_a_new_profile()
    {
        QFETCH(bool, edited);
        // The other station shows Alpha and has an unsaved edit of its own.
        choose(*b, QStringLiteral("Alpha"));
        b->low_voltage_cutoff = 22.5;
        a->profile_name = QStringLiteral("Gamma");
        a->serial_number = QStringLiteral("G-1");
        a->serial_number_edited = edited;
        a->number_of_cycles = 4;
        a->max_charge_time_s = 5400;
        a->low_voltage_cutoff = 20;
        a->final_voltage = 25.2;
        a->prompt_to_discharge = true;
        a->ir_test_interval_ah = 0.25;

        click_save(*a);
        // A new profile has nothing to overwrite, so saving it asks nothing.
        QVERIFY(boxes.isEmpty());
        const BatteryProfile *record = BatteryProfiles::profiles.value(QStringLiteral("Gamma"));
        QVERIFY(record);
        // A new profile is stored with an empty template, even though the station holds G-1.
        QCOMPARE(record->serial_number_template, QString());
        QCOMPARE(record->number_of_cycles, 4);
        QCOMPARE(record->max_charge_time_s, 5400);
        QCOMPARE(record->brimwell_profile, -1);
        // The file stores the time in whole hours: 5400 s is written as max_charge_time_hr=1, and
        // flags are written as Yes or No.
        QVERIFY(profiles_file().contains("[Gamma]\nserial_number_template=\nnumber_of_cycles=4\n"
                                         "max_charge_time_hr=1\nlow_voltage_cutoff=20\nfinal_voltage=25.2\n"
                                         "detect_full_charge=No\nprompt_to_discharge=Yes\n"
                                         "measure_internal_resistance=Yes\nir_test_interval_ah=0.25\n"
                                         "brimwell_profile=-1\n"));

        // Both stations' combos are refilled, with Gamma after the existing names.
        const QStringList items({"Select Profile...", "Alpha", "beta", "Gamma"});
        QCOMPARE(items_of(*a), items);
        QCOMPARE(items_of(*b), items);
        QCOMPARE(a->ui->cbProfile->currentText(), QStringLiteral("Gamma"));
        QVERIFY(!a->ui->pbSaveProfile->isEnabled());
        QVERIFY(a->ui->pbDeleteProfile->isEnabled());
        // Choosing the new profile took its empty template only when the
        // serial number had not been typed.
        QCOMPARE(a->serial_number, edited ? QStringLiteral("G-1") : QString());
        // The record keeps the exact seconds, 5400, even though the file holds 1.
        QCOMPARE(a->max_charge_time_s, 5400);

        // The refill did not choose Alpha again in the other station.
        QCOMPARE(b->ui->cbProfile->currentText(), QStringLiteral("Alpha"));
        QCOMPARE(b->low_voltage_cutoff, 22.5);
    }

    void a_new_profile_needs_a_usable_serial_number()
    {
        const QByteArray before = profiles_file();
        a->profile_name = QStringLiteral("Gamma");
        // ':' is refused as a file-name character, and the whole save stops: nothing is added to
        // the map, the file or the list.
        a->serial_number = QStringLiteral("G:1");
        click_save(*a);
        QCOMPARE(boxes, QStringList("warning | Error | Serial number contains characters not allowed in filenames. | "
                                    "Ok (Ok)"));
        QVERIFY(!BatteryProfiles::profiles.contains(QStringLiteral("Gamma")));
        QCOMPARE(profiles_file(), before);
        QCOMPARE(items_of(*a), QStringList({"Select Profile...", "Alpha", "beta"}));
    }

    void saving_over_a_profile_with_another_template_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("template_after");
        QTest::addColumn<bool>("edited_after");
        QTest::addColumn<bool>("error");
        // Yes stores the typed serial as the template and clears the edited flag. No keeps the
        // template but saves the other fields. Cancel saves nothing. Yes with '|' adds an error
        // box and saves nothing.
        QTest::newRow("Yes") << "SN5" << int(QMessageBox::Yes) << true << "SN5" << false << false;
        QTest::newRow("No") << "SN5" << int(QMessageBox::No) << true << "AL-" << true << false;
        QTest::newRow("Cancel") << "SN5" << int(QMessageBox::Cancel) << false << "AL-" << true << false;
        QTest::newRow("Yes, unusable serial number") << "SN|5" << int(QMessageBox::Yes) << false << "AL-" << true
                                                     << true;
        // No, so the unusable serial number goes nowhere near a file name.
        QTest::newRow("No, unusable serial number") << "SN|5" << int(QMessageBox::No) << true << "AL-" << true
                                                    << false;
    }

    void saving_over_a_profile_with_another_template()
    {
        QFETCH(QString, serial);
        QFETCH(int, answer);
        QFETCH(bool, written);
        QFETCH(QString, template_after);
        QFETCH(bool, edited_after);
        QFETCH(bool, error);
        choose(*a, QStringLiteral("Alpha"));
        // Edited after choosing, so the serial differs from Alpha's template AL-.
        edit_serial_number(*a, serial);
        a->low_voltage_cutoff = 28;
        a->ui->pbSaveProfile->setEnabled(true);
        const QByteArray before = profiles_file();

        answerer->answer(QMessageBox::StandardButton(answer));
        click_save(*a);
        // The question defaults to No, and Cancel is offered besides Yes and No.
        QStringList expected(QStringLiteral("question | Overwrite Serial Number Template? | Replace serial number "
                                            "template 'AL-' in test profile with '%1'? | Yes No Cancel (No)")
                                 .arg(serial));
        if (error)
            expected << QStringLiteral("warning | Error | Serial number contains characters not allowed in filenames. "
                                       "| Ok (Ok)");
        QCOMPARE(boxes, expected);

        const BatteryProfile *record = BatteryProfiles::profiles.value(QStringLiteral("Alpha"));
        QCOMPARE(record->serial_number_template, template_after);
        QCOMPARE(record->low_voltage_cutoff, written ? 28.0 : 30.0);
        // brimwell_profile is kept from the existing record in every row, since the panel does not
        // set it.
        QCOMPARE(record->brimwell_profile, 5);
        QCOMPARE(a->serial_number_edited, edited_after);
        if (written) {
            QVERIFY(profiles_file().contains("[Alpha]\nserial_number_template=" + template_after.toUtf8()
                                             + "\nnumber_of_cycles=2\n"));
            QVERIFY(profiles_file().contains("low_voltage_cutoff=28\n"));
            // A successful save disables Save again; otherwise it stays enabled for a retry.
            QVERIFY(!a->ui->pbSaveProfile->isEnabled());
        } else {
            QCOMPARE(profiles_file(), before);
            QVERIFY(a->ui->pbSaveProfile->isEnabled());
        }
        QCOMPARE(a->serial_number, serial);
        // Saving over a profile adds no name to the other station's list.
        QCOMPARE(items_of(*b), QStringList({"Select Profile...", "Alpha", "beta"}));
    }

    void saving_with_the_same_template_asks_nothing()
    {
        choose(*a, QStringLiteral("Alpha"));
        a->number_of_cycles = 7;
        a->ui->pbSaveProfile->setEnabled(true);
        // The template still matches AL-, so the save goes straight through without a question.
        click_save(*a);
        QVERIFY(boxes.isEmpty());
        QCOMPARE(BatteryProfiles::profiles.value(QStringLiteral("Alpha"))->number_of_cycles, 7);
        QVERIFY(profiles_file().contains("[Alpha]\nserial_number_template=AL-\nnumber_of_cycles=7\n"));
    }

    void deleting_needs_a_selected_profile()
    {
        // Enabled by hand, since Delete is disabled while the prompt is selected.
        a->ui->pbDeleteProfile->setEnabled(true);
        a->ui->pbDeleteProfile->click();
        QCOMPARE(boxes, QStringList("warning | Error | You must select a profile before it can be deleted. | Ok (Ok)"));
        QCOMPARE(BatteryProfiles::names(), QStringList({"Alpha", "beta"}));
    }

    void deleting_a_profile_that_is_gone()
    {
        choose(*a, QStringLiteral("Alpha"));
        // The profile is removed from the map after being chosen, so the station's delete finds
        // nothing. The single box shows that the lookup comes before any confirmation.
        delete BatteryProfiles::profiles.take(QStringLiteral("Alpha"));
        a->ui->pbDeleteProfile->click();
        QCOMPARE(boxes, QStringList("warning | Error | Cannot find profile 'Alpha' to delete it. | Ok (Ok)"));
    }

    void deleting_answered_no()
    {
        choose(*a, QStringLiteral("Alpha"));
        const QByteArray before = profiles_file();
        answerer->answer(QMessageBox::No);
        a->ui->pbDeleteProfile->click();
        QCOMPARE(boxes, QStringList("question | Are you sure? | Do you really want to delete the profile 'Alpha'? | "
                                    "Yes No (No)"));
        QVERIFY(BatteryProfiles::profiles.contains(QStringLiteral("Alpha")));
        QCOMPARE(profiles_file(), before);
        // Answering No leaves Delete enabled for another try.
        QVERIFY(a->ui->pbDeleteProfile->isEnabled());
    }

    void deleting_a_profile()
    {
        // A third station without a tester, showing a different profile, checks that stations not
        // showing Alpha keep their choice.
        auto c = std::make_unique<TestStation>(nullptr, nullptr);
        choose(*a, QStringLiteral("Alpha"));
        choose(*b, QStringLiteral("Alpha"));
        choose(*c, QStringLiteral("beta"));
        b->low_voltage_cutoff = 22.5;
        c->low_voltage_cutoff = 23.5;

        answerer->answer(QMessageBox::Yes);
        a->ui->pbDeleteProfile->click();
        // The confirmation comes first, then the notice, both as Ok-only or Yes/No boxes without a
        // parent.
        QCOMPARE(boxes, QStringList({"question | Are you sure? | Do you really want to delete the profile 'Alpha'? | "
                                     "Yes No (No)",
                                     "information | Notice | The profile 'Alpha' has been deleted. | Ok (Ok)"}));
        QVERIFY(!BatteryProfiles::profiles.contains(QStringLiteral("Alpha")));
        // No trace of the name is left anywhere in the file.
        QVERIFY(!profiles_file().contains("Alpha"));
        QVERIFY(profiles_file().contains("[beta]"));
        QVERIFY(!a->ui->pbDeleteProfile->isEnabled());

        // Every station's list is refilled: the ones showing Alpha drop to the prompt, and c keeps
        // beta.
        for (const TestStation *station : {a.get(), b.get(), c.get()})
            QCOMPARE(items_of(*station), QStringList({"Select Profile...", "beta"}));
        QCOMPARE(a->ui->cbProfile->currentText(), QStringLiteral("Select Profile..."));
        QCOMPARE(b->ui->cbProfile->currentText(), QStringLiteral("Select Profile..."));
        QCOMPARE(c->ui->cbProfile->currentText(), QStringLiteral("beta"));
        // Nobody's parameters change.
        QCOMPARE(a->profile_name, QStringLiteral("Alpha"));
        QCOMPARE(a->serial_number, QStringLiteral("AL-"));
        QCOMPARE(a->number_of_cycles, 2);
        QCOMPARE(b->low_voltage_cutoff, 22.5);
        QCOMPARE(c->low_voltage_cutoff, 23.5);
    }

    void a_failed_save_claims_no_success()
    {
        // A directory where the file should be: nothing can be written.
        QVERIFY(QFile::remove(BatteryProfiles::file_path()));
        // A directory at the file's path makes every write to it fail.
        QVERIFY(QDir().mkpath(BatteryProfiles::file_path()));
        // The message carries the path with the platform's separators.
        const QString write_error =
            QStringLiteral("warning | Error | Unable to write the battery profiles file (%1). | Ok (Ok)")
                .arg(QDir::toNativeSeparators(BatteryProfiles::file_path()));

        a->profile_name = QStringLiteral("Gamma");
        a->serial_number = QStringLiteral("G-1");
        a->serial_number_edited = true;
        click_save(*a);
        // Only the error appears, with no success box.
        QCOMPARE(boxes, QStringList(write_error));
        // The change is kept in the session and can be saved again.
        QVERIFY(BatteryProfiles::profiles.contains(QStringLiteral("Gamma")));
        QCOMPARE(a->ui->cbProfile->currentText(), QStringLiteral("Gamma"));
        QVERIFY(a->ui->pbSaveProfile->isEnabled());

        boxes.clear();
        choose(*b, QStringLiteral("Alpha"));
        answerer->answer(QMessageBox::Yes);
        b->ui->pbDeleteProfile->click();
        QCOMPARE(boxes, QStringList({"question | Are you sure? | Do you really want to delete the profile 'Alpha'? | "
                                     "Yes No (No)",
                                     write_error}));
        // The file still holds it, so it stays and can be deleted again.
        QVERIFY(BatteryProfiles::profiles.contains(QStringLiteral("Alpha")));
        QCOMPARE(b->ui->cbProfile->currentText(), QStringLiteral("Alpha"));
        QVERIFY(b->ui->pbDeleteProfile->isEnabled());
        // b's list already holds Gamma from a's failed save, taken from the session map.
        QCOMPARE(items_of(*b), QStringList({"Select Profile...", "Alpha", "beta", "Gamma"}));

        // Once the file can be written, both go through.
        QVERIFY(QDir().rmdir(BatteryProfiles::file_path()));
        boxes.clear();
        answerer->answer(QMessageBox::Yes);
        b->ui->pbDeleteProfile->click();
        // The question, then the notice.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.last(), QStringLiteral("information | Notice | The profile 'Alpha' has been deleted. | Ok (Ok)"));
        // The delete writes Gamma too, which until now was held only in the map.
        QVERIFY(profiles_file().contains("[Gamma]"));
        QVERIFY(!profiles_file().contains("[Alpha]"));
    }
};

QTEST_MAIN(TestProfileHandlers)
#include "tst_profilehandlers.moc"
