/*
 * Tests file_answer_fault and give_file_answer against Qt's widget file dialogs opened through the
 * static QFileDialog functions. run_dialog lets a handler act on the first file dialog, rejects
 * every other modal, and returns the static call's result. Rows cross dialog kind, focus, start
 * folder and a preselected decoy, and refused answers are checked for their reported message. One
 * test re-runs this executable as a child to show that a refused answer aborts the test. main runs
 * the suite with Qt's settings redirected.
 */
#include "support/filedialoganswer.h"
#include "support/filenamefocus.h"
#include "support/modalanswerer.h"
#include "support/temporaryqtsettings.h"
#include "support/waitbound.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// When this variable is set, main runs FileAnswerChild instead, and the value is the path to
// answer with.
const char *const child_variable = "BT_FILE_ANSWER_CHILD";

enum class Kind { Open, Save, Directory };

// Runs the file dialog of that kind as the application does (the static
// function), opened in start; the handler sees it once it is the modal
// widget. Returns what the dialog gave back.
QString run_dialog(Kind kind, const QString &start, const std::function<void(QFileDialog &)> &handler)
{
    ModalAnswerer answerer;
    bool handled = false;
    answerer.dialog_handler = [&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // Anything other than the first file dialog is rejected, so the static call can return.
        if (!dialog || handled) {
            qobject_cast<QDialog *>(modal)->reject();
            return;
        }
        handled = true;
        handler(*dialog);
        // If the handler left the dialog open, it is rejected and the static function returns an
        // empty string.
        if (dialog->isVisible())
            dialog->reject();
    };
    const QString title = QStringLiteral("Pick");
    if (kind == Kind::Open)
        return QFileDialog::getOpenFileName(nullptr, title, start, QStringLiteral("CSV (*.csv)"));
    if (kind == Kind::Save)
        return QFileDialog::getSaveFileName(nullptr, title, start, QStringLiteral("CSV (*.csv)"));
    // Directory dialogs take no filter; ShowDirsOnly keeps files out of the listing.
    return QFileDialog::getExistingDirectory(nullptr, title, start, QFileDialog::ShowDirsOnly);
}

} // namespace

// Lets Kind serve as a column type in the data tables.
Q_DECLARE_METATYPE(Kind)

