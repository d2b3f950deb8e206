/*
 * Builds a full test station panel wired to a simulated tester, moves it from charging into
 * discharging by feeding tester lines, forces every message label on, then checks that each named
 * widget exists, is visible and lies inside the panel before grabbing it as an image. Global state
 * (clock, settings and the profile registry) is set before the station is created, so the station
 * starts from known values. The clock is reset only at the end of the slot.
 */
#include "device/kelvane.h"
#include "settings/clock.h"
#include "settings/settings.h"
#include "station/batteryprofiles.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_teststation.h"

#include "support/keptscreenshot.h"
#include "support/simulatedtester.h"
#include "support/stationenvironment.h"
#include "support/stationlogs.h"
#include "support/testerline.h"
#include "support/waitbound.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QtTest>
#include <memory>

// Renders a station panel in the middle of a discharge, every message label
// shown, and checks that every widget of the form is on it. With
// BT_SCREENSHOT_DIR set, the picture is written there as station_panel.png.
class TestScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void station_panel()
    {
        StationEnvironment environment;
        QVERIFY(environment.ok());
        // Pins the clock so the times shown on the panel do not depend on when the test runs; a
        // failed check returns early and leaves it pinned.
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0)));
        Settings::set_show_debug_info(true);
        Settings::set_log_directory(QStringLiteral("/home/tech/battery logs"));
        auto *profile = new BatteryProfile;
        profile->name = QStringLiteral("Pack A");
        profile->serial_number_template = QStringLiteral("PA-");
        profile->number_of_cycles = 3;
        profile->max_charge_time_s = 6 * 3600;
        profile->low_voltage_cutoff = 19.5;
        profile->final_voltage = 25.2;
        // Registered before the station exists, so the profile combo can later be selected by the
        // name "Pack A".
        BatteryProfiles::profiles.insert(profile->name, profile);

        SimulatedTester sim;
        QVERIFY(sim.is_open());
        // The link talks to the simulator's slave end, so every line the simulator sends reaches
        // the station through it.
        auto *link = new Kelvane(sim.slave_name());
        auto station = std::make_unique<TestStation>(nullptr, link);
        station->ui->cbProfile->setCurrentText(QStringLiteral("Pack A"));
        station->serial_number = QStringLiteral("PA-0042");
        station->parameters_to_widgets();
        QVERIFY(open_fresh_logs(*station, environment.path("a.csv"), environment.path("a.txt")));
        // Each line must be delivered before the phase switch that follows, so the station has a
        // reading in the phase it leaves.
        QVERIFY(send_tester_line(sim, *link, 1000));
        station->switch_phase(TestStation::Charging, QStringLiteral("User clicked 'Start'."));
        QVERIFY(send_tester_line(sim, *link, 1000));
        station->switch_phase(TestStation::Discharging, QStringLiteral("User clicked 'Skip'"));
        // Thirty lines during the discharge give the panel readings to show in its results.
        for (int i = 0; i < 30; ++i)
            QVERIFY(send_tester_line(sim, *link, 60000));
        // The point is added directly to the current cycle, so the display must be refreshed
        // before it appears.
        station->current_cycle->ir_series.add_point(0.5, 98);
        station->refresh_display();
        station->color_combo.setCurrentIndex(5);

        station->show();
        // Painting and geometry checks are only meaningful once the window is exposed; this fails
        // after wait_bound_ms.
        QVERIFY(QTest::qWaitForWindowExposed(station.get(), wait_bound_ms));
        station->slot_blink(true);

        // Every message label, so that the picture shows all their texts.
        const Ui_TestStation *ui = station->ui;
        for (QWidget *label : {ui->laKelvaneStatus, ui->laKelvaneIsStuck, ui->laLostCommunication,
                               ui->laBlankSerialNumber, ui->laBadSerialNumber, ui->laBlankName, ui->laBadName,
                               ui->laNotCharging, ui->laNotDischarging})
            label->show();
        // Showing labels only schedules a relayout; activating it now gives the newly shown labels
        // their final geometry before the bounds check reads it.
        station->layout()->activate();
        const QStringList names = {
            "frSummary", "laStationID", "laPhase", "pbStartSkip", "pbNewTest", "pbLoadLog", "pbGeneratePDF",
            "pbExpandCollapse", "pbClose", "laSerialNumberCaption", "leSerialNumber", "frame", "laVoltage",
            "laCurrent", "laCummAmpHours2", "laCycleNumber", "laKelvaneStatus", "laKelvaneIsStuck",
            "laLostCommunication", "laBlankSerialNumber", "laBadSerialNumber", "laBlankName", "laBadName",
            "laNotCharging", "laNotDischarging", "frDetails", "frTestParameters", "frame_2", "laTestParameters",
            "cbProfile", "frSaveDelete", "pbSaveProfile", "pbDeleteProfile", "line_9", "frame_3", "laProfileName",
            "line", "laNumberOfCycles", "sbNumberOfCycles", "line_5", "cbPromptToDischarge", "leProfileName",
            "line_2", "laMaxChargeTime", "frMaxChargeTime", "leMaxChargeTime", "laMaxChargeTimeUnits", "line_6",
            "cbDetectFullCharge", "frDirectory", "laPathForLogFile", "pbDirectory", "line_3", "laLowVoltageCutoff",
            "frLowVoltageCutoff", "leLowVoltageCutoff", "laLowVoltageCutoffUnits", "line_7",
            "cbMeasureInternalResistance", "laDirectory", "line_4", "laFinalCharge", "frFinalCharge",
            "leFinalCharge", "laFinalChargeUnits", "line_8", "frInternalResistance", "laInternalResistanceInterval",
            "leInternalResistanceTestIntervalAh", "laInternalResistanceIntervalUnits", "frTestResults",
            "laTestResults", "line_10", "laCummAmpHours", "laCummWattHours", "laIntResistance", "laElapsedTime"};
        // The panel rectangle and each widget's mapped origin are both in station coordinates, so
        // containment means the widget is not clipped by the panel edge.
        const QRect panel = station->rect();
        for (const QString &name : names) {
            const auto *widget = station->findChild<QWidget *>(name);
            // Each message names the widget, so a failure shows which one is missing, hidden or
            // outside.
            QVERIFY2(widget, qPrintable(name));
            QVERIFY2(widget->isVisible(), qPrintable(name));
            const QRect area(widget->mapTo(station.get(), QPoint(0, 0)), widget->size());
            QVERIFY2(panel.contains(area), qPrintable(name));
        }

        const QImage image = station->grab().toImage();
        // The image size is in device pixels, so this equality holds at a device pixel ratio of 1.
        QCOMPARE(image.size(), station->size());
        QVERIFY(keep_screenshot(image, QStringLiteral("station_panel.png")));
        Clock::reset();
    }
};

// Creates the application and runs each private slot; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
