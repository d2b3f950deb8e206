/*
 * Qt Test suite for the TestStation panel. Each test builds a station either with a
 * SimulatedTester behind a Kelvane link, or as a preview with no link, then inspects its fields,
 * child widgets, emitted signals and the global test_stations list. init gives every test a fresh
 * StationEnvironment and pins Clock to a fixed moment. cleanup drops the simulator and
 * environment, restores the clock and checks that test_stations is empty, so each test must have
 * destroyed its stations by the time it returns. Tester data reaches a station through
 * send_tester_line, which has the simulator answer the link.
 */
#include "device/kelvane.h"
#include "settings/clock.h"
#include "settings/gui.h"
#include "settings/settings.h"
#include "settings/selectionkillerdelegate.h"
#include "settings/tooltips.h"
#include "station/batteryprofiles.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_teststation.h"

#include "support/simulatedtester.h"
#include "support/stationenvironment.h"
#include "support/stationlogs.h"
#include "support/testerline.h"
#include "support/waitbound.h"

#include <QDoubleValidator>
#include <QPointer>
#include <QSignalSpy>
#include <QSerialPort>
#include <QtTest>
#include <memory>

// The station panel as a whole: names, the state construction leaves, the
// colour selector, identity changes, the close request and destruction.
class TestStationPanel : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and reset in cleanup, so no test sees another's settings or files.
    std::unique_ptr<StationEnvironment> environment;
    // Holds the simulator whose slave port the station's link is opened on. It is replaced on
    // every station_with_tester call and reset in cleanup before the environment.
    std::unique_ptr<SimulatedTester> sim;
    Kelvane *link = nullptr;  // owned by the station

    // Returns null when the simulator's port did not open, which callers turn into a failure with
    // QVERIFY(station). The link is also kept in a member so that tests can push lines through it
    // after construction.
    std::unique_ptr<TestStation> station_with_tester()
    {
        sim = std::make_unique<SimulatedTester>();
        if (!sim->is_open())
            return nullptr;
        link = new Kelvane(sim->slave_name());
        return std::make_unique<TestStation>(nullptr, link);
    }

    // A null tester link makes a preview station, named "Preview N" from a global counter.
    static std::unique_ptr<TestStation> preview_station()
    {
        return std::make_unique<TestStation>(nullptr, nullptr);
    }

    // Expected tooltip for a help id: its text from tooltip_texts wrapped in <qt> tags. An id
    // absent from the map yields the tags around empty text.
    static QString tooltip_of(qint32 id) { return QStringLiteral("<qt>") + tooltip_texts.value(id) + QStringLiteral("</qt>"); }

    // Pixel width of the text in the widget's current font. The fixed widths below are derived
    // from it, so they follow whatever font the platform supplies.
    static int width_of(const QString &text, const QWidget *widget)
    {
        return QFontMetrics(widget->font()).horizontalAdvance(text);
    }