// The answer every test gives a file dialog: it must hold whatever has the
// focus, wherever the dialog opened and whatever it has selected, and a
// refused answer must be reported, not lost.
class TestFileDialogAnswer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }
    // True only when both bytes reached the file.
    static bool make_file(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write("x\n") == 2;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The rows set the focus themselves.
        qunsetenv("BT_TEST_FILE_NAME_FOCUS");
        // The other folder holds a file and a folder of the answer's names,
        // so that a name read against the dialog's folder picks the wrong one.
        for (const char *folder : {"own", "other", "own/picked", "other/picked", "own/decoy", "other/decoy"})
            QVERIFY(QDir().mkpath(path(QLatin1String(folder))));
        // answer.csv and decoy.csv exist in both folders, so an answer resolved against the wrong
        // folder still finds a file there.
        for (const char *file : {"own/answer.csv", "other/answer.csv", "own/decoy.csv", "other/decoy.csv"})
            QVERIFY(make_file(path(QLatin1String(file))));
    }

    void the_dialog_takes_the_answer_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("opened_in");
        QTest::addColumn<bool>("preselected");
        // 3 kinds x 2 focus states x 2 folders x 2 preselections give 24 rows.
        const QList<QPair<const char *, Kind>> kinds{
            {"open", Kind::Open}, {"save", Kind::Save}, {"directory", Kind::Directory}};
        for (const auto &kind : kinds) {
            for (bool focused : {false, true}) {
                for (const char *folder : {"own", "other"}) {
                    for (bool preselected : {false, true}) {
                        QTest::addRow("%s, %s, in %s folder%s", kind.first, focused ? "name focused" : "not focused",
                                      folder, preselected ? ", other preselected" : "")
                            << kind.second << focused << QString::fromLatin1(folder) << preselected;
                    }
                }
            }
        }
    }

    void the_dialog_takes_the_answer()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, focused);
        QFETCH(QString, opened_in);
        QFETCH(bool, preselected);
        // Each answer lies in own, whichever folder the dialog opened in: an existing file to
        // open, a new file to save, or an existing folder.
        const QString answer = kind == Kind::Open        ? path(QStringLiteral("own/answer.csv"))
                               : kind == Kind::Save      ? path(QStringLiteral("own/new.csv"))
                                                         : path(QStringLiteral("own/picked"));
        // The decoy sits in the folder the dialog opened in, so selecting it is a plain in-folder
        // preselection.
        const QString decoy = path(opened_in + (kind == Kind::Directory ? QStringLiteral("/decoy")
                                                                        : QStringLiteral("/decoy.csv")));

        // Stays "no dialog" unless the handler ran and replaced it.
        QString fault = QStringLiteral("no dialog");
        bool widget_dialog = false;
        QStringList selected_before;
        bool focus_before = false;
        const QString result = run_dialog(kind, path(opened_in), [&](QFileDialog &dialog) {
            auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // True only for Qt's widget dialog with a visible file name box.
            widget_dialog = edit && edit->isVisible() && !dialog.testOption(QFileDialog::DontUseNativeDialog);
            if (preselected)
                dialog.selectFile(decoy);
            if (focused)
                FileNameFocus::focus(dialog);
            // Recorded before the answer, to prove that the row set up the focus and selection it
            // names.
            selected_before = dialog.selectedFiles();
            focus_before = edit && edit->hasFocus();
            fault = file_answer_fault(dialog, answer);
        });
        // Offscreen, the static functions show Qt's own widget dialog.
        QVERIFY(widget_dialog);
        QCOMPARE(focus_before, focused);
        if (preselected)
            QCOMPARE(selected_before, QStringList{decoy});
        QCOMPARE(fault, QString());
        QCOMPARE(result, answer);
    }

    void a_refused_answer_is_reported_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("happened");
        // happened holds the rest of the fault text, naming the box the dialog raised; the answer
        // is relative and joined to the temporary directory below.
        QTest::newRow("open: missing file")
            << Kind::Open << QStringLiteral("own/missing.csv")
            << QStringLiteral("the dialog is still open after the box 'missing.csv File not found. Please verify the "
                              "correct file name was given.'");
        QTest::newRow("directory: missing folder")
            << Kind::Directory << QStringLiteral("own/missing")
            << QStringLiteral("the dialog is still open after the box 'missing Directory not found. Please verify "
                              "the correct directory name was given.'");
        QTest::newRow("save: replace refused")
            << Kind::Save << QStringLiteral("own/answer.csv")
            << QStringLiteral("the dialog is still open after the box 'answer.csv already exists. Do you want to "
                              "replace it?'");
    }

    void a_refused_answer_is_reported()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, answer);
        QFETCH(QString, happened);
        QString fault;
        const QString result = run_dialog(kind, path(QStringLiteral("other")), [&](QFileDialog &dialog) {
            fault = file_answer_fault(dialog, path(answer));
        });
        // After a refusal, run_dialog rejects the dialog, so the static call returns empty.
        QCOMPARE(result, QString());
        QCOMPARE(fault, QStringLiteral("file dialog 'Pick' did not take '%1': %2").arg(path(answer), happened));
    }

    // What a dialog keeps (its last folders) goes to a temporary folder, not
    // to the user's settings in the home folder.
    void dialogs_keep_their_state_out_of_the_home_folder()
    {
        run_dialog(Kind::Open, path(QStringLiteral("own")), [](QFileDialog &dialog) { dialog.reject(); });
        // Qt's file dialogs keep their state under QtProject; with main's TemporaryQtSettings,
        // that user-scope file must lie outside the config folder.
        const QString kept = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
        QVERIFY2(QFile::exists(kept), qPrintable(kept));
        const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // The slash makes only paths inside the config folder count, not a sibling whose name
        // begins the same way.
        QVERIFY2(!kept.startsWith(home + QLatin1Char('/')), qPrintable(kept));
    }

    void a_refused_answer_ends_the_test_at_once()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child learns from this variable both that it is the child and which missing file to
        // answer with.
        env.insert(QString::fromLatin1(child_variable), path(QStringLiteral("own/missing.csv")));
        // The child ends in an abort, which would leave a temporary folder of
        // its own behind: its Qt settings go into this test's.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("child config")));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(wait_bound_ms));
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(wait_bound_ms));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(output));
        const QString fault = QStringLiteral("file dialog 'Pick' did not take '%1': the dialog is still open")
                                  .arg(path(QStringLiteral("own/missing.csv")));
        // QTest prefixes a fatal message with the test function's name; contains lets the rest of
        // the message follow the matched start.
        QVERIFY2(output.contains(QStringLiteral("QFATAL : FileAnswerChild::answer() ") + fault), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("FAIL!  : FileAnswerChild::answer()")), qPrintable(output));
        // Nothing after the answer ran.
        QVERIFY2(!output.contains(QStringLiteral("after the answer")), qPrintable(output));
    }
};

// The child of a_refused_answer_ends_the_test_at_once: a test function that
// gives an open dialog a missing file.
class FileAnswerChild : public QObject
{
    Q_OBJECT

private slots:
    void answer()
    {
        // The dialog opens in the answer's own folder.
        const QString answer = qEnvironmentVariable(child_variable);
        run_dialog(Kind::Open, QFileInfo(answer).absolutePath(),
                   [&](QFileDialog &dialog) { give_file_answer(dialog, answer); });
        // Reached only if give_file_answer returned; the parent checks that this text never
        // appears.
        qWarning("after the answer");
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // As the child, only the program name is passed on, so no parent arguments select test
    // functions.
    if (qEnvironmentVariableIsSet(child_variable)) {
        FileAnswerChild child;
        return QTest::qExec(&child, 1, argv);
    }
    // The dialogs keep their last folders in Qt's settings.
    const TemporaryQtSettings qt_settings;
    // Without a temporary folder the dialogs would write the user's own settings, so the run
    // stops.
    if (!qt_settings.ok())
        qFatal("no temporary folder for Qt's settings");
    TestFileDialogAnswer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filedialoganswer.moc"
