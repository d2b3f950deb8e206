/*
 * Tests the settings dialog: its form, the values it shows from Settings, how it tracks changes,
 * its directory and header choosers, and when it writes the settings file. Each test gets a fresh
 * StationEnvironment. Widgets are found by name through child, which stops the run if a name is
 * missing. File dialogs are answered through click_choosing, which also records what each chooser
 * showed on opening. Writes are detected by comparing the file's content and modification time
 * with a snapshot taken after the file's time was aged. Values are stored with store_settings
 * before the dialog is built.
 */
#include "app/editsettingsdialog.h"
#include "app/globals.h"
#include "settings/settings.h"
#include "settings/tooltips.h"

#include "support/modalanswerer.h"
#include "support/readonlypath.h"
#include "support/stationenvironment.h"
#include "support/stationdriver.h"
#include "support/testfiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <memory>

// The settings dialog over a temporary settings folder. The dialog is shown
// without exec() and driven by clicks; the answerer answers every file
// dialog and message box the clicks open.
class TestEditSettingsDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationEnvironment> environment;

    // What a file dialog showed when it opened, filled in by click_choosing.
    struct FileDialogSeen {
        QString title;
        QString directory;
        QString selected_filter;
        QStringList filters;
        bool directories_only = false;
    };

    template <typename T> static T *child(EditSettingsDialog &dialog, const char *name)
    {
        T *widget = dialog.findChild<T *>(name);
        // qFatal ends the whole run, so a misspelt name can never let a test continue with a null
        // widget.
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    static QLabel *label(EditSettingsDialog &dialog, const char *name) { return child<QLabel>(dialog, name); }
    static QPushButton *button(EditSettingsDialog &dialog, const char *name) { return child<QPushButton>(dialog, name); }

    // Clicks the button; a file dialog it opens takes path (empty cancels).
    static FileDialogSeen click_choosing(ModalAnswerer &answerer, QPushButton *target, const QString &path)
    {
        FileDialogSeen seen;
        // The handler is installed only for this one click and removed afterwards, so it never
        // touches boxes raised by later clicks.
        answerer.dialog_handler = [&](QWidget *modal) {
            if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                seen.title = files->windowTitle();
                seen.directory = files->directory().absolutePath();
                seen.selected_filter = files->selectedNameFilter();
                seen.filters = files->nameFilters();
                seen.directories_only = files->testOption(QFileDialog::ShowDirsOnly);
            }
            // If choose_file does not take the path (an empty path never does), the file dialog is
            // closed, which cancels the choice.
            if (!choose_file(modal, path))
                modal->close();
        };
        target->click();
        answerer.dialog_handler = nullptr;
        return seen;
    }

    QString make_dir(const QString &name) const
    {
        const QString path = environment->path(name);
        // An empty result tells the caller that the folder could not be made.
        return QDir().mkpath(path) ? path : QString();
    }

    // The file's content and time, after its time was set well in the past
    // so that any write shows.
    static QByteArray aged_file_state(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime))
            return QByteArray();
        file.close();
        return file_state(path);
    }
    static QByteArray file_state(const QString &path)
    {
        // Content joined to the modification time in milliseconds; two equal states mean no write
        // happened in between.
        return test_file_content(path) + "@" + QByteArray::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
    }

    void store_settings(const QString &log_dir, const QString &pdf_dir, const QString &header, int rate,
                        bool copy_logs, bool debug)
    {
        Settings::set_log_directory(log_dir);
        Settings::set_pdf_directory(pdf_dir);
        Settings::set_header_image_filename(header);
        Settings::set_chart_refresh_rate_hz(rate);
        Settings::set_copy_logs_when_pdf_generated(copy_logs);
        Settings::set_show_debug_info(debug);
        QVERIFY(Settings::save());
    }

