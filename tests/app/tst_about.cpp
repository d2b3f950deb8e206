/*
 * Tests the About dialog: its labels, help tooltips, copy and open buttons, logo placement and the
 * ways of closing it. init gives each test a fresh StationEnvironment, and cleanup drops it again.
 * The desktop opener is swapped for a lambda that records every URL in opened, so the open buttons
 * are checked by what they asked to open. The clipboard is seeded with a known text, so copy tests
 * must replace it and open tests must leave it alone. Each data function feeds rows to the test of
 * the same name.
 */
#include "app/about.h"
#include "charts/paintbox.h"
#include "settings/buildinfo.h"
#include "settings/desktop.h"
#include "settings/settings.h"
#include "settings/tooltips.h"

#include "support/dialogcloser.h"
#include "support/stationenvironment.h"
#include "support/testfiles.h"
#include "support/waitbound.h"

#include <QClipboard>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The About box over a temporary settings folder; the desktop opener is
// replaced so that no file manager or browser starts.
class TestAbout : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationEnvironment> environment;
    // URLs handed to the replaced desktop opener during one test. init clears it, so each test
    // starts with an empty list.
    QList<QUrl> opened;

    static QPushButton *button(About &about, const QString &name) { return about.findChild<QPushButton *>(name); }
    // Widgets are looked up by object name, so these tests depend on the form's widget names.
    static QString label_text(About &about, const char *name) { return about.findChild<QLabel *>(name)->text(); }

