/*
 * Checks that Return accepts each dialog without running buttons with side effects, and that no
 * station panel button reacts to it. exec_pressing_enter runs a dialog modally under a
 * ModalAnswerer, sets the focus, presses Return from the event loop, and collects the titles of
 * any other window that appeared. enter_accepts picks a dialog and a focused widget for each data
 * row, then checks that nothing else changed: clipboard, opened URLs, tester, or font-debug
 * widgets. init swaps the desktop opener for a recorder and seeds the clipboard, and cleanup
 * requires that no modal is left open.
 */
#include "app/about.h"
#include "app/addteststationdialog.h"
#include "app/editsettingsdialog.h"
#include "app/widgetfontdebugdialog.h"
#include "device/kelvane.h"
#include "settings/desktop.h"
#include "station/preexistinglogfiledialog.h"
#include "station/teststation.h"

#include "support/modalanswerer.h"
#include "support/portlistbench.h"
#include "support/testerline.h"
#include "support/waitbound.h"

#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// One value per dialog setup; the new-station dialog has two, preview only and with a tester
// chosen on a port.
enum class Which { NewStationPreview, NewStationTester, Settings, About, FontDebug };

} // namespace

// Registering the type lets Which be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(Which)

// Enter means OK in every dialog: it never runs a button that refreshes,
// resets, opens a chooser or deletes, whichever widget has the focus.
class TestEnterKey : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PortListBench> bench;
    // URLs given to the recording opener; must stay empty after the About rows.
    QList<QUrl> opened;

    // From the event loop, not from inside the answerer: a box or chooser the
    // key opens must find the answerer free to close it.
    static void press_enter_soon(QWidget *target)
    {
        // With target as the timer's context, the key click is dropped if target is deleted before
        // the event loop runs it.
        QTimer::singleShot(0, target, [target] { QTest::keyClick(target, Qt::Key_Return); });
    }

    // Runs the dialog modally; once it shows, gives the focus to the widget
    // of that name (none: the dialog's own first focus), lets prepare run and
    // presses Enter on the focused widget. A dialog still open after that is
    // rejected. The titles of any other window that showed go to others.
    static int exec_pressing_enter(QDialog &dialog, const QString &focus, QStringList &others,
                                   const std::function<void()> &prepare = {})
    {
        ModalAnswerer answerer;
        bool pressed = false;
        // The handler runs for each modal that shows. Any window other than the dialog is recorded
        // and closed.
        answerer.dialog_handler = [&](QWidget *modal) {
            if (modal != &dialog) {
                others << modal->windowTitle();
                modal->close();
                return;
            }
            // The dialog showing again after the press means Return did not close it. Rejecting it
            // makes exec return Rejected, which the callers' comparisons catch.
            if (pressed) {
                dialog.reject();
                return;
            }
            pressed = true;
            if (!focus.isEmpty())
                dialog.findChild<QWidget *>(focus)->setFocus(Qt::TabFocusReason);
            if (prepare)
                prepare();
            QWidget *target = QApplication::focusWidget();
            // If the application's focus is outside the dialog, the key goes to the dialog's own
            // focus widget, or to the dialog itself.
            if (!target || target->window() != &dialog)
                target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            press_enter_soon(target);
        };
        const int result = dialog.exec();
        // Adds the titles the answerer recorded to those collected by the handler.
        others += answerer.titles;
        return result;
    }

