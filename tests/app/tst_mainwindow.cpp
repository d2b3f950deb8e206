/*
 * Qt Test suite that drives the main window end to end and checks its title, menus, chart
 * controls, station column layout, timers, dialogs and what simulated serial testers receive. Each
 * test starts from init, which builds a fresh settings folder, points the port list at the ports
 * member, fixes the clock and resets the application's global layout and blink state, so no test
 * sees another's leftovers. A test makes the window, adds stations through the real add-station
 * dialog, then acts through menu actions, button clicks or direct calls to the blink slot. Message
 * boxes and dialogs opened meanwhile are handled by a ModalAnswerer, whose recorded titles, texts
 * and counts the tests compare. cleanup destroys the window before anything it may still use, then
 * drops the testers, hooks, folder and clock override in that order.
 */
#include "app/addteststationdialog.h"
#include "app/editsettingsdialog.h"
#include "app/mainwindow.h"
#include "charts/paintbox.h"
#include "charts/processcharts.h"
#include "device/kelvane.h"
#include "device/portnames.h"
#include "settings/buildinfo.h"
#include "settings/clock.h"
#include "settings/desktop.h"
#include "settings/settings.h"
#include "station/teststation.h"
#include "ui_mainwindow.h"
#include "ui_teststation.h"

#include "support/modalanswerer.h"
#include "support/simulatedtester.h"
#include "support/stationenvironment.h"
#include "support/testerline.h"
#include "support/testfiles.h"
#include "support/waitbound.h"
#include "support/windowdriver.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTextBrowser>
#include <QtTest>
#include <map>
#include <memory>

