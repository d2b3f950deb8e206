/*
 * Tests the dialog that chooses a serial port for a new test station. init points the port-name
 * source at the ports list and fixes the clock, so each test decides which ports the dialog sees.
 * tester_port links a COM-like name to the simulated tester's pseudo-terminal, so a real exchange
 * can take place. The dialog creates a Kelvane for the selected port; the tests feed it simulated
 * lines and then check the station label, the message boxes caught by ModalAnswerer, and who owns
 * the tester after accept or reject. cleanup asserts that no modal box was left open.
 */
#include "app/addteststationdialog.h"
#include "device/kelvane.h"
#include "device/portnames.h"
#include "settings/clock.h"
#include "station/teststation.h"

#include "support/dialogcloser.h"
#include "support/modalanswerer.h"
#include "support/simulatedtester.h"
#include "support/stationenvironment.h"
#include "support/testerline.h"
#include "support/waitbound.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSerialPort>
#include <QtTest>
#include <memory>

// The new-station dialog over a replaced port list. The simulated tester's
// pseudo-terminal is offered under a name of our choosing: a symbolic link
// named like a Windows port ("COM5") makes the dialog pick it by itself.
class TestAddTestStationDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationEnvironment> environment;
    // The simulated tester on the other end of the pseudo-terminal that tester_port links to.
    std::unique_ptr<SimulatedTester> sim;
    // Names served to the dialog through the replaced port source; tests fill it before building
    // the dialog.
    QStringList ports;

    // A path containing "COM" that leads to the simulated tester.
    QString tester_port(const QString &name = QStringLiteral("COM5"))
    {
        const QString link = environment->path(name);
        // An existing link is reused, so calling this twice with one name is harmless. An empty
        // return means the link could not be made.
        if (!QFile::exists(link) && !QFile::link(sim->slave_name(), link))
            return QString();
        return link;
    }

    static QComboBox *port_list(AddTestStationDialog &dialog) { return dialog.findChild<QComboBox *>("cbPort"); }
    static QString station_label(AddTestStationDialog &dialog) { return dialog.findChild<QLabel *>("laStationID")->text(); }
    static QPushButton *button(AddTestStationDialog &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(name);
    }
    static QStringList items(QComboBox *combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    // Shows the dialog on a tester that reports charging and does not obey
    // at once; true once its first line is in.
    bool show_with_charging_tester(AddTestStationDialog &dialog)
    {
        dialog.show();
        // ignore_commands keeps the simulator from obeying the dialog's off command, so it goes on
        // reporting 'C'.
        sim->ignore_commands = true;
        sim->state_letter = 'C';
        // Returns false at once when the dialog has no tester, which happens when Preview Only is
        // selected.
        return dialog.tester() && send_tester_line(*sim, *dialog.tester(), 1000);
    }

private slots:
    void init()
    {
        environment = std::make_unique<StationEnvironment>();
        QVERIFY(environment->ok());
        sim = std::make_unique<SimulatedTester>();
        QVERIFY(sim->is_open());
        ports.clear();
        // The dialog asks this lambda for port names, so no real serial port is ever listed.
        set_port_names_source([this] { return ports; });
        // A fixed time for every test; one test moves it forward with Clock::advance_ms.
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
    }

    void cleanup()
    {
        // Every box a test raised must have been closed before the next test starts.
        QVERIFY(!QApplication::activeModalWidget());
        set_port_names_source(nullptr);
        sim.reset();
        environment.reset();
        Clock::reset();
    }

    void form()
    {
        AddTestStationDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("AddTestStationDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Test Station"));
        QCOMPARE(dialog.size(), QSize(369, 137));
        auto *grid = dialog.findChild<QGridLayout *>("gridLayout");
        QVERIFY(grid);
        // Each entry is row, column, row span and column span; the station label and the frame
        // span all three columns.
        const QList<QPair<const char *, QVector<int>>> cells = {
            {"label_2", {0, 0, 1, 1}}, {"cbPort", {0, 1, 1, 1}}, {"pbRefreshPortList", {0, 2, 1, 1}},
            {"laStationID", {1, 0, 1, 3}}, {"frame", {2, 0, 1, 3}}};
        for (const auto &cell : cells) {
            auto *widget = dialog.findChild<QWidget *>(cell.first);
            QVERIFY2(widget, cell.first);
            int row, column, rows, columns;
            grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
            QCOMPARE((QVector<int>{row, column, rows, columns}), cell.second);
        }
        QVERIFY(port_list(dialog)->toolTip().startsWith("Determines which USB port will be used"));
        QVERIFY(port_list(dialog)->toolTip().endsWith("you will not be able to conduct a new discharge test."));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, wait_bound_ms));
        // OK sits left of Cancel at the right.
        QVERIFY(button(dialog, "pbOK")->x() < button(dialog, "pbCancel")->x());
        // Cancel's right edge lies past the middle, which places the pair of buttons on the right.
        QVERIFY(button(dialog, "pbCancel")->geometry().right() > dialog.width() / 2);
    }

    void port_order_and_selection_data()
    {
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("locale");
        const QString preview = QStringLiteral("Preview Only");
        // Ports sort by their number, not as plain text: COM10 follows COM3, while a string sort
        // would put it before COM2.
        QTest::newRow("numeric order") << QStringList{"COM3", "COM10", "COM2"}
                                       << QStringList{preview, "COM2", "COM3", "COM10"} << "COM2" << "C";
        QTest::newRow("Linux names are not picked") << QStringList{"ttyUSB0", "ttyACM0"}
                                                    << QStringList{preview, "ttyACM0", "ttyUSB0"} << preview << "C";
        // The first listed name that contains COM is selected. Here ttyS0 sorts ahead, yet USBCOM1
        // is the one picked.
        QTest::newRow("first with COM, not first") << QStringList{"USBCOM1", "ttyS0"}
                                                   << QStringList{preview, "ttyS0", "USBCOM1"} << "USBCOM1" << "C";
        QTest::newRow("COM is case-sensitive") << QStringList{"com1"} << QStringList{preview, "com1"} << preview << "C";
        // Same ports and order under a German default locale, so the numeric order does not vary
        // with the locale.
        QTest::newRow("numeric order, German") << QStringList{"COM3", "COM10", "COM2"}
                                               << QStringList{preview, "COM2", "COM3", "COM10"} << "COM2" << "de_DE";
        QTest::newRow("no ports") << QStringList{} << QStringList{preview} << preview << "C";
    }
    void port_order_and_selection()
    {
        QFETCH(QStringList, available);
        QFETCH(QStringList, listed);
        QFETCH(QString, selected);
        QFETCH(QString, locale);
        const QLocale system_default;
        // The locale is changed only while the dialog is built and then restored; the order
        // checked afterwards was therefore fixed in the constructor.
        QLocale::setDefault(QLocale(locale));
        ports = available;
        AddTestStationDialog dialog;
        QLocale::setDefault(system_default);
        QCOMPARE(items(port_list(dialog)), listed);
        QCOMPARE(port_list(dialog)->currentText(), selected);
        if (selected == QLatin1String("Preview Only")) {
            QVERIFY(!dialog.tester());
            QCOMPARE(station_label(dialog), QStringLiteral("Preview Only (View Charts Only)"));
        } else {
            QVERIFY(dialog.tester());
            QCOMPARE(dialog.tester()->port_name(), selected);
            // These ports do not exist: the waiting text says so.
            QSerialPort missing(selected);
            QVERIFY(!missing.open(QIODevice::ReadWrite));
            QCOMPARE(station_label(dialog), QStringLiteral("Attempting to read Kelvane ID...\nCannot open %1: %2")
                                                .arg(selected, missing.errorString()));
        }
    }

    void preview_accepts_without_tester()
    {
        ModalAnswerer answerer;
        AddTestStationDialog dialog;
        dialog.show();
        button(dialog, "pbOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.tester());
        // Preview Only is accepted without any question being asked.
        QCOMPARE(answerer.seen(), 0);
    }

    void tester_is_opened_commanded_off_and_identified()
    {
        ports = QStringList{tester_port()};
        AddTestStationDialog dialog;
        Kelvane *tester = dialog.tester();
        QVERIFY(tester);
        QVERIFY(tester->port.isOpen());
        // The dialog sends 'O' as soon as the port is open; the id arrives only with the next
        // line.
        QTRY_VERIFY_WITH_TIMEOUT(sim->received.contains('O'), wait_bound_ms);
        QCOMPARE(station_label(dialog), QStringLiteral("Attempting to read Kelvane ID..."));
        sim->id_text = QStringLiteral("0x1F");
        QVERIFY(send_tester_line(*sim, *tester, 1000));
        // The id text 0x1F is read as hexadecimal and shown as 31.
        QCOMPARE(station_label(dialog), QStringLiteral("Test Station 31"));
    }

    void ports_of_open_stations_are_left_out()
    {
        const QString used = tester_port();
        ports = QStringList{"COM9", used};
        // A station that holds a tester on this port keeps the port out of the list. The preview
        // station, which has no tester, removes nothing.
        auto station = std::make_unique<TestStation>(nullptr, new Kelvane(used));
        auto preview = std::make_unique<TestStation>(nullptr, nullptr);
        {
            AddTestStationDialog dialog;
            QCOMPARE(items(port_list(dialog)), (QStringList{"Preview Only", "COM9"}));
        }
        // Once the station is gone, a refresh lists the freed port again. Only its presence is
        // checked, not its position next to COM9.
        station.reset();
        AddTestStationDialog dialog;
        button(dialog, "pbRefreshPortList")->click();
        QStringList listed = items(port_list(dialog));
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed.first(), QStringLiteral("Preview Only"));
        QVERIFY(listed.contains(used));
    }

    // Each switch deletes the old tester before the new one opens, so the
    // same port opens again (QSerialPort holds its ports exclusively).
    void switching_and_refreshing_reopen_the_port()
    {
        const QString port = tester_port();
        ports = QStringList{port, "COM9"};
        AddTestStationDialog dialog;
        QComboBox *list = port_list(dialog);
        QCOMPARE(list->currentText(), port);
        QVERIFY(dialog.tester()->port.isOpen());
        {
            // While it is open the port is busy for anyone else.
            Kelvane second(port);
            QVERIFY(!second.port.isOpen());
        }

        // Switching to COM9 creates a tester for that name even though the port cannot open.
        list->setCurrentText("COM9");
        QCOMPARE(dialog.tester()->port_name(), QStringLiteral("COM9"));
        list->setCurrentText(port);
        QVERIFY(dialog.tester()->port.isOpen());
        // A refresh keeps the current selection while the port is still listed, and the tester is
        // open again afterwards.
        button(dialog, "pbRefreshPortList")->click();
        QCOMPARE(list->currentText(), port);
        QVERIFY(dialog.tester()->port.isOpen());
        list->setCurrentText("Preview Only");
        QVERIFY(!dialog.tester());
        QCOMPARE(station_label(dialog), QStringLiteral("Preview Only (View Charts Only)"));
    }

    void ok_waits_for_the_off_state()
    {
        ports = QStringList{tester_port()};
        ModalAnswerer answerer;
        AddTestStationDialog dialog;
        QVERIFY(show_with_charging_tester(dialog));
        Kelvane *tester = dialog.tester();
        QCOMPARE(station_label(dialog), QStringLiteral("Test Station 7"));

        // Both presses of OK while the tester reports charging raise the same error and leave the
        // dialog open.
        for (int press = 0; press < 2; ++press) {
            button(dialog, "pbOK")->click();
            QVERIFY(dialog.isVisible());
        }
        const QString warning = QStringLiteral("The Kelvane has not yet switched to the 'off' state; please wait and try again.");
        QCOMPARE(answerer.titles, (QStringList{"Error", "Error"}));
        QCOMPARE(answerer.texts, (QStringList{warning, warning}));
        // A further charging line raises no box; up to here, boxes appear only in answer to OK.
        QVERIFY(send_tester_line(*sim, *tester, 1000));
        QCOMPARE(answerer.seen(), 2);

        // Once the tester reports off, the dialog raises a Notice on its own within the next
        // lines.
        sim->state_letter = 'O';
        for (int line = 0; line < 3; ++line)
            QVERIFY(send_tester_line(*sim, *tester, 1000));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), wait_bound_ms);
        QCOMPARE(answerer.titles.mid(2), QStringList{"Notice"});
        QCOMPARE(answerer.texts.mid(2),
                 QStringList{"The Kelvane has switched to the 'off' state. You may now proceed."});
        QVERIFY(dialog.isVisible());

        // With the state off, OK accepts without raising another box, so the count stays at three.
        button(dialog, "pbOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepted: the tester is ours now.
        std::unique_ptr<Kelvane> taken(tester);
        QCOMPARE(answerer.seen(), 3);
        QCOMPARE(dialog.tester(), tester);
    }

    // A tester reporting Off while the warning or the notice is open raises
    // no box then: the flag is set once the warning has closed and cleared
    // before the notice opens. One notice in all.
    void off_while_a_box_is_open_raises_one_notice()
    {
        ports = QStringList{tester_port()};
        ModalAnswerer answerer;
        AddTestStationDialog dialog;
        QVERIFY(show_with_charging_tester(dialog));
        Kelvane *tester = dialog.tester();

        // Reports Off while the box is open; any other box that opens
        // meanwhile is counted and closed.
        QStringList nested;
        bool lines_taken = true;
        // Runs while each box is open, inside that box's modal loop.
        answerer.box_inspector = [&](QMessageBox *open) {
            QTimer catcher;
            connect(&catcher, &QTimer::timeout, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (box && box != open && box->isVisible()) {
                    nested << box->windowTitle();
                    box->done(QMessageBox::Ok);
                }
            });
            // Checks every 5 ms for a second message box stacked over the open one and closes any
            // it finds.
            catcher.start(5);
            sim->state_letter = 'O';
            if (open->windowTitle() == QLatin1String("Error")) {
                // A line sent while the Error box is open must still reach the tester; &= keeps
                // any failure.
                lines_taken &= send_tester_line(*sim, *tester, 1000);
            } else {
                // The notice opens from the port's read handler, and the port
                // does not deliver again until that returns: the measurement
                // is emitted as the tester would.
                QCOMPARE(tester->state, int(Kelvane::Off));
                emit tester->sig_measurement();
                // Lets 30 ms of events run, so that any box the measurement raises is caught by
                // the timer.
                QTest::qWait(30);
            }
        };
        button(dialog, "pbOK")->click();
        // Only the Error box appeared, even though the state went off while it was open.
        QCOMPARE(answerer.titles, QStringList{"Error"});
        QVERIFY(lines_taken);
        QCOMPARE(nested, QStringList());
        QVERIFY(dialog.isVisible());

        // The next Off line after the warning raises the notice. (The line
        // sent while the notice is open takes the link's last line time, so
        // this one is not waited for by time.)
        Clock::advance_ms(1000);
        sim->step_and_send(1.0);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles, (QStringList{"Error", "Notice"}), wait_bound_ms);
        QVERIFY(lines_taken);
        QCOMPARE(nested, QStringList());
        answerer.box_inspector = nullptr;
        // With the inspector removed, one more off line raises nothing, leaving a single notice in
        // total.
        QVERIFY(send_tester_line(*sim, *tester, 1000));
        QCOMPARE(answerer.seen(), 2);

        button(dialog, "pbOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        std::unique_ptr<Kelvane> taken(tester);
        QCOMPARE(answerer.seen(), 2);
    }

    void unverified_port_question_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
    }
    void unverified_port_question()
    {
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        ports = QStringList{tester_port()};
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::StandardButton(answer));
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        // Records which buttons the question offers and which of them is the default.
        answerer.box_inspector = [&](QMessageBox *box) {
            buttons = box->standardButtons();
            default_button = box->standardButton(box->defaultButton());
        };
        // Still charging: a Yes accepts whatever the tester reports.
        sim->ignore_commands = true;
        sim->state_letter = 'C';
        AddTestStationDialog dialog;
        dialog.show();
        Kelvane *tester = dialog.tester();
        button(dialog, "pbOK")->click();

        QCOMPARE(answerer.titles, QStringList{"Unverified Kelvane Port"});
        QCOMPARE(answerer.texts,
                 QStringList{"Unable to verify that the selected port is connected to a Kelvane.\n"
                             "The Kelvane may not be powered.\n"
                             "Check the 12V barrel jack and the battery discharge leads.\n\n"
                             "Use this port anyway?"});
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        // No is the default, so pressing Enter does not accept an unverified port.
        QCOMPARE(default_button, QMessageBox::No);
        QCOMPARE(dialog.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(dialog.isVisible(), !accepted);
        QCOMPARE(dialog.tester(), tester);
        // No id was ever read, so id stays -1 whichever answer was given.
        QCOMPARE(tester->id, -1);
        // An accepted tester is ours; a dialog still open deletes its own.
        std::unique_ptr<Kelvane> taken(accepted ? tester : nullptr);
    }

    void accepted_tester_outlives_the_dialog()
    {
        const QString port = tester_port();
        ports = QStringList{port};
        std::unique_ptr<Kelvane> taken;
        {
            AddTestStationDialog dialog;
            dialog.show();
            QVERIFY(send_tester_line(*sim, *dialog.tester(), 1000));
            button(dialog, "pbOK")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // The tester is taken while the dialog still exists; destroying the dialog must leave
            // it alive.
            taken.reset(dialog.tester());
        }
        // Still open, still reading, and no longer tied to the dialog.
        QVERIFY(taken->port.isOpen());
        sim->id_text = QStringLiteral("12");
        QVERIFY(send_tester_line(*sim, *taken, 1000));
        // A plain decimal id text is read as that number.
        QCOMPARE(taken->id, 12);
    }

    // A station built on the tester may go before the dialog does.
    void accepted_tester_deleted_before_the_dialog()
    {
        ports = QStringList{tester_port()};
        AddTestStationDialog dialog;
        dialog.show();
        QVERIFY(send_tester_line(*sim, *dialog.tester(), 1000));
        button(dialog, "pbOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        delete dialog.tester();
        // After the tester is deleted, tester() returns null, so the dialog holds no dangling
        // pointer when it is destroyed later.
        QVERIFY(!dialog.tester());
    }

    // Every way of rejecting frees the port at once for a new dialog.
    void rejecting_deletes_the_tester_data()
    {
        QTest::addColumn<bool>("run");
        QTest::addColumn<CloseWay>("way");
        QTest::newRow("Cancel") << true << CloseWay::Button;
        QTest::newRow("Escape") << true << CloseWay::Escape;
        QTest::newRow("close box") << true << CloseWay::CloseBox;
        // This row never runs the dialog: destroying it without an answer must free the tester
        // too.
        QTest::newRow("destroyed unanswered") << false << CloseWay::Button;
    }
    void rejecting_deletes_the_tester()
    {
        QFETCH(bool, run);
        QFETCH(CloseWay, way);
        ports = QStringList{tester_port()};
        // QPointer becomes null when the tester is deleted, which is how the deletion is detected.
        QPointer<Kelvane> tester;
        {
            AddTestStationDialog dialog;
            tester = dialog.tester();
            QVERIFY(tester && tester->port.isOpen());
            if (run) {
                QCOMPARE(exec_and_close(dialog, way, "pbCancel"), int(QDialog::Rejected));
                QVERIFY(!tester);
                QVERIFY(!dialog.tester());
            }
        }
        QVERIFY(!tester);
        // A new dialog can open the same port only if the earlier tester has released it.
        AddTestStationDialog again;
        QVERIFY(again.tester());
        QVERIFY(again.tester()->port.isOpen());
    }
};

QTEST_MAIN(TestAddTestStationDialog)
#include "tst_addteststationdialog.moc"