private slots:
    void init()
    {
        bench = std::make_unique<PortListBench>();
        QVERIFY(bench->ok());
        opened.clear();
        // The opener records each URL and reports success without opening anything.
        Desktop::set_opener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        // Any copy button run by Return would replace this text, which the About case checks.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void cleanup()
    {
        // A dialog left open would block every following test.
        QVERIFY(!QApplication::activeModalWidget());
        Desktop::set_opener({});
        bench.reset();
    }

    void enter_accepts_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("focus");
        // An empty focus leaves the dialog's initial focus in place.
        QTest::newRow("new station, preview") << Which::NewStationPreview << QString();
        QTest::newRow("new station, tester's port chosen") << Which::NewStationTester << "cbPort";
        QTest::newRow("new station, on Refresh Port List") << Which::NewStationTester << "pbRefreshPortList";
        QTest::newRow("settings") << Which::Settings << QString();
        QTest::newRow("settings, refresh rate typed") << Which::Settings << "sbChartRefreshRate";
        QTest::newRow("settings, on the log directory chooser") << Which::Settings << "pbChangeLogDirectory";
        QTest::newRow("settings, on the PDF directory chooser") << Which::Settings << "pbChangePDFDirectory";
        QTest::newRow("settings, on the header image chooser") << Which::Settings << "pbChangeHeaderImageFile";
        QTest::newRow("about") << Which::About << QString();
        // Each About button that copies a path or opens a location gets its own row.
        for (const char *button : {"pbCopySettingsDir", "pbOpenSettingsDir", "pbCopyLogDir", "pbOpenLogDir", "pbWebpage"})
            QTest::newRow(qPrintable(QStringLiteral("about, on %1").arg(QLatin1String(button)))) << Which::About << button;
        QTest::newRow("font debug") << Which::FontDebug << QString();
        QTest::newRow("font debug, sample text typed") << Which::FontDebug << "leText";
    }
    void enter_accepts()
    {
        QFETCH(Which, which);
        QFETCH(QString, focus);
        QStringList others;
        switch (which) {
        case Which::NewStationPreview: {
            AddTestStationDialog dialog;
            QCOMPARE(exec_pressing_enter(dialog, focus, others), int(QDialog::Accepted));
            // Preview only: no tester is attached.
            QVERIFY(!dialog.tester());
            break;
        }
        case Which::NewStationTester: {
            // A Linux port name: the dialog does not pick it by itself.
            const QString port = bench->environment.path(QStringLiteral("ttyUSB7"));
            // The simulator is linked under this name, and it is the only port the bench lists.
            QVERIFY(bench->sim.link_as(port));
            bench->ports = QStringList{port};
            AddTestStationDialog dialog;
            auto *list = dialog.findChild<QComboBox *>("cbPort");
            list->setCurrentText(port);
            // QPointer becomes null if the tester is deleted, so the check after Return detects a
            // refresh that removed it.
            QPointer<Kelvane> tester = dialog.tester();
            QVERIFY(tester);
            // One tester line gives the dialog the station ID it shows.
            QVERIFY(send_tester_line(bench->sim, *tester, 1000));
            QCOMPARE(dialog.findChild<QLabel *>("laStationID")->text(), QStringLiteral("Test Station 7"));
            const int result = exec_pressing_enter(dialog, focus, others);
            // A refresh would have deleted the tester and fallen back to "Preview Only".
            QVERIFY(tester);
            QCOMPARE(list->currentText(), port);
            QCOMPARE(result, int(QDialog::Accepted));
            QCOMPARE(dialog.tester(), tester.data());
            delete tester.data();
            break;
        }
        case Which::Settings: {
            EditSettingsDialog dialog;
            QCOMPARE(exec_pressing_enter(dialog, focus, others), int(QDialog::Accepted));
            break;
        }
        case Which::About: {
            About about;
            QCOMPARE(exec_pressing_enter(about, focus, others), int(QDialog::Accepted));
            // An unchanged clipboard and no recorded URL show that no copy or open button ran.
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            QVERIFY(opened.isEmpty());
            break;
        }
        case Which::FontDebug: {
            WidgetFontDebugDialog dialog;
            auto *sample = dialog.findChild<QPushButton *>("pbExample");
            const QFont font = sample->font();
            QCOMPARE(exec_pressing_enter(dialog, focus, others), int(QDialog::Accepted));
            // No width, height or resize button ran.
            QCOMPARE(dialog.findChild<QFrame *>("frame")->maximumWidth(), 150);
            QCOMPARE(dialog.findChild<QLabel *>("laMetrics")->text(), QStringLiteral("laMetrics"));
            QCOMPARE(sample->font(), font);
            QVERIFY(sample->minimumHeight() != sample->maximumHeight());
            break;
        }
        }
        // No chooser, box or other window showed.
        QCOMPARE(others, QStringList());
    }

    // Enter confirms a choice that keeps the old log; it never confirms
    // deleting it, nor anything before a choice is made.
    void enter_in_preexisting_log_dialog_data()
    {
        // option holds radio-button names separated by spaces, clicked in order; choice is what
        // get_choice must return after Return.
        QTest::addColumn<QString>("option");
        QTest::addColumn<char>("choice");
        // With no choice made, or with Overwrite selected last, Return must give Cancel.
        QTest::newRow("nothing chosen") << QString() << char(PreexistingLogFileDialog::Cancel);
        QTest::newRow("append") << "rbAppend" << char(PreexistingLogFileDialog::Append);
        QTest::newRow("suffix") << "rbSuffix" << char(PreexistingLogFileDialog::Suffix);
        QTest::newRow("overwrite") << "rbOverwrite" << char(PreexistingLogFileDialog::Cancel);
        QTest::newRow("overwrite, then append") << "rbOverwrite rbAppend" << char(PreexistingLogFileDialog::Append);
        QTest::newRow("append, then overwrite") << "rbAppend rbOverwrite" << char(PreexistingLogFileDialog::Cancel);
    }
    void enter_in_preexisting_log_dialog()
    {
        QFETCH(QString, option);
        QFETCH(char, choice);
        PreexistingLogFileDialog dialog;
        ModalAnswerer answerer;
        bool pressed = false;
        // get_choice shows the dialog. The first time it shows, the radios are clicked and Return
        // is pressed; any later modal is closed.
        answerer.dialog_handler = [&](QWidget *modal) {
            if (pressed) {
                modal->close();
                return;
            }
            pressed = true;
            for (const QString &name : option.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                auto *radio = dialog.findChild<QRadioButton *>(name);
                radio->setFocus(Qt::TabFocusReason);
                radio->click();
            }
            QWidget *target = QApplication::focusWidget();
            press_enter_soon(target ? target : &dialog);
        };
        QCOMPARE(dialog.get_choice(), choice);
        QCOMPARE(answerer.seen(), 0);
    }

    // Outside a dialog no push button takes Enter unless it has the focus,
    // and none of the station panel's does then either.
    void station_panel_buttons_ignore_enter()
    {
        ModalAnswerer answerer;
        // A panel with no tester, shown on its own and not inside a dialog.
        TestStation station(nullptr, nullptr);
        station.show();
        QVERIFY(QTest::qWaitForWindowExposed(&station, wait_bound_ms));
        QSignalSpy close_requests(&station, &TestStation::sig_close_request);
        const QList<QPushButton *> buttons = station.findChildren<QPushButton *>();
        QVERIFY(!buttons.isEmpty());
        for (QPushButton *button : buttons) {
            // Neither flag may be set, or Return could reach the button without it having the
            // focus.
            QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->objectName()));
            // Disabled buttons cannot emit clicked, so they are skipped.
            if (!button->isEnabled())
                continue;
            bool clicked = false;
            // The connection is dropped after each key press, so a click is only ever counted for
            // the button under test.
            const auto connection = connect(button, &QPushButton::clicked, this, [&] { clicked = true; });
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Return);
            disconnect(connection);
            QVERIFY2(!clicked, qPrintable(button->objectName()));
        }
        QCOMPARE(close_requests.count(), 0);
        QCOMPARE(answerer.seen(), 0);
    }
};

QTEST_MAIN(TestEnterKey)
#include "tst_enterkey.moc"