private slots:
    void init()
    {
        environment = std::make_unique<StationEnvironment>();
        QVERIFY(environment->ok());
        opened.clear();
        // Returning true reports the open as a success, so the dialog goes on along its normal
        // path.
        Desktop::set_opener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        // A known starting text that no path or URL in these tests can equal.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void cleanup()
    {
        // The empty opener is set back, so the lambda that captures this object does not outlive
        // the test.
        Desktop::set_opener({});
        environment.reset();
    }

    void labels_data()
    {
        QTest::addColumn<bool>("log_set");
        QTest::newRow("no log directory") << false;
        QTest::newRow("log directory set") << true;
    }
    void labels()
    {
        QFETCH(bool, log_set);
        const QString logs = environment->path("logs");
        // The log directory is set before the dialog is built; the end of this test shows that the
        // label is filled only at construction.
        if (log_set)
            Settings::set_log_directory(logs);
        About about;
        QCOMPARE(about.objectName(), QStringLiteral("About"));
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(about.size(), QSize(370, 470));
        QCOMPARE(label_text(about, "laTitleAndVersion"), QStringLiteral("Tarvo Battery Tester (ver. %1)").arg(build_id));
        QCOMPARE(label_text(about, "laSettingsDir"), QStringLiteral("Settings Dir: ") + Settings::settings_directory());
        // With no log directory, the label ends right after the caption and its space.
        QCOMPARE(label_text(about, "laLogDir"), QStringLiteral("Log Dir: ") + (log_set ? logs : QString()));
        const QString notice = label_text(about, "label");
        QVERIFY2(notice.contains("COPYING") && notice.contains("@battery-tester.example.org"), qPrintable(notice));
        // The notice points to COPYING, so that file must exist two levels above the test data.
        QVERIFY(QFile::exists(QFINDTESTDATA("../../COPYING")));

        // Read once: a later change does not show.
        Settings::set_log_directory(environment->path("elsewhere"));
        QCOMPARE(label_text(about, "laLogDir"), QStringLiteral("Log Dir: ") + (log_set ? logs : QString()));
    }

    void tooltips()
    {
        About about;
        const QList<QPair<const char *, qint32>> tips = {
            {"laSettingsDir", HelpSettingsDir}, {"pbCopySettingsDir", HelpCopySettingsDir},
            {"pbOpenSettingsDir", HelpOpenSettingsDir}, {"laLogDir", HelpLogDir},
            {"pbCopyLogDir", HelpCopyLogDir}, {"pbOpenLogDir", HelpOpenLogDir}, {"pbWebpage", HelpWebpage}};
        for (const auto &tip : tips) {
            // Each help id must have a text; otherwise value() would give an empty string and an
            // empty tooltip wrapped in qt tags would still match.
            QVERIFY(tooltip_texts.contains(tip.second));
            QCOMPARE(about.findChild<QWidget *>(tip.first)->toolTip(),
                     QStringLiteral("<qt>") + tooltip_texts.value(tip.second) + QStringLiteral("</qt>"));
        }
    }

    void copy_buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("log_set");
        QTest::addColumn<QString>("expected");
        QTest::newRow("settings") << "pbCopySettingsDir" << false << "settings";
        QTest::newRow("log set") << "pbCopyLogDir" << true << "logs";
        QTest::newRow("log not set") << "pbCopyLogDir" << false << "";
    }
    void copy_buttons()
    {
        QFETCH(QString, button);
        QFETCH(bool, log_set);
        QFETCH(QString, expected);
        if (log_set)
            Settings::set_log_directory(environment->path("logs"));
        About about;
        this->button(about, button)->click();
        // Maps the row's tag to the expected text. For the "log not set" row this is an empty
        // string, so copying an unset directory must overwrite the seeded "before" with nothing.
        const QString wanted = expected == "settings" ? Settings::settings_directory()
                             : expected == "logs"     ? environment->path("logs")
                                                      : QString();
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), wanted);
        // Copying must never open anything.
        QVERIFY(opened.isEmpty());
    }

    void open_buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
        QTest::newRow("settings") << "pbOpenSettingsDir" << "settings";
        QTest::newRow("log") << "pbOpenLogDir" << "logs";
        QTest::newRow("web page") << "pbWebpage" << "web";
    }
    void open_buttons()
    {
        QFETCH(QString, button);
        QFETCH(QString, expected);
        // Every row sets a log directory whose name contains a space; fromLocalFile encodes the
        // space in the expected URL the same way.
        Settings::set_log_directory(environment->path("log dir"));
        About about;
        this->button(about, button)->click();
        const QUrl wanted = expected == "settings" ? QUrl::fromLocalFile(Settings::settings_directory())
                          : expected == "logs"     ? QUrl::fromLocalFile(environment->path("log dir"))
                                                   : QUrl(QStringLiteral("https://battery-tester.example.org/"));
        // Exactly one URL is opened per click, and the clipboard keeps its seeded text.
        QCOMPARE(opened, QList<QUrl>{wanted});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void logo_is_centred_at_every_paint()
    {
        About about;
        auto *frame = about.findChild<QFrame *>("frLogo");
        auto *canvas = about.findChild<PaintBox *>();
        QVERIFY(frame && canvas);
        QCOMPARE(canvas->parentWidget(), frame);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about, wait_bound_ms));
        // Widens and then narrows the window. Each size must centre the 267x67 canvas again; for
        // example, a frame 350 wide gives x = (350-267)/2 = 41.
        for (int width : {370, 700, 420}) {
            about.resize(width, about.height());
            // Polls for up to wait_bound_ms until the geometry settles after the resize.
            QTRY_COMPARE_WITH_TIMEOUT(canvas->geometry(), QRect((frame->width() - 267) / 2, 0, 267, 67), wait_bound_ms);
            QVERIFY(canvas->isVisible());
            QCOMPARE(frame->height(), 67);
        }
        // The logo itself is drawn.
        const QImage shot = canvas->grab().toImage();
        const QImage logo(QStringLiteral(":/battery_tester_logo_267x67.png"));
        QCOMPARE(shot.size(), logo.size());
        // Only fully opaque logo pixels are compared, because partly transparent ones blend with
        // whatever lies behind the canvas.
        int opaque = 0;
        for (int y = 0; y < logo.height(); ++y) {
            for (int x = 0; x < logo.width(); ++x) {
                if (qAlpha(logo.pixel(x, y)) == 255) {
                    QCOMPARE(shot.pixel(x, y), logo.pixel(x, y));
                    ++opaque;
                }
            }
        }
        // Ensures the loop compared a real part of the image and not just a few pixels.
        QVERIFY(opaque > 1000);
    }

    // The shared helper supplies the rows: each gives a close way and the dialog result it must
    // produce.
    void closing_data() { add_closing_rows(); }
    void closing()
    {
        QFETCH(CloseWay, way);
        QFETCH(int, result);
        const QByteArray settings_before = test_file_content(Settings::settings_file_path());
        About about;
        QCOMPARE(exec_and_close(about, way), result);
        // No way of closing the dialog may rewrite the settings file.
        QCOMPARE(test_file_content(Settings::settings_file_path()), settings_before);
        QVERIFY(opened.isEmpty());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