private slots:
    void init()
    {
        environment = std::make_unique<StationEnvironment>();
        QVERIFY(environment->ok());
        // A fixed date and time keeps any time-stamped output the same on every run.
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
    }

    void cleanup()
    {
        sim.reset();
        environment.reset();
        Clock::reset();
        // Stations are locals destroyed when a test returns, so a station still listed here means
        // one leaked past its test.
        QVERIFY(test_stations.isEmpty());
    }

    // Numbers are checked relative to preview_station_count because earlier tests create previews
    // too. Destroying the first preview frees nothing: the third takes before+3, and the second
    // keeps before+2. A preview reports "Preview Only" as its tester port and no charger port.
    void preview_numbers_are_never_reused()
    {
        const int before = preview_station_count;
        auto first = preview_station();
        auto second = preview_station();
        QCOMPARE(first->name(), QStringLiteral("Preview %1").arg(before + 1));
        QCOMPARE(second->name(), QStringLiteral("Preview %1").arg(before + 2));
        first.reset();
        auto third = preview_station();
        QCOMPARE(third->name(), QStringLiteral("Preview %1").arg(before + 3));
        QCOMPARE(second->name(), QStringLiteral("Preview %1").arg(before + 2));
        QCOMPARE(third->tester_port_name(), QStringLiteral("Preview Only"));
        QCOMPARE(third->charger_port_name(), QString());
    }

    // Before any tester line arrives the station is "Station -1", and its label adds a leading
    // thin space (U+2009). Once the simulator reports the id text "0x1F", the name becomes
    // "Station 31", so the hex text is read as a number (0x1F = 31).
    void a_tester_names_the_station()
    {
        auto station = station_with_tester();
        QVERIFY(station);
        QCOMPARE(station->name(), QStringLiteral("Station -1"));
        QCOMPARE(station->ui->laStationID->text(), QStringLiteral("\u2009Station -1"));
        QSerialPort named;  // the name as the serial library gives it back
        named.setPortName(sim->slave_name());
        QCOMPARE(station->tester_port_name(), named.portName());
        QCOMPARE(station->charger_port_name(), QString());
        sim->id_text = QStringLiteral("0x1F");
        QVERIFY(send_tester_line(*sim, *link, 1000));
        QCOMPARE(station->name(), QStringLiteral("Station 31"));
        QCOMPARE(station->ui->laStationID->text(), QStringLiteral("\u2009Station 31"));
    }

    // One row with a simulated tester and one preview, so both construction paths are checked
    // against the same expectations.
    void state_after_construction_data()
    {
        QTest::addColumn<bool>("with_tester");
        QTest::newRow("tester") << true;
        QTest::newRow("preview") << false;
    }

    // Two profiles are registered before construction so that the selector's order can be checked.
    // "Alpha" is expected before "beta" after the placeholder, even though "beta" was inserted
    // first. The log directory is made long enough to force the directory label to cut it.
    void state_after_construction()
    {
        QFETCH(bool, with_tester);
        // Hands a heap-allocated profile to the global BatteryProfiles map under its own name.
        auto put = [](const QString &name, const QString &serial_template) {
            auto *record = new BatteryProfile;
            record->name = name;
            record->serial_number_template = serial_template;
            BatteryProfiles::profiles.insert(name, record);
        };
        put(QStringLiteral("beta"), QStringLiteral("B"));
        put(QStringLiteral("Alpha"), QStringLiteral("A"));
        // Far wider than the label in any font, so that it is always cut.
        Settings::set_log_directory(environment->path(QStringLiteral("logs/%1/%2").arg(QString(120, QLatin1Char('x')),
                                                                                       QString(120, QLatin1Char('y')))));

        auto station = with_tester ? station_with_tester() : preview_station();
        QVERIFY(station);
        Ui_TestStation *ui = station->ui;

        // Construction alone registers the station in the global list, for testers and previews
        // alike.
        QVERIFY(test_stations.contains(station.get()));
        QCOMPARE(station->tester, with_tester ? link : nullptr);
        QCOMPARE(station->charger, nullptr);
        QCOMPARE(station->current_phase, int(TestStation::ConfigureTest));
        QCOMPARE(station->no_data_text, QStringLiteral("---"));
        QCOMPARE(station->full_charge_test_interval_s, 300);
        QCOMPARE(station->max_charge_time_s, 21600);
        QCOMPARE(station->low_voltage_cutoff, 19.0);
        QCOMPARE(station->ir_test_interval_ah, 0.5);
        QCOMPARE(station->number_of_cycles, 1);
        QVERIFY(station->measure_internal_resistance);
        QVERIFY(!station->detect_full_charge);
        QVERIFY(!station->prompt_to_discharge);
        // A tester station keeps preview_number 0. A preview takes the counter's current value, so
        // the counter was advanced for it during construction.
        QCOMPARE(station->preview_number, with_tester ? 0 : preview_station_count);

        // Checking the internal-resistance box during construction ran its
        // slot, which enabled Save.
        QVERIFY(ui->pbSaveProfile->isEnabled());
        QVERIFY(!ui->pbDeleteProfile->isEnabled());
        QVERIFY(ui->cbMeasureInternalResistance->isChecked());
        QVERIFY(ui->laInternalResistanceInterval->isEnabled());
        QVERIFY(ui->leInternalResistanceTestIntervalAh->isEnabled());
        QCOMPARE(ui->leInternalResistanceTestIntervalAh->text(), QStringLiteral("0.5"));

        // New Test and the serial-number field are enabled only when a tester is attached.
        // Start/Skip and full-charge detection start disabled whichever kind is built.
        QCOMPARE(ui->pbNewTest->isEnabled(), with_tester);
        QCOMPARE(ui->leSerialNumber->isEnabled(), with_tester);
        QVERIFY(!ui->pbStartSkip->isEnabled());
        QVERIFY(!ui->cbDetectFullCharge->isEnabled());
        QVERIFY(!ui->cbDetectFullCharge->isChecked());
        QVERIFY(!ui->cbPromptToDischarge->isChecked());
        // All of these status and warning labels start hidden. The message names the first one
        // that does not.
        for (QWidget *hidden : {ui->laKelvaneStatus, ui->laKelvaneIsStuck, ui->laLostCommunication, ui->laNotCharging,
                                ui->laNotDischarging})
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        QVERIFY(!ui->frDetails->isHidden());
        // The details frame starts expanded, so the toggle button shows an up-pointing triangle
        // (U+25B2).
        QCOMPARE(ui->pbExpandCollapse->text(), QStringLiteral("\u25b2"));

        QStringList items;
        for (int i = 0; i < ui->cbProfile->count(); ++i)
            items << ui->cbProfile->itemText(i);
        // The placeholder comes first and stays selected, so no profile is loaded at construction.
        QCOMPARE(items, QStringList({"Select Profile...", "Alpha", "beta"}));
        QCOMPARE(ui->cbProfile->currentText(), QStringLiteral("Select Profile..."));

        // Each numeric field is expected to have a QDoubleValidator parented to the station,
        // ranging from 0 to top with the given decimals. For example, max charge time accepts 0 to
        // 1000 with one decimal place.
        struct Expected { QLineEdit *field; double top; int decimals; };
        for (const Expected &e : {Expected{ui->leMaxChargeTime, 1000, 1}, Expected{ui->leLowVoltageCutoff, 100, 3},
                                  Expected{ui->leFinalCharge, 100, 3},
                                  Expected{ui->leInternalResistanceTestIntervalAh, 100, 1}}) {
            const auto *validator = qobject_cast<const QDoubleValidator *>(e.field->validator());
            QVERIFY2(validator, qPrintable(e.field->objectName()));
            QCOMPARE(validator->bottom(), 0.0);
            QCOMPARE(validator->top(), e.top);
            QCOMPARE(validator->decimals(), e.decimals);
            QCOMPARE(validator->parent(), station.get());
        }

        // The all-cycles box is tristate and starts Checked. It, serial_number_label and
        // color_combo all have no parent right after construction.
        QVERIFY(station->all_cycles_checkbox.isTristate());
        QCOMPARE(station->all_cycles_checkbox.checkState(), Qt::Checked);
        QCOMPARE(station->all_cycles_checkbox.parent(), nullptr);
        QCOMPARE(station->serial_number_label.parent(), nullptr);
        QCOMPARE(station->color_combo.parent(), nullptr);

        // The station copies the log directory from Settings when it is built.
        QCOMPARE(station->log_directory, Settings::log_directory());
        // Shown cut to fit, with the whole path in the tooltip.
        const QString shown = ui->laDirectory->text();
        // The shown text must end in "..." while the tooltip holds the whole path. The next check
        // confirms that the text before the dots is a true prefix of that path.
        QVERIFY2(shown.endsWith("...") && ui->laDirectory->toolTip() == Settings::log_directory(), qPrintable(shown));
        QVERIFY(Settings::log_directory().startsWith(shown.chopped(3)));

        // The readout labels are enlarged from the default size, not bold.
        const int size = int(ui->laNotCharging->font().pointSizeF() * 1.2);
        for (QLabel *label : {ui->laStationID, ui->laPhase, ui->laVoltage, ui->laCurrent, ui->laCummAmpHours2,
                              ui->laCycleNumber}) {
            QCOMPARE(label->font().pointSize(), size);
            QCOMPARE(label->font().family(), ui->laNotCharging->font().family());
            QVERIFY(!label->font().bold());
            QVERIFY(!label->font().italic());
        }
    }

    // The status label should appear only when debug info is on and a tester is attached. The
    // preview row shows that the setting alone is not enough.
    void debug_info_shows_the_tester_status_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("with_tester");
        QTest::addColumn<bool>("shown");
        QTest::newRow("debug, tester") << true << true << true;
        QTest::newRow("debug, preview") << true << false << false;
        QTest::newRow("no debug, tester") << false << true << false;
    }

    void debug_info_shows_the_tester_status()
    {
        QFETCH(bool, debug);
        QFETCH(bool, with_tester);
        QFETCH(bool, shown);
        // Set before the station is built, since the label's visibility is checked straight after
        // construction.
        Settings::set_show_debug_info(debug);
        auto station = with_tester ? station_with_tester() : preview_station();
        QVERIFY(station);
        QCOMPARE(!station->ui->laKelvaneStatus->isHidden(), shown);
    }

    // Each named child must carry the help text for its id. A caption and its field, or a field
    // and its units label, share one id. The colour selector is not looked up by name and is
    // checked on its own. The two section headers and the serial-number label must have no
    // tooltip.
    void tooltips_come_from_the_help_page()
    {
        auto station = station_with_tester();
        QVERIFY(station);
        const QList<QPair<const char *, qint32>> table = {
            {"laStationID", HelpStationName}, {"laPhase", HelpPhase}, {"pbStartSkip", HelpStartSkip},
            {"pbNewTest", HelpNewTest}, {"pbLoadLog", HelpLoadLog}, {"pbGeneratePDF", HelpGeneratePdf},
            {"pbClose", HelpClose}, {"pbExpandCollapse", HelpExpandCollapse},
            {"laSerialNumberCaption", HelpSerialNumber}, {"leSerialNumber", HelpSerialNumber},
            {"laVoltage", HelpVoltage}, {"laCycleNumber", HelpCycle}, {"laProfileName", HelpProfileName},
            {"leProfileName", HelpProfileName}, {"laNumberOfCycles", HelpNumberOfCycles},
            {"sbNumberOfCycles", HelpNumberOfCycles}, {"laMaxChargeTime", HelpMaxChargeTime},
            {"leMaxChargeTime", HelpMaxChargeTime}, {"laMaxChargeTimeUnits", HelpMaxChargeTime},
            {"laLowVoltageCutoff", HelpLowVoltageCutoff}, {"leLowVoltageCutoff", HelpLowVoltageCutoff},
            {"laLowVoltageCutoffUnits", HelpLowVoltageCutoff}, {"laFinalCharge", HelpFinalCharge},
            {"leFinalCharge", HelpFinalCharge}, {"laFinalChargeUnits", HelpFinalCharge},
            {"cbProfile", HelpProfileSelector}, {"pbSaveProfile", HelpSaveProfile},
            {"pbDirectory", HelpLogPathButton}, {"cbPromptToDischarge", HelpPromptToDischarge},
            {"cbDetectFullCharge", HelpDetectFullCharge},
            {"cbMeasureInternalResistance", HelpMeasureInternalResistance},
            {"laInternalResistanceInterval", HelpIrInterval},
            {"leInternalResistanceTestIntervalAh", HelpIrInterval},
            {"laInternalResistanceIntervalUnits", HelpIrInterval}, {"laCummAmpHours2", HelpAmpHours},
            {"laCummAmpHours", HelpAmpHours}, {"laCummWattHours", HelpWattHours},
            {"laIntResistance", HelpInternalResistance}, {"laElapsedTime", HelpElapsedTime},
            {"pbDeleteProfile", HelpDeleteProfile},
        };
        for (const auto &row : table) {
            // findChild searches the whole child tree by object name. A missing widget fails with
            // that name as the message.
            auto *widget = station->findChild<QWidget *>(QString::fromLatin1(row.first));
            QVERIFY2(widget, row.first);
            QCOMPARE(widget->toolTip(), tooltip_of(row.second));
        }
        QCOMPARE(station->color_combo.toolTip(), tooltip_of(HelpStationColor));
        QCOMPARE(station->ui->laTestParameters->toolTip(), QString());
        QCOMPARE(station->ui->laTestResults->toolTip(), QString());
        QCOMPARE(station->serial_number_label.toolTip(), QString());
    }

    // All fixed sizes derive from w, the width of 23 digits in the section-header font. h is that
    // header's minimum height. g is the max-charge-time caption's hint width. w2 is what remains
    // of w after a caption and the grid spacing. w3 is w minus two thirds of w, minus h, minus two
    // layout spacings. i fits "Preview 00" with a thin space on each side. For example, w = 230, g
    // = 100 and spacing 6 give w2 = 124.
    void fixed_sizes()
    {
        auto station = station_with_tester();
        QVERIFY(station);
        Ui_TestStation *ui = station->ui;
        const int w = width_of(QStringLiteral("12345678901234567890123"), ui->laTestParameters);
        const int h = ui->laTestParameters->minimumSizeHint().height();
        const int g = ui->laMaxChargeTime->minimumSizeHint().width();
        const int w2 = w - g - ui->gridLayout->horizontalSpacing();
        const int w3 = w - (2 * w / 3) - h - 2 * ui->horizontalLayout_7->spacing();
        const int i = width_of(QStringLiteral("\u2009Preview 00\u2009"), ui->laStationID);
        QVERIFY(w > 0 && w3 > 0);

        // Each rule pairs a widget list with the one width that every listed widget must use for
        // both its minimum and maximum. The station itself is 4w + 78. Half-width buttons and
        // readouts use w / 2, which is truncated for odd w.
        const QList<QPair<QList<QWidget *>, int>> widths = {
            {{station.get()}, 4 * w + 78},
            {{ui->laTestParameters, ui->laProfileName, ui->leProfileName, ui->frDirectory, ui->laDirectory,
              ui->cbProfile, ui->frSaveDelete, ui->cbPromptToDischarge, ui->cbDetectFullCharge,
              ui->cbMeasureInternalResistance, ui->frInternalResistance, ui->laTestResults, ui->laCummAmpHours,
              ui->laCummWattHours, ui->laIntResistance, ui->laElapsedTime, ui->laPhase, ui->leSerialNumber},
             w},
            {{ui->laNumberOfCycles, ui->laMaxChargeTime, ui->laLowVoltageCutoff, ui->laFinalCharge}, g},
            {{ui->sbNumberOfCycles, ui->frMaxChargeTime, ui->frLowVoltageCutoff, ui->frFinalCharge}, w2},
            {{ui->laMaxChargeTimeUnits, ui->laLowVoltageCutoffUnits, ui->laFinalChargeUnits}, h},
            {{ui->laInternalResistanceInterval},
             ui->cbMeasureInternalResistance->minimumSizeHint().height()
                 + width_of(QStringLiteral("every "), ui->laInternalResistanceInterval)},
            {{ui->leInternalResistanceTestIntervalAh}, w3},
            {{ui->laStationID, ui->laSerialNumberCaption}, i},
            {{ui->pbStartSkip, ui->pbNewTest, ui->pbLoadLog, ui->pbGeneratePDF, ui->laVoltage, ui->laCurrent,
              ui->laCummAmpHours2, ui->laCycleNumber},
             w / 2},
            {{&station->color_combo},
             width_of(QStringLiteral("Preview 000"), &station->color_combo)
                 + station->color_combo.minimumSizeHint().height()},
        };
        for (const auto &rule : widths) {
            for (QWidget *widget : rule.first) {
                // On failure, the message names the widget, its actual range and the wanted width,
                // since one check covers many widgets.
                QVERIFY2(widget->minimumWidth() == rule.second && widget->maximumWidth() == rule.second,
                         qPrintable(QStringLiteral("%1: %2..%3, wanted %4")
                                        .arg(widget->objectName())
                                        .arg(widget->minimumWidth())
                                        .arg(widget->maximumWidth())
                                        .arg(rule.second)));
            }
        }
        // These three buttons must be square, with a side equal to their own hint height.
        for (QWidget *square : {static_cast<QWidget *>(ui->pbDirectory), static_cast<QWidget *>(ui->pbClose),
                                static_cast<QWidget *>(ui->pbExpandCollapse)}) {
            const int side = square->minimumSizeHint().height();
            QCOMPARE(square->minimumSize(), QSize(side, side));
            QCOMPARE(square->maximumSize(), QSize(side, side));
        }
    }

    // A new station starts on index 0, black. There is one item per table entry, each labelled
    // with the station name and carrying the colour as data and background, with its contrast
    // colour as foreground. The ID label is filled black with white text, and the selector's style
    // sheet repeats both colours as hex.
    void colour_selector_after_construction()
    {
        auto station = station_with_tester();
        QVERIFY(station);
        QCOMPARE(station->color, QColor(0, 0, 0));
        QCOMPARE(station->color_combo.count(), station_color_count);
        QCOMPARE(station->color_combo.currentIndex(), 0);
        // Every station's selector is expected to use the one shared global delegate.
        QCOMPARE(station->color_combo.itemDelegate(), &selection_killer_delegate);
        for (int i = 0; i < station_color_count; ++i) {
            QCOMPARE(station->color_combo.itemText(i), QStringLiteral("Station -1"));
            QCOMPARE(station->color_combo.itemData(i).value<QColor>(), station_colors[i]);
            QCOMPARE(station->color_combo.itemData(i, Qt::BackgroundRole).value<QColor>(), station_colors[i]);
            QCOMPARE(station->color_combo.itemData(i, Qt::ForegroundRole).value<QColor>(),
                     contrast_text_color(station_colors[i]));
        }
        const QPalette palette = station->ui->laStationID->palette();
        QCOMPARE(palette.color(QPalette::Window), QColor(0, 0, 0));
        QCOMPARE(palette.color(QPalette::WindowText), QColor(255, 255, 255));
        QVERIFY(station->ui->laStationID->autoFillBackground());
        QCOMPARE(station->color_combo.styleSheet(),
                 QStringLiteral("QComboBox { color: #ffffff; background-color: #000000; }"));
    }

    // The loop runs over station_color_count, so the expected lists must hold at least that many
    // entries. Every entry must be fully opaque. white_text records which entries get white
    // contrast text: the first two get white, and the entries at indices 2 to 4 get black.
    void the_colour_table()
    {
        const QList<QColor> expected = {QColor(0, 0, 0),     QColor(87, 49, 5),   QColor(255, 0, 0),
                                        QColor(255, 127, 0), QColor(255, 255, 0), QColor(0, 127, 0),
                                        QColor(0, 0, 255),   QColor(148, 0, 211), QColor(134, 136, 138)};
        const QList<bool> white_text = {true, true, false, false, false, true, true, true, false};
        for (int i = 0; i < station_color_count; ++i) {
            QCOMPARE(station_colors[i], expected.at(i));
            QCOMPARE(station_colors[i].alpha(), 255);
            QCOMPARE(contrast_text_color(station_colors[i]) == QColor(255, 255, 255), white_text.at(i));
        }
    }

    // Two cycles exist before the spy starts. Choosing index 6, (0,0,255), must emit exactly one
    // repaint request and give every series of every cycle a solid pen one pixel wide in that
    // colour. It must also recolour the ID label and the selector. A cycle started afterwards
    // picks up the colour too. Index 4 is light enough to switch the label text to black.
    void choosing_a_colour_repaints_every_cycle()
    {
        auto station = station_with_tester();
        QVERIFY(station);
        station->start_new_cycle();
        station->start_new_cycle();
        QSignalSpy repaint(station.get(), &TestStation::sig_repaint_chart_request);

        station->color_combo.setCurrentIndex(6);
        QCOMPARE(station->color, QColor(0, 0, 255));
        QCOMPARE(repaint.count(), 1);
        for (const TestCycle *cycle : qAsConst(station->cycles)) {
            for (const Series *series : {&cycle->voltage_series, &cycle->current_series, &cycle->ir_series}) {
                QCOMPARE(series->pen, QPen(QColor(0, 0, 255)));
                QCOMPARE(series->pen.width(), 1);
                QCOMPARE(series->pen.style(), Qt::SolidLine);
            }
        }
        QCOMPARE(station->ui->laStationID->palette().color(QPalette::Window), QColor(0, 0, 255));
        QCOMPARE(station->ui->laStationID->palette().color(QPalette::WindowText), QColor(255, 255, 255));
        QCOMPARE(station->color_combo.styleSheet(),
                 QStringLiteral("QComboBox { color: #ffffff; background-color: #0000ff; }"));

        // Later cycles take the chosen colour too.
        station->start_new_cycle();
        QCOMPARE(station->cycles.last()->voltage_series.pen.color(), QColor(0, 0, 255));

        station->color_combo.setCurrentIndex(4);
        QCOMPARE(station->ui->laStationID->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    }

    // fill_color_combo rebuilds the items but must keep index 3, (255,127,0), on the station, its
    // cycles and its label. It must also not ask for a repaint.
    void a_refill_keeps_the_colour()
    {
        auto station = station_with_tester();
        QVERIFY(station);
        station->start_new_cycle();
        station->color_combo.setCurrentIndex(3);
        QSignalSpy repaint(station.get(), &TestStation::sig_repaint_chart_request);

        station->fill_color_combo();
        QCOMPARE(station->color_combo.currentIndex(), 3);
        QCOMPARE(station->color_combo.count(), station_color_count);
        QCOMPARE(station->color, QColor(255, 127, 0));
        QCOMPARE(station->cycles.first()->voltage_series.pen.color(), QColor(255, 127, 0));
        QCOMPARE(station->ui->laStationID->palette().color(QPalette::Window), QColor(255, 127, 0));

        // An index outside the table, as a clearing selector sends, is ignored.
        for (int index : {-1, station_color_count}) {
            // The slot is called by name through the meta-object, as a signal connection would
            // reach it. invokeMethod returns false if no such slot exists.
            QVERIFY(QMetaObject::invokeMethod(station.get(), "slot_color_change", Q_ARG(int, index)));
            QCOMPARE(station->color, QColor(255, 127, 0));
        }
        // Neither the refill nor the out-of-range indices may request a repaint.
        QCOMPARE(repaint.count(), 0);
    }

    // With no log open, a new id of 12 only relabels the selector's items. No id-change signal is
    // sent, no repaint is requested, series names stay as they were, and the chosen colour and
    // index are kept.
    void identity_change_without_a_log_only_renames_the_selector()
    {
        auto station = station_with_tester();
        QVERIFY(station);
        station->color_combo.setCurrentIndex(2);
        station->start_new_cycle();
        station->cycles.first()->voltage_series.name = QStringLiteral("old");
        QSignalSpy id_change(station.get(), &TestStation::sig_id_change);
        QSignalSpy repaint(station.get(), &TestStation::sig_repaint_chart_request);

        sim->id_text = QStringLiteral("12");
        QVERIFY(send_tester_line(*sim, *link, 1000));
        QCOMPARE(id_change.count(), 0);
        QCOMPARE(repaint.count(), 0);
        QCOMPARE(station->cycles.first()->voltage_series.name, QStringLiteral("old"));
        for (int i = 0; i < station->color_combo.count(); ++i)
            QCOMPARE(station->color_combo.itemText(i), QStringLiteral("Station 12"));
        QCOMPARE(station->color_combo.currentIndex(), 2);
        QCOMPARE(station->color, QColor(255, 0, 0));
    }

    // With a log open, a new id of 9 must emit sig_id_change before the repaint request. The
    // lambdas connected below record that order. Voltage and current series take the bare id as
    // their name, while IR series keep the name set beforehand.
    void identity_change_with_an_open_log_renames_the_series()
    {
        auto station = station_with_tester();
        QVERIFY(station);
        QVERIFY(open_fresh_logs(*station, environment->path("a.csv"), environment->path("a.txt")));
        station->start_new_cycle();
        station->start_new_cycle();
        for (TestCycle *cycle : qAsConst(station->cycles))
            cycle->ir_series.name = QStringLiteral("ir");
        QSignalSpy id_change(station.get(), &TestStation::sig_id_change);
        QSignalSpy repaint(station.get(), &TestStation::sig_repaint_chart_request);
        QList<QString> order;
        connect(station.get(), &TestStation::sig_id_change, [&order] { order << "id"; });
        connect(station.get(), &TestStation::sig_repaint_chart_request, [&order] { order << "repaint"; });

        sim->id_text = QStringLiteral("9");
        QVERIFY(send_tester_line(*sim, *link, 1000));
        QCOMPARE(id_change.count(), 1);
        QCOMPARE(repaint.count(), 1);
        QCOMPARE(order, QList<QString>({"id", "repaint"}));
        for (const TestCycle *cycle : qAsConst(station->cycles)) {
            QCOMPARE(cycle->voltage_series.name, QStringLiteral("9"));
            QCOMPARE(cycle->current_series.name, QStringLiteral("9"));
            QCOMPARE(cycle->ir_series.name, QStringLiteral("ir"));
        }
        QCOMPARE(station->color_combo.itemText(0), QStringLiteral("Station 9"));

        // The same identity again is no change.
        QVERIFY(send_tester_line(*sim, *link, 1000));
        QCOMPARE(id_change.count(), 1);
    }

    // Clicking Close only emits sig_close_request, with the station as its argument. The station
    // stays listed, so destroying it is left to whoever handles the signal.
    void close_asks_the_owner()
    {
        auto station = preview_station();
        QSignalSpy close_request(station.get(), &TestStation::sig_close_request);
        station->ui->pbClose->click();
        QCOMPARE(close_request.count(), 1);
        QCOMPARE(close_request.first().first().value<TestStation *>(), station.get());
        QVERIFY(test_stations.contains(station.get()));
    }

    // Destroying the station must delete its link and remove the station from the list. It must
    // also send the tester one more 'O' command, and that must be the last byte the simulator
    // receives.
    void destruction_switches_the_tester_off_first()
    {
        auto station = station_with_tester();
        QVERIFY(station);
        // A first line lets the link finish its exchange with the simulator before its state is
        // changed.
        QVERIFY(send_tester_line(*sim, *link, 1000));
        // Charging, so that Off is a change the tester must be told.
        link->set_state(Kelvane::Charge);
        QTRY_COMPARE_WITH_TIMEOUT(sim->state_letter, 'C', wait_bound_ms);
        QVERIFY(open_fresh_logs(*station, environment->path("b.csv"), environment->path("b.txt")));
        station->start_new_cycle();

        const int offs_before = sim->command_count('O');
        QPointer<Kelvane> watched(link);
        // Kept only to compare against the list after deletion; it is never dereferenced.
        TestStation *raw = station.get();
        station.reset();
        QVERIFY(watched.isNull());
        QVERIFY(!test_stations.contains(raw));
        // The byte can only have reached the tester while the port was open.
        QTRY_COMPARE_WITH_TIMEOUT(sim->command_count('O'), offs_before + 1, wait_bound_ms);
        QCOMPARE(sim->received.right(1), QByteArray("O"));
    }

    // Removing a station from the middle or the front leaves the others in their original order.
    void a_station_leaves_the_list_in_any_order()
    {
        auto first = preview_station();
        auto second = preview_station();
        auto third = preview_station();
        second.reset();
        QCOMPARE(test_stations, QList<TestStation *>({first.get(), third.get()}));
        first.reset();
        QCOMPARE(test_stations, QList<TestStation *>({third.get()}));
    }
};

QTEST_MAIN(TestStationPanel)
#include "tst_stationpanel.moc"