private slots:
    void init()
    {
        environment = std::make_unique<StationEnvironment>();
        QVERIFY(environment->ok());
    }

    void cleanup()
    {
        environment.reset();
        QVERIFY(!QApplication::activeModalWidget());
    }

    void form_and_construction()
    {
        EditSettingsDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("EditSettingsDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(dialog.size(), QSize(498, 278));
        // changed starts false: building the dialog marks nothing as changed.
        QVERIFY(!dialog.changed);

        auto *rate = child<QSpinBox>(dialog, "sbChartRefreshRate");
        QCOMPARE(rate->minimum(), 1);
        QCOMPARE(rate->maximum(), 10);
        // Equal minimum and maximum widths fix the spin box at a single width.
        QCOMPARE(rate->minimumWidth(), rate->maximumWidth());

        // One caption width: the widest hint plus a new widget's height (30).
        int widest = 0;
        QList<QLabel *> captions;
        for (const char *name : {"laLogDirectoryCaption", "laPDFDirectoryCaption", "laHeaderImageCaption",
                                 "laChartRefreshRateCaption"}) {
            captions << label(dialog, name);
            widest = std::max(widest, captions.last()->minimumSizeHint().width());
        }
        for (QLabel *caption : captions) {
            // Every caption gets the same fixed width, so the value column lines up; for example,
            // a widest hint of 120 gives 150 for all four.
            QCOMPARE(caption->minimumWidth(), widest + 30);
            QCOMPARE(caption->maximumWidth(), widest + 30);
        }

        for (const char *name : {"pbChangeLogDirectory", "pbChangePDFDirectory", "pbChangeHeaderImageFile"}) {
            QPushButton *square = button(dialog, name);
            QCOMPARE(square->text(), QStringLiteral("..."));
            // Square buttons: both sides equal the button's own hint height.
            const int side = square->minimumSizeHint().height();
            QCOMPARE(square->minimumSize(), QSize(side, side));
            QCOMPARE(square->maximumSize(), QSize(side, side));
        }

        // Help tooltips replace the form's own.
        const QList<QPair<const char *, qint32>> tips = {
            {"laLogDirectory", HelpLogDirectory}, {"pbChangeLogDirectory", HelpLogDirectoryButton},
            {"laPDFDirectory", HelpPdfDirectory}, {"pbChangePDFDirectory", HelpPdfDirectoryButton},
            {"laHeaderImageFilename", HelpHeaderImage}, {"pbChangeHeaderImageFile", HelpHeaderImageButton},
            {"sbChartRefreshRate", HelpChartRefreshRate}, {"cbShowDebugInformation", HelpShowDebugInformation},
            {"cbCopyLogs", HelpCopyLogs}};
        for (const auto &tip : tips) {
            QVERIFY(tooltip_texts.contains(tip.second));
            QCOMPARE(child<QWidget>(dialog, tip.first)->toolTip(),
                     QStringLiteral("<qt>") + tooltip_texts.value(tip.second) + QStringLiteral("</qt>"));
        }
    }

    void shows_stored_values_and_placeholders_data()
    {
        QTest::addColumn<bool>("set");
        QTest::newRow("nothing set") << false;
        QTest::newRow("everything set") << true;
    }
    void shows_stored_values_and_placeholders()
    {
        QFETCH(bool, set);
        const QString logs = make_dir("logs");
        const QString pdfs = make_dir("pdfs");
        const QString header = environment->path("header.png");
        if (set)
            store_settings(logs, pdfs, header, 7, true, true);

        EditSettingsDialog dialog;
        // Unset directories show (Not Set) and an unset header shows its placeholder. The default
        // rate is 3.
        QCOMPARE(label(dialog, "laLogDirectory")->text(), set ? logs : QStringLiteral("(Not Set)"));
        QCOMPARE(label(dialog, "laPDFDirectory")->text(), set ? pdfs : QStringLiteral("(Not Set)"));
        QCOMPARE(label(dialog, "laHeaderImageFilename")->text(), set ? header : QStringLiteral("(Use Tarvo Header)"));
        QCOMPARE(child<QSpinBox>(dialog, "sbChartRefreshRate")->value(), set ? 7 : 3);
        QCOMPARE(child<QCheckBox>(dialog, "cbCopyLogs")->isChecked(), set);
        QCOMPARE(child<QCheckBox>(dialog, "cbShowDebugInformation")->isChecked(), set);
        QVERIFY(!dialog.changed);
    }

    void ok_without_change_writes_nothing_data()
    {
        QTest::addColumn<bool>("set");
        QTest::newRow("first-run file") << false;
        QTest::newRow("everything set") << true;
    }
    void ok_without_change_writes_nothing()
    {
        QFETCH(bool, set);
        if (set)
            store_settings(make_dir("logs"), make_dir("pdfs"), environment->path("header.png"), 10, true, true);
        const QByteArray before = aged_file_state(Settings::settings_file_path());
        // The settings file already exists even when nothing was stored; otherwise aging it would
        // fail here.
        QVERIFY(!before.isEmpty());

        ModalAnswerer answerer;
        EditSettingsDialog dialog;
        dialog.show();
        button(dialog, "pbOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(answerer.seen(), 0);
        // Same content and time: OK with no change leaves the file untouched.
        QCOMPARE(file_state(Settings::settings_file_path()), before);
    }

    // A box clicked twice is back where it was, yet counts as a change.
    void check_box_clicked_twice_still_saves_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("copy logs") << "cbCopyLogs";
        QTest::newRow("debug information") << "cbShowDebugInformation";
    }
    void check_box_clicked_twice_still_saves()
    {
        QFETCH(QString, box);
        const QByteArray before = aged_file_state(Settings::settings_file_path());
        EditSettingsDialog dialog;
        dialog.show();
        auto *check = child<QCheckBox>(dialog, qPrintable(box));
        check->click();
        check->click();
        // Clicking twice returns the box to where it started, but the flag is not cleared by that
        // return.
        QVERIFY(dialog.changed);
        button(dialog, "pbOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(file_state(Settings::settings_file_path()) != before);
        // Placeholders are never stored.
        const QByteArray content = test_file_content(Settings::settings_file_path());
        QVERIFY2(!content.contains("(Not Set)") && !content.contains("(Use Tarvo Header)"), content.constData());
        // The unset log and header paths come back empty, not as their placeholder text.
        QCOMPARE(Settings::log_directory(), QString());
        QCOMPARE(Settings::header_image_filename(), QString());
    }

    // The chosen values cannot reach the file: the user is told which file,
    // and the values stay in use for this run.
    void failed_save_is_told_data() { add_unwritable_file_rows(); }
    void failed_save_is_told()
    {
        QFETCH(QString, failure);
        const QString path = Settings::settings_file_path();
        // Each row names one way of making the file unwritable, taken from the shared helper rows.
        QVERIFY(make_file_unwritable(path, failure));
        ModalAnswerer answerer;
        EditSettingsDialog dialog;
        dialog.show();
        child<QCheckBox>(dialog, "cbShowDebugInformation")->click();
        button(dialog, "pbOK")->click();
        QCOMPARE(answerer.titles, QStringList{QStringLiteral("Error")});
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Unable to write %1.").arg(path)});
        // The error box does not stop the dialog from being accepted.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(Settings::show_debug_info());
    }

    void stored_rate_is_clamped_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("changed");
        // A stored rate above 10 shows as 10 and counts as a change, so OK saves 10. A rate below
        // 1 shows as 1 but is not marked as changed, so the stored value is kept.
        QTest::newRow("20 opens as 10") << 20 << 10 << true;
        QTest::newRow("11 opens as 10") << 11 << 10 << true;
        QTest::newRow("10 stays") << 10 << 10 << false;
        QTest::newRow("2 stays") << 2 << 2 << false;
        QTest::newRow("1 stays") << 1 << 1 << false;
        QTest::newRow("0 shows 1 unchanged") << 0 << 1 << false;
        QTest::newRow("-5 shows 1 unchanged") << -5 << 1 << false;
    }
    void stored_rate_is_clamped()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        QFETCH(bool, changed);
        Settings::set_chart_refresh_rate_hz(stored);
        QVERIFY(Settings::save());
        EditSettingsDialog dialog;
        dialog.show();
        QCOMPARE(child<QSpinBox>(dialog, "sbChartRefreshRate")->value(), shown);
        QCOMPARE(dialog.changed, changed);
        button(dialog, "pbOK")->click();
        // Checked in memory and again after rereading the file, so the clamped value reached disk
        // as well.
        QCOMPARE(Settings::chart_refresh_rate_hz(), changed ? shown : stored);
        QVERIFY(Settings::store->read());
        QCOMPARE(Settings::chart_refresh_rate_hz(), changed ? shown : stored);
    }

    void rate_changed_and_back_counts()
    {
        EditSettingsDialog dialog;
        auto *rate = child<QSpinBox>(dialog, "sbChartRefreshRate");
        rate->setValue(5);
        // Going from 3 to 5 and back to 3 still leaves changed set: the flag records any edit, not
        // a difference from the start.
        rate->setValue(3);
        QVERIFY(dialog.changed);
    }

    void directory_chooser_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("log");
        QTest::newRow("log") << "pbChangeLogDirectory" << "laLogDirectory" << "Select Log File Directory" << true;
        QTest::newRow("pdf") << "pbChangePDFDirectory" << "laPDFDirectory" << "Select PDF Directory" << false;
    }
    void directory_chooser()
    {
        QFETCH(QString, button);
        QFETCH(QString, label);
        QFETCH(QString, title);
        QFETCH(bool, log);
        const QString picked = make_dir("picked");
        ModalAnswerer answerer;
        EditSettingsDialog dialog;
        dialog.show();
        QPushButton *chooser = this->button(dialog, qPrintable(button));
        QLabel *shown = this->label(dialog, qPrintable(label));

        // Not set: starts in the data directory; a cancel changes nothing.
        FileDialogSeen seen = click_choosing(answerer, chooser, QString());
        // The chooser shows directories only, and while nothing is set it starts in the data
        // directory.
        QCOMPARE(seen.title, title);
        QVERIFY(seen.directories_only);
        QCOMPARE(seen.directory, QDir(Settings::data_directory()).absolutePath());
        QCOMPARE(shown->text(), QStringLiteral("(Not Set)"));
        QVERIFY(!dialog.changed);

        seen = click_choosing(answerer, chooser, picked);
        QCOMPARE(shown->text(), picked);
        QVERIFY(dialog.changed);
        // Set: starts in the directory shown.
        seen = click_choosing(answerer, chooser, QString());
        QCOMPARE(seen.directory, picked);
        QCOMPARE(shown->text(), picked);

        this->button(dialog, "pbOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Neither the pick of a writable folder nor OK raised any box.
        QCOMPARE(answerer.seen(), 0);
        QCOMPARE(log ? Settings::log_directory() : Settings::pdf_directory(), picked);
        // The other directory stays unset: each chooser affects only its own setting.
        QCOMPARE(log ? Settings::pdf_directory() : Settings::log_directory(), QString());
        // Rereading the file shows the pick was saved and not only held in memory.
        QVERIFY(Settings::store->read());
        QCOMPARE(log ? Settings::log_directory() : Settings::pdf_directory(), picked);
    }

    void choosing_the_shown_directory_changes_nothing()
    {
        const QString logs = make_dir("logs");
        store_settings(logs, QString(), QString(), 3, false, false);
        const QByteArray before = aged_file_state(Settings::settings_file_path());
        ModalAnswerer answerer;
        EditSettingsDialog dialog;
        dialog.show();
        click_choosing(answerer, button(dialog, "pbChangeLogDirectory"), logs);
        QCOMPARE(label(dialog, "laLogDirectory")->text(), logs);
        // Picking the folder that is already shown does not count as a change.
        QVERIFY(!dialog.changed);
        button(dialog, "pbOK")->click();
        QCOMPARE(file_state(Settings::settings_file_path()), before);
    }

    void not_writable_directory_is_refused()
    {
        const QString logs = make_dir("logs");
        const QString locked = make_dir("locked");
        store_settings(logs, QString(), QString(), 3, false, false);
        ReadOnlyPath read_only(locked);
        // Skipped where the folder's permissions cannot be made read-only.
        if (!read_only.ok())
            QSKIP("cannot make a directory read-only here");

        ModalAnswerer answerer;
        EditSettingsDialog dialog;
        dialog.show();
        click_choosing(answerer, button(dialog, "pbChangeLogDirectory"), locked);
        QCOMPARE(answerer.titles, QStringList{QStringLiteral("Error")});
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("The directory %1 is not writable.").arg(locked)});
        // The refused pick leaves the old folder shown and records no change.
        QCOMPARE(label(dialog, "laLogDirectory")->text(), logs);
        QVERIFY(!dialog.changed);
    }

    void header_image_chooser_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("changed");
        // Cancelling the header chooser falls back to the built-in header. With a header stored
        // this is a change; with none it is not. Picking the stored file again is no change
        // either.
        QTest::newRow("cancel with a header set") << "set" << false << "(Use Tarvo Header)" << true;
        QTest::newRow("cancel with none set") << "" << false << "(Use Tarvo Header)" << false;
        QTest::newRow("pick with none set") << "" << true << "picked" << true;
        QTest::newRow("pick the stored one") << "picked" << true << "picked" << false;
    }
    void header_image_chooser()
    {
        QFETCH(QString, stored);
        QFETCH(bool, pick);
        QFETCH(QString, shown);
        QFETCH(bool, changed);
        // The file is not examined, so it need not be an image.
        const QString picked = environment->path("header.png");
        QVERIFY(write_test_file(picked, "not an image"));
        const QString stored_path = stored == "set" ? environment->path("old.png") : stored == "picked" ? picked : QString();
        store_settings(QString(), QString(), stored_path, 3, false, false);

        ModalAnswerer answerer;
        EditSettingsDialog dialog;
        dialog.show();
        const FileDialogSeen seen = click_choosing(answerer, button(dialog, "pbChangeHeaderImageFile"),
                                                   pick ? picked : QString());
        QCOMPARE(seen.title, QStringLiteral("Select Header Image File (10:1 aspect ratio is best)"));
        // The header chooser starts in the settings directory and preselects the PNG filter.
        QCOMPARE(seen.directory, QDir(Settings::settings_directory()).absolutePath());
        QCOMPARE(seen.filters, (QStringList{"All Files (*.*)", "PNG Files (*.png)", "JPEG Files (*.jpg)"}));
        QCOMPARE(seen.selected_filter, QStringLiteral("PNG Files (*.png)"));
        QCOMPARE(label(dialog, "laHeaderImageFilename")->text(), shown == "picked" ? picked : shown);
        QCOMPARE(dialog.changed, changed);

        button(dialog, "pbOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The expected value is the pick if one was made; otherwise empty when a cancel cleared a
        // stored header; otherwise the stored path left as it was.
        QCOMPARE(Settings::header_image_filename(), pick ? picked : changed ? QString() : stored_path);
    }

    // A stored directory deleted while the dialog is open, or replaced by an
    // ordinary file of that name, blocks OK until another one is chosen.
    void vanished_directory_blocks_ok_data()
    {
        QTest::addColumn<bool>("log");
        QTest::addColumn<bool>("file");
        QTest::newRow("log") << true << false;
        QTest::newRow("pdf") << false << false;
        QTest::newRow("log, a file now") << true << true;
        QTest::newRow("pdf, a file now") << false << true;
    }
    void vanished_directory_blocks_ok()
    {
        QFETCH(bool, log);
        QFETCH(bool, file);
        const QString gone = make_dir("gone");
        const QString other = make_dir("other");
        store_settings(log ? gone : QString(), log ? QString() : gone, QString(), 3, false, false);
        ModalAnswerer answerer;
        EditSettingsDialog dialog;
        dialog.show();
        // Removed only after the dialog is shown, so it is OK that finds the folder missing.
        QVERIFY(QDir(gone).removeRecursively());
        if (file)
            QVERIFY(write_test_file(gone, QByteArrayLiteral("not a folder")));

        // Each press is refused with its own error. The dialog stays open and its result stays
        // Rejected.
        for (int press = 0; press < 2; ++press) {
            button(dialog, "pbOK")->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(dialog.isVisible());
        }
        const QString text = log ? QStringLiteral("The selected log directory (%1) does not exist.")
                                 : QStringLiteral("The selected PDF directory (%1) does not exist.");
        QCOMPARE(answerer.texts, QStringList({text.arg(gone), text.arg(gone)}));
        QCOMPARE(answerer.titles.value(0), QStringLiteral("Error"));

        click_choosing(answerer, button(dialog, log ? "pbChangeLogDirectory" : "pbChangePDFDirectory"), other);
        button(dialog, "pbOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Choosing an existing folder lifts the block, and no third box is raised.
        QCOMPARE(answerer.seen(), 2);
        QCOMPARE(log ? Settings::log_directory() : Settings::pdf_directory(), other);
    }

    void rejecting_stores_nothing_data()
    {
        // 0 presses Cancel, 1 sends Escape, 2 closes the window.
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void rejecting_stores_nothing()
    {
        QFETCH(int, way);
        const QByteArray before = aged_file_state(Settings::settings_file_path());
        EditSettingsDialog dialog;
        dialog.show();
        child<QCheckBox>(dialog, "cbCopyLogs")->click();
        child<QSpinBox>(dialog, "sbChartRefreshRate")->setValue(8);
        QVERIFY(dialog.changed);
        if (way == 0)
            button(dialog, "pbCancel")->click();
        else if (way == 1)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        // Both the spin box edit and the check box click are dropped: the settings keep 3 and
        // false.
        QCOMPARE(Settings::chart_refresh_rate_hz(), 3);
        QVERIFY(!Settings::copy_logs_when_pdf_generated());
        QCOMPARE(file_state(Settings::settings_file_path()), before);
    }

    // The way the main window runs it: exec() returns once OK is pressed.
    void runs_modally()
    {
        ModalAnswerer answerer;
        // exec() runs its own loop, so the edit and the OK click are made from the answerer's
        // handler once the dialog is modal.
        answerer.dialog_handler = [](QWidget *modal) {
            if (auto *dialog = qobject_cast<EditSettingsDialog *>(modal)) {
                dialog->findChild<QSpinBox *>("sbChartRefreshRate")->setValue(9);
                dialog->findChild<QPushButton *>("pbOK")->click();
            } else {
                // Any other modal widget is closed, so nothing else stays open.
                modal->close();
            }
        };
        EditSettingsDialog dialog;
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(Settings::chart_refresh_rate_hz(), 9);
    }
};

QTEST_MAIN(TestEditSettingsDialog)
#include "tst_editsettingsdialog.moc"
