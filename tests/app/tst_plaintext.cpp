/*
 * Checks that text coming from a user, a file or a device reaches each label and message box as
 * plain text, and that the application's own rich texts keep automatic format. Each row of
 * shown_as_it_stands names a Place: the switch builds that widget with the markup string inside
 * its text, then reads back the format and text through shown or box_of. init gives every test a
 * fresh StationEnvironment and a fixed clock. cleanup requires that no modal widget is left open,
 * then resets the port-name source, the debug setting, the environment and the clock. Tooltips
 * carry no format, so they are judged by how they read once shown.
 */
#include "app/about.h"
#include "app/addteststationdialog.h"
#include "app/editsettingsdialog.h"
#include "app/widgetfontdebugdialog.h"
#include "device/kelvane.h"
#include "device/portnames.h"
#include "settings/clock.h"
#include "settings/gui.h"
#include "settings/settings.h"
#include "station/teststation.h"

#include "support/modalanswerer.h"
#include "support/simulatedtester.h"
#include "support/stationenvironment.h"
#include "support/testerline.h"
#include "support/tooltiptext.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextDocument>
#include <QtTest>
#include <memory>

namespace {

// Bold if it were read as rich text.
const QString markup = QStringLiteral("<b>1</b>");

// One value per place where outside text is shown; shown_as_it_stands switches on it to build the
// widget and the text expected there.
enum class Place {
    ErrorBox,
    QuestionBox,
    StationStatusLine,
    LegendSerialNumber,
    SettingsLogDirectory,
    AboutSettingsDirectory,
    AboutLogDirectory,
    NewStationWaitingText,
    FontDebugSample
};

} // namespace

// Registration lets addColumn and QFETCH carry Place as row data.
Q_DECLARE_METATYPE(Place)

// Text from a user, a file or a device is shown as it stands, wherever it is
// shown: "<b>1</b>" reads "<b>1</b>", not a bold 1.
class TestPlainText : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationEnvironment> environment;

    // If no box shows, box_of returns this default: AutoText with an empty text, so both compares
    // at the end of the row fail.
    struct Shown {
        Qt::TextFormat format = Qt::AutoText;
        QString text;
    };

    static Shown shown(const QLabel *label) { return Shown{label->textFormat(), label->text()}; }

    // The box the call shows, as it showed.
    static Shown box_of(const std::function<void()> &call)
    {
        Shown seen;
        // The inspector writes into seen by reference, so seen is declared first and outlives the
        // answerer. The call runs while the answerer exists.
        ModalAnswerer answerer;
        answerer.box_inspector = [&](QMessageBox *box) { seen = Shown{box->textFormat(), box->text()}; };
        call();
        return seen;
    }