// The main window over a temporary settings folder. New stations come
// through the real add-station dialog, whose port list offers simulated
// testers under "COM" names (symbolic links to their pseudo-terminals).
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Created anew in init and reset last in cleanup, after the testers whose port links were made
    // through it.
    std::unique_ptr<StationEnvironment> environment;
    // Held by unique_ptr, so the references that add_tester returns keep pointing at the same
    // tester while more are added.
    std::map<QString, std::unique_ptr<SimulatedTester>> testers;  // by port name
    // Returned by the lambda installed in init, so whatever add_station stores here is exactly
    // what the add-station dialog lists when it opens.
    QStringList ports;  // what the dialog's port list offers
    std::unique_ptr<MainWindow> window;

    // A simulated tester with the identity, offered as port.
    SimulatedTester &add_tester(const QString &port, const QString &id)
    {
        // The returned reference is how tests read the tester's state_letter and count the
        // commands it received.
        return add_linked_tester(testers, *environment, port, id);
    }

    // Waiting for exposure means layout and geometry are real before any test measures widths or
    // positions.
    void make_window()
    {
        window = new_main_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), wait_bound_ms));
    }

    // New Station on the given port (empty: Preview Only).
    TestStation *add_station(const QString &port = QString())
    {
        // Offering only the requested port leaves the dialog a single choice; an empty list leaves
        // Preview Only.
        ports = port.isEmpty() ? QStringList() : QStringList{port};
        // The leading :: calls the free support helper rather than this member. at() throws
        // std::out_of_range if no tester was stored under that string, and a preview station gets
        // nullptr.
        return ::add_station(*window, port.isEmpty() ? nullptr : testers.at(port).get());
    }

    // Reads the application's global test_stations list in its stored order, which is the order
    // the window keeps its panels in.
    static QStringList station_names()
    {
        QStringList names;
        for (const TestStation *station : test_stations)
            names << station->name();
        return names;
    }

    // Calls the slot by name through the meta-object, so a test runs one tick on demand instead of
    // waiting a second for the blink timer; the verify fails if the slot cannot be invoked.
    void blink() { QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_blink")); }

    // Texts come in menu order; a separator would show up as an empty string and break the exact
    // comparisons.
    static QStringList action_texts(const QMenu *menu)
    {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts << action->text();
        return texts;
    }

private slots:
    // Runs before every test function and before each of its data rows.
    void init()
    {
        environment = std::make_unique<StationEnvironment>();
        QVERIFY(environment->ok());
        // Valid directories are needed up front, otherwise New Test Station first asks for them;
        // tests that want them unset overwrite them and save.
        QVERIFY(set_directories(*environment));
        ports.clear();
        // The lambda captures this, which is why cleanup removes it before the test object can go
        // away.
        set_port_names_source([this] { return ports; });
        // A fixed clock makes anything time-stamped by the window the same on every run.
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
        // These are application globals that outlive a window; resetting them makes each test
        // start like a fresh launch. With blink_phase true, the first tick flips it and emits
        // false, as blink_alternates_from_false expects.
        blink_phase = true;
        relayout_pending = true;
        first_station_column_layout = true;
        preview_station_count = 0;
    }

    // Runs after every test and every data row; the order of steps below matters.
    void cleanup()
    {
        // Destroying the window first removes every station, which the next check then requires.
        window.reset();
        QVERIFY(test_stations.isEmpty());
        // A modal widget left open here would be met by the next test's ModalAnswerer.
        QVERIFY(!QApplication::activeModalWidget());
        // Help browsers are parentless top-level windows that survive the main window, so they are
        // deleted here or they would pile up across tests.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QTextBrowser *>(widget))
                delete widget;
        // Testers go before the environment whose folder holds their port links.
        testers.clear();
        // Drops the lambda that captured this.
        set_port_names_source(nullptr);
        Desktop::set_opener(nullptr);
        environment.reset();
        Clock::reset();
    }

    // The expected title is built from build_id, so the rows hold whatever build the test links
    // against.
    void title_data()
    {
        QTest::addColumn<bool>("qa");
        QTest::addColumn<QString>("title");
        // The test executable does not live under "Program Files": portable.
        const QString portable = QStringLiteral("Kelvane Suite (build: %1) (mode: Portable)").arg(build_id);
        QTest::newRow("portable") << false << portable;
        // The QA row expects the same title with a suffix appended.
        QTest::newRow("QA station") << true << portable + QStringLiteral(" (Tarvo QA Station)");
    }
    void title()
    {
        QFETCH(bool, qa);
        QFETCH(QString, title);
        if (qa) {
            // Only an edit of the file sets the flag.
            QByteArray text = test_file_content(Settings::settings_file_path());
            // Appends a section to the saved file and writes it before make_window, so the window
            // reads the flag when it starts.
            text += "[misc]\ntarvo_qa_station=Yes\n";
            QVERIFY(write_test_file(Settings::settings_file_path(), text));
        }
        make_window();
        QCOMPARE(window->windowTitle(), title);
        // A bitwise test, since the state may combine maximised with other flags.
        QVERIFY(window->windowState() & Qt::WindowMaximized);
    }

    // Checks the menus, the initial chart control states and where the floating controls sit on
    // their canvases.
    void menus_and_chart_controls()
    {
        make_window();
        Ui_MainWindow &ui = *window->ui;
        QCOMPARE(action_texts(ui.menuFile), (QStringList{"New Test Station", "Settings"}));
        QCOMPARE(action_texts(ui.menuHelp),
                 (QStringList{"Change Log", "Help", "About", "Quick Video Summary", "Video Demonstration"}));
        // The menu bar holds exactly the two menus, in this order.
        QCOMPARE(ui.menuBar->actions(), (QList<QAction *>{ui.menuFile->menuAction(), ui.menuHelp->menuAction()}));
        // In no menu or tool bar.
        QVERIFY(ui.actionWidget_Font_Debug_Dialog->associatedWidgets().isEmpty());
        // Still owned by the window, so findChild can reach it; dialog_actions triggers it that
        // way.
        QCOMPARE(ui.actionWidget_Font_Debug_Dialog->parent(), window.get());

        QVERIFY(ui.cbSmoothVoltageChart->isChecked());
        QVERIFY(ui.cbSmoothCurrentChart->isChecked());
        QCOMPARE(ui.cbBottomChart->currentText(), QStringLiteral("Current"));
        // Neither zoom can be cancelled before any zoom has been made.
        QVERIFY(!ui.pbCancelVoltageZoom->isEnabled());
        QVERIFY(!ui.pbCancelCurrentZoom->isEnabled());

        // The controls float over their charts, the smoothing boxes one pixel
        // apart relative to their buttons.
        QCOMPARE(ui.pbCancelVoltageZoom->parentWidget(), window->voltage_canvas);
        QCOMPARE(ui.cbSmoothVoltageChart->parentWidget(), window->voltage_canvas);
        for (QWidget *control : {static_cast<QWidget *>(ui.pbCancelCurrentZoom),
                                 static_cast<QWidget *>(ui.cbSmoothCurrentChart),
                                 static_cast<QWidget *>(ui.cbBottomChart)})
            QCOMPARE(control->parentWidget(), window->lower_canvas);
        // Worked example: with a cancel button 80 wide, the voltage box sits at x 80 and the
        // current box at x 79, overlapping its button by one pixel, which chart_controls_reachable
        // tolerates.
        QCOMPARE(ui.pbCancelVoltageZoom->pos(), QPoint(0, 0));
        QCOMPARE(ui.cbSmoothVoltageChart->pos(), QPoint(ui.pbCancelVoltageZoom->width(), 0));
        QCOMPARE(ui.cbSmoothCurrentChart->pos(), QPoint(ui.pbCancelCurrentZoom->width() - 1, 0));
        // Where the selector sits: chart_controls_reachable.

        // Legend above the voltage chart above the lower chart.
        QVERIFY(window->legend_canvas->geometry().bottom() < ui.splitter2->geometry().top());
        QCOMPARE(ui.splitter2->widget(0), static_cast<QWidget *>(window->voltage_canvas));
        QCOMPARE(ui.splitter2->widget(1), static_cast<QWidget *>(window->lower_canvas));
        // Drag-zoom is on for both charts and off for the legend.
        QVERIFY(window->voltage_canvas->rubber_band_enabled);
        QVERIFY(window->lower_canvas->rubber_band_enabled);
        QVERIFY(!window->legend_canvas->rubber_band_enabled);
        QVERIFY(!ui.pbNewTestStation->toolTip().isEmpty());
    }

    void chart_texts_and_ranges()
    {
        make_window();
        // The Ohm sign is written as a Unicode escape and decoded from UTF-8.
        QCOMPARE(ir_chart.left_axis.label, QString::fromUtf8("Internal Resistance (m\u2126)"));
        QCOMPARE(voltage_chart.top_axis.label, QStringLiteral("Voltage vs. Amp-Hours"));
        QCOMPARE(current_chart.left_axis.label, QStringLiteral("Current (A)"));
        // All three charts share the bottom label, the include_min values on both axes and the
        // grid pen.
        for (const LineChart *chart : {&voltage_chart, &current_chart, &ir_chart}) {
            QCOMPARE(chart->bottom_axis.label, QStringLiteral("Amp-Hours (Ah)"));
            QCOMPARE(chart->bottom_axis.include_min, 0.0);
            QCOMPARE(chart->left_axis.include_min, 0.0);
            QCOMPARE(chart->grid_pen.color(), QColor(240, 240, 240));
            QCOMPARE(chart->grid_pen.capStyle(), Qt::SquareCap);
        }
    }

    // Stations are listed in string order of their names, not in the order they were added.
    void stations_stand_in_name_order()
    {
        add_tester(QStringLiteral("COM10"), QStringLiteral("10"));
        add_tester(QStringLiteral("COM2"), QStringLiteral("2"));
        make_window();
        // Added as COM10, preview, COM2, yet listed as Preview 1, Station 10, Station 2: "P" sorts
        // before "S" and "1" before "2", so "Station 10" comes before "Station 2".
        QVERIFY(add_station(environment->path("COM10")));
        QVERIFY(add_station());
        QVERIFY(add_station(environment->path("COM2")));
        const QStringList order{"Preview 1", "Station 10", "Station 2"};
        QCOMPARE(station_names(), order);
        // The panels stand in that order above the new-station frame.
        QVBoxLayout *column = window->ui->verticalLayout;
        for (int i = 0; i < test_stations.size(); ++i)
            QCOMPARE(column->itemAt(i)->widget(), static_cast<QWidget *>(test_stations.at(i)));
        // The new-station frame is the item right after the three panels.
        QCOMPARE(column->itemAt(3)->widget(), static_cast<QWidget *>(window->ui->frNewStation));
        // Index 1 still belongs to the COM10 tester, so the sorting moved whole panels, not just
        // their names.
        QCOMPARE(test_stations.at(1)->tester->port_name(), environment->path("COM10"));
    }

    void unset_directory_asks_data()
    {
        QTest::addColumn<QString>("log_directory");
        QTest::addColumn<QString>("pdf_directory");
        QTest::addColumn<bool>("set_in_dialog");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("add_dialogs");
        const QString log = QStringLiteral("Log directory not set");
        const QString pdf = QStringLiteral("PDF directory not set");
        // Unset or "." counts as no log directory. Without a change in the settings dialog the
        // question comes twice, the second being cancelled by the fallback. When the dialog sets
        // the directory, the question comes once and the add-station dialog follows.
        QTest::newRow("no log directory") << "" << "pdf" << false << QStringList{log, log} << 0;
        QTest::newRow("log directory '.'") << "." << "pdf" << false << QStringList{log, log} << 0;
        QTest::newRow("no PDF directory") << "logs" << "" << false << QStringList{pdf, pdf} << 0;
        QTest::newRow("set in the settings dialog") << "" << "pdf" << true << QStringList{log} << 1;
    }
    void unset_directory_asks()
    {
        QFETCH(QString, log_directory);
        QFETCH(QString, pdf_directory);
        QFETCH(bool, set_in_dialog);
        QFETCH(QStringList, titles);
        QFETCH(int, add_dialogs);
        Settings::set_log_directory(log_directory);
        Settings::set_pdf_directory(pdf_directory);
        // Saved before make_window, so the window starts with these values.
        QVERIFY(Settings::save());
        make_window();

        ModalAnswerer answerer;
        // OK opens the settings dialog; the second question is cancelled.
        answerer.answer(QMessageBox::Ok);
        answerer.fallback = QMessageBox::Cancel;
        int settings_dialogs = 0;
        int station_dialogs = 0;
        answerer.dialog_handler = [&](QWidget *modal) {
            if (qobject_cast<EditSettingsDialog *>(modal)) {
                ++settings_dialogs;
                // Changing the store while the dialog is open leaves the directory set even though
                // the dialog is rejected, so the window goes on to the add-station dialog.
                if (set_in_dialog)
                    Settings::set_log_directory(environment->path(QString()));
            } else if (qobject_cast<AddTestStationDialog *>(modal)) {
                ++station_dialogs;
            }
            // Every dialog is rejected, so no station can be created in any row.
            static_cast<QDialog *>(modal)->reject();
        };
        window->ui->pbNewTestStation->click();
        QCOMPARE(answerer.titles, titles);
        // The first text names whichever directory the first title reported.
        QCOMPARE(answerer.texts.first(),
                 QStringLiteral("Before a test station can be created, a %1 must be chosen.\nThe settings "
                                "dialog will now be opened.")
                     .arg(titles.first().startsWith("Log") ? "log directory" : "PDF directory"));
        QCOMPARE(settings_dialogs, 1);
        QCOMPARE(station_dialogs, add_dialogs);
        QVERIFY(test_stations.isEmpty());
    }

    void question_defaults_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("directory question: OK") << false;
        QTest::newRow("close question: Cancel") << true;
    }
    // Checks which button each kind of question preselects: the directory question defaults to OK,
    // the abort question to Cancel.
    void question_defaults()
    {
        QFETCH(bool, running);
        add_tester(QStringLiteral("COM5"), QStringLiteral("5"));
        // With the log directory cleared, New Test Station starts with the directory question.
        if (!running) {
            Settings::set_log_directory(QString());
            QVERIFY(Settings::save());
        }
        make_window();
        TestStation *station = running ? add_station(environment->path("COM5")) : nullptr;
        if (running)
            station->switch_phase(TestStation::Charging, QStringLiteral("test"));
        ModalAnswerer answerer;
        answerer.fallback = QMessageBox::Cancel;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        // Runs on each message box before it is answered, recording its default button.
        answerer.box_inspector = [&](QMessageBox *box) {
            default_button = box->standardButton(box->defaultButton());
            QCOMPARE(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
            QCOMPARE(box->icon(), QMessageBox::Question);
        };
        if (running)
            station->ui->pbClose->click();
        else
            window->ui->actionNew_Test_Station->trigger();
        // The Cancel fallback ends the flow after one question in both rows.
        QCOMPARE(answerer.seen(), 1);
        QCOMPARE(default_button, running ? QMessageBox::Cancel : QMessageBox::Ok);
    }

    void closing_a_station_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        // ConfigureTest and Done close without asking; a running phase asks, and only OK closes.
        QTest::newRow("configure test") << int(TestStation::ConfigureTest) << int(QMessageBox::Cancel) << false << true;
        QTest::newRow("done") << int(TestStation::Done) << int(QMessageBox::Cancel) << false << true;
        QTest::newRow("charging, Cancel") << int(TestStation::Charging) << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("discharging, Cancel") << int(TestStation::Discharging) << int(QMessageBox::Cancel) << true
                                             << false;
        QTest::newRow("charging, OK") << int(TestStation::Charging) << int(QMessageBox::Ok) << true << true;
    }
    void closing_a_station()
    {
        QFETCH(int, phase);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        SimulatedTester &sim = add_tester(QStringLiteral("COM5"), QStringLiteral("5"));
        make_window();
        TestStation *station = add_station(environment->path("COM5"));
        QVERIFY(station);
        // A running phase plus one tester line puts the simulated tester into a running state
        // before Close is clicked.
        if (phase != TestStation::ConfigureTest) {
            station->switch_phase(phase, QStringLiteral("test"));
            QVERIFY(send_tester_line(sim, *station->tester, 1000));
        }
        // These are snapshots; a cancelled close must leave both unchanged.
        const char running_letter = sim.state_letter;
        const int offs = sim.command_count('O');

        ModalAnswerer answerer;
        answerer.answer(QMessageBox::StandardButton(answer));
        // Only the tick below counts, however long the tester takes to go off.
        window->blink_timer.stop();
        // Counts sig_blink emissions from the single tick the test triggers below.
        QSignalSpy blinks(window.get(), &MainWindow::sig_blink);
        station->ui->pbClose->click();
        QCOMPARE(answerer.seen(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(answerer.titles.first(), QStringLiteral("Are you sure?"));
            QCOMPARE(answerer.texts.first(), QStringLiteral("This will abort the test in progress."));
        }
        QCOMPARE(test_stations.contains(station), !closed);
        if (!closed) {
            QCOMPARE(station->phase(), phase);
            // A kept station also keeps its place at the top of the column.
            QCOMPARE(window->ui->verticalLayout->indexOf(station), 0);
            QTest::qWait(50);  // time for a stray command to arrive
            // No off command reached the tester and its state did not change.
            QCOMPARE(sim.command_count('O'), offs);
            QCOMPARE(sim.state_letter, running_letter);
            return;
        }
        // With the only station gone, the new-station frame moves up to the first slot.
        QCOMPARE(window->ui->verticalLayout->itemAt(0)->widget(), static_cast<QWidget *>(window->ui->frNewStation));
        // Only the charging row must see a new 'O' command; every closed row must end with the
        // tester in state 'O'.
        if (phase == TestStation::Charging)
            QVERIFY(QTest::qWaitFor([&] { return sim.command_count('O') > offs; }, wait_bound_ms));
        QVERIFY(QTest::qWaitFor([&] { return sim.state_letter == 'O'; }, wait_bound_ms));
        // The window goes on blinking without it.
        blink();
        // Exactly one emission shows the tick ran with the closed station gone from the window.
        QCOMPARE(blinks.count(), 1);
    }

    void blink_alternates_from_false()
    {
        make_window();
        // One preview station is added before the ticks.
        QVERIFY(add_station());
        QSignalSpy window_blinks(window.get(), &MainWindow::sig_blink);
        for (int i = 0; i < 4; ++i)
            blink();
        QCOMPARE(window_blinks.count(), 4);
        // init leaves blink_phase true, so the ticks alternate starting from false.
        const QList<bool> expected{false, true, false, true};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(window_blinks.at(i).at(0).toBool(), expected.at(i));
    }

    // Each tick copies the widest panel's width into the settings and saves only when the stored
    // value differs.
    void stored_width_follows_the_widest_panel()
    {
        make_window();
        // No station: the stored width stays 0.
        blink();
        // No station: the stored width stays 0.
        QCOMPARE(Settings::test_station_width_px(), 0);
        TestStation *station = add_station();
        QVERIFY(station);
        const int width = station->width();
        QVERIFY(width > 0);
        blink();
        // The tick stored the panel width and wrote it to the settings file.
        QCOMPARE(Settings::test_station_width_px(), width);
        QVERIFY(test_file_content(Settings::settings_file_path())
                    .contains(QByteArray("test_station_width_px=") + QByteArray::number(width)));
        // The column follows the stored width.
        QCOMPARE(window->ui->frNewStation->width(), width);

        // Unchanged: no save (a marker written behind its back survives).
        const QByteArray marker = "[marker]\nkept=Yes\n";
        // Overwrites the file behind the settings' back; a save would replace this marker.
        QVERIFY(write_test_file(Settings::settings_file_path(), marker));
        blink();
        // The file is untouched, showing no save was attempted while the width matched.
        QCOMPARE(test_file_content(Settings::settings_file_path()), marker);

        // A stored width that differs is saved again on the next tick only.
        Settings::set_test_station_width_px(width + 7);
        blink();
        QCOMPARE(Settings::test_station_width_px(), width);
        QVERIFY(test_file_content(Settings::settings_file_path()) != marker);
    }

    // A width that cannot be saved is told once: the width stays in memory,
    // so the ticks after it neither write nor raise another box.
    void unsaved_width_is_told_once_data() { add_unwritable_file_rows(); }
    // Rows come from add_unwritable_file_rows, each naming a way of making the file unwritable.
    void unsaved_width_is_told_once()
    {
        QFETCH(QString, failure);
        make_window();
        TestStation *station = add_station();
        QVERIFY(station);
        ModalAnswerer answerer;
        const QString path = Settings::settings_file_path();
        QVERIFY(make_file_unwritable(path, failure));
        // Whether or not the window's own timer saved it already, the next
        // tick saves the width again.
        Settings::set_test_station_width_px(station->width() + 7);
        // Five ticks, yet only one message is expected.
        for (int i = 0; i < 5; ++i)
            blink();
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Unable to write %1.").arg(path)});
        // The panel width is kept in memory even though writing it failed.
        QCOMPARE(Settings::test_station_width_px(), station->width());
}

    // The station column may grow to the panel width plus what the frame
    // and the scroll area take besides the viewport: their margins and the
    // vertical scroll bar. Grown so far, it shows the whole panel and no more.
    void station_column_width_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("stored width") << 320;
        QTest::newRow("no stored width: half the window") << 0;
    }

    // Worked example: stored 320 fixes the new-station frame at 320; stored 0 gives half the
    // window width, e.g. 960 for a window 1920 wide.
    void station_column_width()
    {
        QFETCH(int, stored);
        Settings::set_test_station_width_px(stored);
        QVERIFY(Settings::save());
        make_window();
        // The tick applies the width; processing events lets the layout settle before measuring.
        blink();
        QApplication::processEvents();
        Ui_MainWindow &ui = *window->ui;
        const int panel = stored ? stored : window->width() / 2;
        QCOMPARE(ui.frNewStation->minimumWidth(), panel);
        QCOMPARE(ui.frNewStation->maximumWidth(), panel);
        // What the form and the style put beside the viewport: the frame's
        // border and margins, the scroll area's border, the scroll bar (always
        // shown) and, where the style frames the viewport alone, the gap to it.
        QScrollArea *area = ui.scrollArea;
        const QStyle *style = area->style();
        const QMargins margins = ui.fr_left->layout()->contentsMargins();
        // Frame borders on both sides, the layout's left and right margins, the scroll area's two
        // borders and the vertical scroll bar width all sit beside the viewport.
        int beside = 2 * ui.fr_left->frameWidth() + margins.left() + margins.right() + 2 * area->frameWidth()
                     + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area->verticalScrollBar());
        // Styles that frame only the contents also leave a gap between viewport and scroll bar.
        if (style->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, area))
            beside += style->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, area);
        QCOMPARE(ui.fr_left->maximumWidth(), panel + beside);
        QCOMPARE(ui.fr_left->width(), panel + beside);
        // The viewport ends up exactly as wide as the panel.
        QCOMPARE(area->viewport()->width(), panel);
    }

    // A window narrower than the panel (a small screen, or a large one at
    // 150 or 200 % scaling: Qt lays out in logical pixels) gets a horizontal
    // scroll bar that brings every control of every panel under the mouse; a
    // wide one shows the whole column as before, with no bar.
    void panels_reachable_in_a_small_window_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("1024x768") << QSize(1024, 768) << true;
        QTest::newRow("1920x1080 at scale 1.5") << QSize(1280, 720) << true;
        QTest::newRow("1920x1080 at scale 2") << QSize(960, 540) << true;
        // Made wider still below when the fonts give a wider panel.
        QTest::newRow("wide") << QSize(1920, 1080) << false;
    }
    // For each size, every focusable control of both panels must become visible and clickable by
    // dragging only the scroll bars on screen.
    void panels_reachable_in_a_small_window()
    {
        QFETCH(QSize, size);
        QFETCH(bool, narrow);
        make_window();
        // Leaving the maximised state lets the resize take effect.
        window->setWindowState(Qt::WindowNoState);
        window->resize(size);
        TestStation *first = add_station();
        TestStation *second = add_station();
        QVERIFY(first && second);
        blink();
        Ui_MainWindow &ui = *window->ui;
        // The wide row is widened to the column's maximum plus 800 whenever it is not already that
        // wide, so it stays wide whatever panel width the fonts give.
        if (!narrow && ui.fr_left->maximumWidth() + 800 > size.width())
            window->resize(ui.fr_left->maximumWidth() + 800, size.height());
        QApplication::processEvents();
        // The second one collapsed: its button must stay reachable to open it again.
        second->ui->pbExpandCollapse->click();
        QApplication::processEvents();

        QScrollArea *area = ui.scrollArea;
        QWidget *viewport = area->viewport();
        QWidget *contents = area->widget();
        QScrollBar *across = area->horizontalScrollBar();
        QScrollBar *down = area->verticalScrollBar();
        const int panel = first->width();
        QCOMPARE(second->width(), panel);
        // Narrow means exactly that the viewport is narrower than the panel.
        QCOMPARE(viewport->width() < panel, narrow);
        QCOMPARE(across->isVisible(), narrow);
        // The bar's range covers the whole column, panel and all.
        QCOMPARE(contents->width(), std::max(panel, viewport->width()));
        QCOMPARE(across->maximum(), contents->width() - viewport->width());
        if (!narrow) {
            QCOMPARE(ui.fr_left->width(), ui.fr_left->maximumWidth());
            QCOMPARE(viewport->width(), panel);
            QCOMPARE(first->x(), 0);
            return;
        }

        // Only a bar on screen, under the mouse, moves the column.
        const auto drag = [this](QScrollBar *bar, int value) {
            // A bar moves only if it is visible and is the topmost widget at its own centre, so a
            // covered bar counts as unreachable; the value is clamped to the bar's maximum.
            if (bar->isVisible() && window->childAt(bar->mapTo(window.get(), bar->rect().center())) == bar)
                bar->setValue(std::min(value, bar->maximum()));
        };
        for (TestStation *station : {first, second}) {
            QList<QWidget *> controls;
            // The results frame is included even when no child in it takes focus.
            if (station->ui->frTestResults->isVisible())
                controls << station->ui->frTestResults;
            // Every visible child that can take focus is one a user must be able to reach.
            for (QWidget *widget : station->findChildren<QWidget *>())
                if (widget->isVisible() && widget->focusPolicy() != Qt::NoFocus)
                    controls << widget;
            // The PDF and Close buttons must be among them in both panels.
            QVERIFY(controls.contains(station->ui->pbGeneratePDF));
            QVERIFY(controls.contains(station->ui->pbClose));
            for (QWidget *control : controls) {
                // Scrolled as a user drags the bars: the control's top left
                // corner to the viewport's, or as far as the bars go.
                const QPoint at = control->mapTo(contents, QPoint(0, 0));
                drag(across, at.x());
                drag(down, at.y());
                const QRect shown(control->mapTo(viewport, QPoint(0, 0)), control->size());
                // The whole control must lie inside the viewport after scrolling.
                QVERIFY2(viewport->rect().contains(shown), qPrintable(control->objectName()));
                // The mouse at its centre meets the control itself.
                const QWidget *hit = window->childAt(control->mapTo(window.get(), control->rect().center()));
                // A click at the control's centre must land on the control or one of its children.
                QVERIFY2(hit && (hit == control || control->isAncestorOf(hit)), qPrintable(control->objectName()));
            }
        }
        // Tab to the hidden close button takes the column to the right; the
        // bar takes it back.
        drag(across, 0);
        window->activateWindow();
        // Key events only reach an active window.
        QVERIFY(QTest::qWaitForWindowActive(window.get(), wait_bound_ms));
        first->ui->pbExpandCollapse->setFocus(Qt::OtherFocusReason);
        // QScrollArea scrolls to keep a focused child in view, so tabbing to the close button
        // shifts the contents left.
        QTest::keyClick(first->ui->pbExpandCollapse, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first->ui->pbClose);
        QVERIFY(contents->x() < 0);
        drag(across, 0);
        QCOMPARE(contents->x(), 0);
    }

    // The chart controls float over the canvases: on a narrow window none may
    // cover another, and each takes the click at its centre. A wide one shows
    // the caption left of the chart selector, centred on it vertically.
    void chart_controls_reachable_data() { panels_reachable_in_a_small_window_data(); }
    // Shares the window sizes of the panel test.
    void chart_controls_reachable()
    {
        QFETCH(QSize, size);
        QFETCH(bool, narrow);
        make_window();
        window->setWindowState(Qt::WindowNoState);
        window->resize(size);
        QVERIFY(add_station() && add_station());
        blink();
        QApplication::processEvents();
        Ui_MainWindow &ui = *window->ui;
        // Widened just as in the panel test, then laid out again before measuring.
        if (!narrow && ui.fr_left->maximumWidth() + 800 > size.width()) {
            window->resize(ui.fr_left->maximumWidth() + 800, size.height());
            QApplication::processEvents();
        }
        // Placed as before every paint of the legend canvas.
        window->legend_canvas->repaint();

        QLabel *caption = nullptr;
        // The caption is found by its text; the last matching label is kept.
        for (QLabel *label : window->lower_canvas->findChildren<QLabel *>())
            if (label->text() == QLatin1String("Chart to display: "))
                caption = label;
        QVERIFY(caption);
        const QComboBox *selector = ui.cbBottomChart;
        const QList<QWidget *> controls{ui.pbCancelVoltageZoom, ui.cbSmoothVoltageChart, ui.pbCancelCurrentZoom,
                                        ui.cbSmoothCurrentChart, ui.cbBottomChart};
        const auto on_window = [this](const QWidget *widget) {
            return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
        };
        // Every control must be visible and take a click at its centre.
        for (QWidget *control : controls) {
            QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
            const QWidget *hit = window->childAt(control->mapTo(window.get(), control->rect().center()));
            QVERIFY2(hit && (hit == control || control->isAncestorOf(hit)), qPrintable(control->objectName()));
        }
        QList<QWidget *> shown = controls;
        // The caption joins the overlap check only when shown, since a narrow window may hide it.
        if (caption->isVisible())
            shown << caption;
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j) {
                // The lower smoothing box has always stood on its button's last pixel column.
                const bool lower_pair = shown[i] == ui.pbCancelCurrentZoom && shown[j] == ui.cbSmoothCurrentChart;
                const QRect common = on_window(shown[i]).intersected(on_window(shown[j]));
                // Every pair of widgets must be disjoint, except that one-pixel overlap of the
                // lower box on its button.
                QVERIFY2(common.isEmpty() || (lower_pair && common.width() == 1),
                         qPrintable(shown[i]->objectName() + QLatin1Char(' ') + shown[j]->objectName()));
            }
        // A caption never takes a click meant for the chart or a control.
        QVERIFY(caption->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Flush right; at the top wherever it fits beside the smoothing box.
        const int smoothing_end = ui.cbSmoothCurrentChart->geometry().right();
        // geometry().right() is x + width - 1, so the selector ends at the canvas's last pixel
        // column.
        QCOMPARE(selector->geometry().right(), window->lower_canvas->width() - 1);
        // The selector stays at the top exactly when it starts right of the lower smoothing box;
        // otherwise it is moved down.
        QCOMPARE(selector->y() == 0, selector->x() > smoothing_end);
        if (!narrow) {
            QCOMPARE(selector->y(), 0);
            // A wide window shows the caption whole, just left of the selector.
            QVERIFY(caption->isVisible());
            QCOMPARE(caption->size(), caption->sizeHint());
            QVERIFY(caption->height() < selector->height());
            QCOMPARE(caption->x(), selector->x() - caption->width());
            // Worked example: a selector 24 high and a caption 16 high put the caption at y 4.
            QCOMPARE(caption->y(), (selector->height() - caption->height()) / 2);
        }
    }

    void refresh_rate_gives_a_working_timer_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("interval");
        // 1000 / 3 is 333 in integer milliseconds; 0 Hz and negative rates give 1000 ms; 10 Hz
        // gives 100 and 5000 Hz is held at 100 as well.
        QTest::newRow("default 3 Hz") << 3 << 333;
        QTest::newRow("0 Hz") << 0 << 1000;
        QTest::newRow("negative") << -4 << 1000;
        QTest::newRow("10 Hz") << 10 << 100;
        QTest::newRow("5000 Hz") << 5000 << 100;
    }
    void refresh_rate_gives_a_working_timer()
    {
        QFETCH(int, rate);
        QFETCH(int, interval);
        Settings::set_chart_refresh_rate_hz(rate);
        QVERIFY(Settings::save());
        make_window();
        QVERIFY(window->refresh_timer.isActive());
        QCOMPARE(window->refresh_timer.interval(), interval);
        QCOMPARE(window->blink_timer.interval(), 1000);
        QVERIFY(window->blink_timer.isActive());
        // The refresh really ticks.
        QSignalSpy ticks(&window->refresh_timer, &QTimer::timeout);
        // The timer must actually fire, not only report active.
        QVERIFY(ticks.wait(wait_bound_ms));
    }

    void cancelled_settings_dialog_rereads_the_rate()
    {
        make_window();
        // 333 ms comes from the default 3 Hz.
        QCOMPARE(window->refresh_timer.interval(), 333);
        ModalAnswerer answerer;
        int settings_dialogs = 0;
        answerer.dialog_handler = [&](QWidget *modal) {
            if (qobject_cast<EditSettingsDialog *>(modal)) {
                ++settings_dialogs;
                // As if another copy had written the file: the store now holds 5.
                Settings::set_chart_refresh_rate_hz(5);
            }
            static_cast<QDialog *>(modal)->reject();
        };
        window->ui->actionSettings->trigger();
        QCOMPARE(settings_dialogs, 1);
        // 1000 / 5 is 200: the rate was read again even though the dialog was cancelled.
        QCOMPARE(window->refresh_timer.interval(), 200);
        QVERIFY(window->refresh_timer.isActive());
    }

    void help_windows()
    {
        // Not shown, only placed, so browser geometry can be derived from a known window
        // rectangle.
        window = new_main_window();
        window->setWindowState(Qt::WindowNoState);
        // Worked example: a 500-wide browser centred over x 100 and width 1001 starts at 100 +
        // (1001 - 500) / 2 = 350, with the window's top and height.
        window->setGeometry(100, 50, 1001, 700);
        // Snapshot of the existing top-level widgets, so only newly opened browsers are counted.
        const QList<QWidget *> before = QApplication::topLevelWidgets();
        window->ui->actionHelp->trigger();
        // Help triggered twice opens two windows rather than reusing one.
        window->ui->actionHelp->trigger();
        window->ui->actionChange_Log->trigger();
        QList<QTextBrowser *> opened;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (!before.contains(widget))
                if (auto *browser = qobject_cast<QTextBrowser *>(widget))
                    opened << browser;
        QCOMPARE(opened.size(), 3);
        QStringList sources;
        for (QTextBrowser *browser : opened) {
            QVERIFY(browser->isVisible());
            QVERIFY(!browser->parentWidget());
            QVERIFY(browser->openExternalLinks());
            QCOMPARE(browser->geometry(), QRect(350, 50, 500, 700));
            QVERIFY(!browser->toPlainText().isEmpty());
            sources << browser->source().toString();
        }
        // Sorted because the top-level widget list has no guaranteed order.
        sources.sort();
        QCOMPARE(sources, (QStringList{"qrc:/changelog.html", "qrc:/help.html", "qrc:/help.html"}));

        // They outlive the main window.
        window.reset();
        for (QTextBrowser *browser : opened)
            QVERIFY(browser->isVisible());
    }

    void dialog_actions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog_class");
        QTest::newRow("About") << "actionAbout" << "About";
        QTest::newRow("font check") << "actionWidget_Font_Debug_Dialog" << "WidgetFontDebugDialog";
        QTest::newRow("settings") << "actionSettings" << "EditSettingsDialog";
        QTest::newRow("new station") << "actionNew_Test_Station" << "AddTestStationDialog";
    }
    void dialog_actions()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog_class);
        make_window();
        ModalAnswerer answerer;
        QStringList opened;
        // Records each dialog's class and requires it to have no parent before rejecting it.
        answerer.dialog_handler = [&](QWidget *modal) {
            opened << QString::fromLatin1(modal->metaObject()->className());
            QVERIFY(!modal->parentWidget());
            static_cast<QDialog *>(modal)->reject();
        };
        window->findChild<QAction *>(action)->trigger();
        QCOMPARE(opened, QStringList{dialog_class});
        // No message box came up in any row, only the dialog.
        QCOMPARE(answerer.seen(), 0);
        // Gone once its handler returned.
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(widget->metaObject()->className() != dialog_class.toLatin1());
        QVERIFY(test_stations.isEmpty());
    }

    // The opener stub records URLs and reports failure; the window must still show no message box.
    void video_links_open_the_browser()
    {
        QList<QUrl> opened;
        Desktop::set_opener([&](const QUrl &url) {
            opened << url;
            return false;  // no browser: nothing is said
        });
        make_window();
        ModalAnswerer answerer;
        window->ui->actionQuick_Video_Summary->trigger();
        window->ui->actionVideo_Demonstration->trigger();
        QCOMPARE(opened, (QList<QUrl>{QUrl(quick_video_summary_url), QUrl(video_demonstration_url)}));
        for (const QUrl &url : opened) {
            QVERIFY(url.isValid());
            // Both video links are valid https URLs.
            QCOMPARE(url.scheme(), QStringLiteral("https"));
        }
        QCOMPARE(answerer.seen(), 0);
    }

    void destroying_the_window_switches_every_tester_off()
    {
        SimulatedTester &first = add_tester(QStringLiteral("COM5"), QStringLiteral("5"));
        SimulatedTester &second = add_tester(QStringLiteral("COM6"), QStringLiteral("6"));
        make_window();
        TestStation *a = add_station(environment->path("COM5"));
        TestStation *b = add_station(environment->path("COM6"));
        QVERIFY(a && b);
        QVERIFY(add_station());
        // One tester charging and one discharging, each confirmed by a tester line.
        a->switch_phase(TestStation::Charging, QStringLiteral("test"));
        b->switch_phase(TestStation::Discharging, QStringLiteral("test"));
        QVERIFY(send_tester_line(first, *a->tester, 1000));
        QVERIFY(send_tester_line(second, *b->tester, 1000));
        QCOMPARE(first.state_letter, 'C');
        QCOMPARE(second.state_letter, 'D');
        // The stations go first with their legend widgets; the canvas goes
        // with the window and the shared header labels stay for the next one.
        QPointer<PaintBox> legend = window->legend_canvas;
        QPointer<QLabel> header;
        // The header is found by its text on the legend canvas.
        for (QLabel *label : legend->findChildren<QLabel *>())
            if (label->text() == QLatin1String("Serial Number"))
                header = label;
        QVERIFY(header);
        ModalAnswerer answerer;
        // Closing with stations running asks one question, answered OK here.
        answerer.answer(QMessageBox::Ok);
        QVERIFY(window->close());
        QCOMPARE(answerer.seen(), 1);
        window.reset();
        QVERIFY(test_stations.isEmpty());
        // The legend canvas went with the window, while the header label survives without a
        // parent.
        QVERIFY(!legend);
        QVERIFY(header);
        QVERIFY(!header->parentWidget());
        // Both testers end in state 'O' after the window is gone.
        QVERIFY(QTest::qWaitFor([&] { return first.state_letter == 'O' && second.state_letter == 'O'; },
                                wait_bound_ms));
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot as a test; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