private slots:
    void init()
    {
        environment = std::make_unique<StationEnvironment>();
        QVERIFY(environment->ok());
        // A fixed clock keeps the age on the station status line at zero, which the station row
        // expects as "00s ago: ".
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
    }

    void cleanup()
    {
        QVERIFY(!QApplication::activeModalWidget());
        set_port_names_source(nullptr);
        Settings::set_show_debug_info(false);
        environment.reset();
        Clock::reset();
    }

    void shown_as_it_stands_data()
    {
        QTest::addColumn<Place>("place");
        QTest::newRow("shared error box") << Place::ErrorBox;
        QTest::newRow("shared question box") << Place::QuestionBox;
        QTest::newRow("station status line") << Place::StationStatusLine;
        QTest::newRow("legend serial number") << Place::LegendSerialNumber;
        QTest::newRow("settings log directory") << Place::SettingsLogDirectory;
        QTest::newRow("about settings directory") << Place::AboutSettingsDirectory;
        QTest::newRow("about log directory") << Place::AboutLogDirectory;
        QTest::newRow("new station waiting text") << Place::NewStationWaitingText;
        QTest::newRow("font debug sample") << Place::FontDebugSample;
    }
    void shown_as_it_stands()
    {
        QFETCH(Place, place);
        Shown seen;
        QString expected;
        switch (place) {
        case Place::ErrorBox:
            expected = QStringLiteral("Unable to read %1.").arg(markup);
            seen = box_of([&] { Gui::show_error(expected); });
            break;
        case Place::QuestionBox:
            expected = QStringLiteral("Do you really want to delete the profile '%1'?").arg(markup);
            seen = box_of([&] { Gui::ask(QStringLiteral("Are you sure?"), expected, QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::No); });
            break;
        case Place::StationStatusLine: {
            SimulatedTester sim;
            QVERIFY(sim.is_open());
            // The status line of an open port shows the tester's text only with debug information
            // on; cleanup turns it back off.
            Settings::set_show_debug_info(true);
            // The raw pointer is kept so a line can be sent through the link before the status is
            // read.
            auto *link = new Kelvane(sim.slave_name());
            TestStation station(nullptr, link);
            QVERIFY(send_other_line(sim, *link, markup.toUtf8(), 1000));
            // The status label is read only after a blink, which brings it up to date.
            station.slot_blink(true);
            expected = QStringLiteral("00s ago: ") + markup;
            seen = shown(station.findChild<QLabel *>("laKelvaneStatus"));
            break;
        }
        case Place::LegendSerialNumber: {
            SimulatedTester sim;
            QVERIFY(sim.is_open());
            TestStation station(nullptr, new Kelvane(sim.slave_name()));
            QTest::keyClicks(station.findChild<QLineEdit *>("leSerialNumber"), markup);
            expected = markup;
            seen = shown(&station.serial_number_label);
            break;
        }
        case Place::SettingsLogDirectory: {
            // The markup becomes a folder name under the environment's directory, so the setting
            // holds a usable path that contains markup.
            expected = environment->path(markup);
            Settings::set_log_directory(expected);
            EditSettingsDialog dialog;
            seen = shown(dialog.findChild<QLabel *>("laLogDirectory"));
            break;
        }
        case Place::AboutSettingsDirectory: {
            // The environment puts its own directory back when it goes.
            Settings::set_directory_override(environment->path(markup));
            // This is built with the same path call as the override, so the label text and the
            // expected text match exactly.
            expected = QStringLiteral("Settings Dir: ") + environment->path(markup);
            About about;
            seen = shown(about.findChild<QLabel *>("laSettingsDir"));
            break;
        }
        case Place::AboutLogDirectory: {
            Settings::set_log_directory(environment->path(markup));
            expected = QStringLiteral("Log Dir: ") + environment->path(markup);
            About about;
            seen = shown(about.findChild<QLabel *>("laLogDir"));
            break;
        }
        case Place::NewStationWaitingText: {
            // No such device: the waiting text names the port.
            const QString port = environment->path(QStringLiteral("COM") + markup);
            // The only port offered is a path with no device behind it, so the dialog's tester
            // fails to open it and shows its failure text.
            set_port_names_source([port] { return QStringList{port}; });
            AddTestStationDialog dialog;
            QVERIFY(dialog.tester());
            expected = QStringLiteral("Attempting to read Kelvane ID...\n") + dialog.tester()->open_failure_text();
            // Without this, a failure text that left out the port would carry no markup, and the
            // row would prove nothing.
            QVERIFY(expected.contains(port));
            seen = shown(dialog.findChild<QLabel *>("laStationID"));
            break;
        }
        case Place::FontDebugSample: {
            WidgetFontDebugDialog dialog;
            auto *text = dialog.findChild<QLineEdit *>("leText");
            // The field is cleared first so the sample label receives only the typed markup.
            text->clear();
            QTest::keyClicks(text, markup);
            expected = markup;
            seen = shown(dialog.findChild<QLabel *>("laExample"));
            break;
        }
        }
        QCOMPARE(seen.text, expected);
        // Comparing the text alone is not enough: QLabel::text returns the source string whatever
        // the format, so the format must also be PlainText.
        QCOMPARE(seen.format, Qt::PlainText);
    }

    // A tooltip has no text format of its own: one that Qt would read as
    // markup must read, once shown, as the text it was made from.
    void tooltips_show_text_as_it_stands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("elided");
        QTest::newRow("plain, kept as it is") << QStringLiteral("Preview 1:2\nSN-1\n0.5 Ah, 30 V") << false;
        QTest::newRow("markup on a later line") << QStringLiteral("Preview 1:2\n%1\n0.5 Ah, 30 V").arg(markup) << false;
        QTest::newRow("markup first") << QStringLiteral("%1\n0.5 Ah, 30 V").arg(markup) << false;
        // A path that is too long for the label; the row reads the full text from the tooltip of
        // the elided label.
        QTest::newRow("elided path with markup") << QStringLiteral("/logs/%1/a long folder name").arg(markup)
                                                 << true;
    }

    void tooltips_show_text_as_it_stands()
    {
        QFETCH(QString, text);
        QFETCH(bool, elided);
        QString tip = Gui::plain_tooltip(text);
        if (elided) {
            QLabel label;
            // The width of "/logs/" alone is far shorter than the path, so the text must be cut
            // and end with "...".
            label.setFixedWidth(QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("/logs/")));
            Gui::set_elided_text(&label, text, QString());
            QVERIFY(label.text().endsWith(QStringLiteral("...")));
            tip = label.toolTip();
        }
        // Text that Qt would not read as markup must pass through unchanged. Text that it would
        // may differ in the tip, but must still read the same once shown.
        if (!Qt::mightBeRichText(text))
            QCOMPARE(tip, text);
        QCOMPARE(tooltip_as_shown(tip), text);
    }

    // Texts of the application's own that are meant as rich text stay so.
    void own_texts_stay_rich()
    {
        About about;
        // The About labels keep AutoText, so markup written by the application itself still
        // renders.
        QCOMPARE(about.findChild<QLabel *>("label")->textFormat(), Qt::AutoText);
        QCOMPARE(about.findChild<QLabel *>("laTitleAndVersion")->textFormat(), Qt::AutoText);
    }
};

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
