/*
 * Checks the form of the modal dialog shown when a log file already exists, and the letter its
 * get_choice returns. Every case but the form check goes through run. run opens the dialog with
 * get_choice, and a ModalAnswerer hands the open dialog to a script exactly once. Any other modal,
 * or any later visit, is rejected. Scripts click with QTest at the spots a user would, so enabling
 * and exclusivity come from the widgets' own event handling, not from setters. The form check
 * reads names, texts, sizes and layout order from a dialog that is never shown.
 */
#include "station/preexistinglogfiledialog.h"

#include "support/modalanswerer.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>
#include <functional>

// The dialog is modal: each case plays the technician from a timer while
// get_choice runs, and always ends with the dialog closed.
class TestPreexistingLogFileDialog : public QObject
{
    Q_OBJECT

private:
    using Script = std::function<void(PreexistingLogFileDialog &)>;

    // Maps a choice letter to its radio button's object name. Any letter other than Append or
    // Overwrite falls through to rbSuffix.
    static QRadioButton *radio(PreexistingLogFileDialog &dialog, char letter)
    {
        const char *name = letter == PreexistingLogFileDialog::Append      ? "rbAppend"
                           : letter == PreexistingLogFileDialog::Overwrite ? "rbOverwrite"
                                                                           : "rbSuffix";
        return dialog.findChild<QRadioButton *>(name);
    }

    // Searches all of the dialog's descendants by object name, and yields null when none matches.
    static QPushButton *button(PreexistingLogFileDialog &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(name);
    }

    // Clicks where a user would: on a radio button's indicator, or a button's middle.
    static void click(QAbstractButton *target)
    {
        // The centre of the widget's own rectangle, which is kept for push buttons.
        QPoint where = target->rect().center();
        if (auto *rb = qobject_cast<QRadioButton *>(target)) {
            // initFrom copies the radio button's rectangle, state, direction and font, so
            // subElementRect measures the indicator for this widget as laid out.
            QStyleOptionButton option;
            option.initFrom(rb);
            where = rb->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, rb).center();
        }
        // Sends a press and a release at that point, so the button's own mouse handling toggles or
        // clicks it as a real user would.
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, where);
    }

    // Runs get_choice with the script acting once on the open dialog. Should
    // the script leave it open, the dialog is rejected so nothing hangs.
    static char run(const Script &script, bool *script_ran = nullptr)
    {
        // Lives on the stack, so each run gets a fresh dialog with choice at its initial value.
        PreexistingLogFileDialog dialog;
        ModalAnswerer answerer;
        // Counts only visits to this dialog: because of short-circuiting, calls++ is evaluated
        // only when modal is the dialog.
        int calls = 0;
        answerer.dialog_handler = [&](QWidget *modal) {
            auto *dlg = qobject_cast<QDialog *>(modal);
            // A foreign modal, or a second visit to this dialog that the script left open, is
            // rejected so that get_choice's modal loop can end. For example, on the second visit
            // calls is 1, and 1 > 0 rejects.
            if (modal != &dialog || calls++ > 0) {
                // qobject_cast gives null for a modal widget that is not a QDialog; such a widget
                // is left alone.
                if (dlg)
                    dlg->reject();
                return;
            }
            // The script gets the dialog itself rather than the modal pointer.
            script(dialog);
        };
        // Blocks in the modal loop until something closes the dialog.
        const char letter = dialog.get_choice();
        if (script_ran)
            *script_ran = calls == 1;
        return letter;
    }

private slots:
    void form_texts_and_sizes()
    {
        PreexistingLogFileDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("PreexistingLogFileDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.size(), QSize(385, 205));
        // The dialog starts on Cancel, so closing it without confirming leaves Cancel.
        QCOMPARE(dialog.choice, char(PreexistingLogFileDialog::Cancel));

        auto *label = dialog.findChild<QLabel *>("label");
        QVERIFY(label);
        QCOMPARE(label->text(),
                 QStringLiteral("A log file already exists for the specified battery and serial number."));
        QVERIFY(label->wordWrap());
        auto *label_2 = dialog.findChild<QLabel *>("label_2");
        QVERIFY(label_2);
        QCOMPARE(label_2->text(), QStringLiteral("What do you want to do?"));

        QCOMPARE(radio(dialog, PreexistingLogFileDialog::Append)->text(), QStringLiteral("Append to existing log"));
        QCOMPARE(radio(dialog, PreexistingLogFileDialog::Overwrite)->text(),
                 QStringLiteral("Overwrite (delete) existing log"));
        QCOMPARE(radio(dialog, PreexistingLogFileDialog::Suffix)->text(),
                 QStringLiteral("Begin a new log file with a suffix to differentiate it"));
        // None of the three is preselected, and all share one parent with autoExclusive set. That
        // makes them one exclusive group, which is why the last click wins.
        for (char letter : {PreexistingLogFileDialog::Append, PreexistingLogFileDialog::Overwrite,
                            PreexistingLogFileDialog::Suffix}) {
            QVERIFY(!radio(dialog, letter)->isChecked());
            QVERIFY(radio(dialog, letter)->autoExclusive());
            QCOMPARE(radio(dialog, letter)->parentWidget(), &dialog);
        }

        QCOMPARE(button(dialog, "pbConfirm")->text(), QStringLiteral("Confirm"));
        // Confirm starts disabled until a radio button is picked.
        QVERIFY(!button(dialog, "pbConfirm")->isEnabled());
        QCOMPARE(button(dialog, "pbCancel")->text(), QStringLiteral("Cancel"));

        auto *frame = dialog.findChild<QFrame *>("frame");
        QVERIFY(frame);
        QCOMPARE(frame->frameShape(), QFrame::NoFrame);
        QCOMPARE(frame->frameShadow(), QFrame::Raised);
        auto *row = frame->findChild<QHBoxLayout *>("horizontalLayout");
        QVERIFY(row);
        QCOMPARE(row->contentsMargins(), QMargins(0, 0, 0, 0));
        // Spacer, then Confirm, then Cancel: the two buttons sit to the right of the row.
        QCOMPARE(row->count(), 3);
        QVERIFY(row->itemAt(0)->spacerItem());
        QCOMPARE(row->itemAt(1)->widget(), button(dialog, "pbConfirm"));
        QCOMPARE(row->itemAt(2)->widget(), button(dialog, "pbCancel"));

        // Top to bottom as the technician reads it.
        auto *column = dialog.findChild<QVBoxLayout *>("verticalLayout");
        QVERIFY(column);
        // A count of six plus the loop below means the column holds exactly these widgets in this
        // order.
        QCOMPARE(column->count(), 6);
        const QList<QWidget *> order = {label,
                                        label_2,
                                        radio(dialog, PreexistingLogFileDialog::Append),
                                        radio(dialog, PreexistingLogFileDialog::Overwrite),
                                        radio(dialog, PreexistingLogFileDialog::Suffix),
                                        frame};
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(column->itemAt(i)->widget(), order.at(i));
    }

    void confirm_gives_last_choice_data()
    {
        QTest::addColumn<QByteArray>("clicks");
        QTest::addColumn<char>("letter");
        // Each row lists the letters clicked in order, and the expected result is the last one.
        // For example, "SOA" gives Append, and "OO" leaves Overwrite checked after the second
        // click.
        QTest::newRow("append") << QByteArray("A") << char(PreexistingLogFileDialog::Append);
        QTest::newRow("overwrite") << QByteArray("O") << char(PreexistingLogFileDialog::Overwrite);
        QTest::newRow("suffix") << QByteArray("S") << char(PreexistingLogFileDialog::Suffix);
        QTest::newRow("append then suffix") << QByteArray("AS") << char(PreexistingLogFileDialog::Suffix);
        QTest::newRow("suffix, overwrite, append") << QByteArray("SOA") << char(PreexistingLogFileDialog::Append);
        QTest::newRow("same option twice") << QByteArray("OO") << char(PreexistingLogFileDialog::Overwrite);
    }

    void confirm_gives_last_choice()
    {
        QFETCH(QByteArray, clicks);
        QFETCH(char, letter);
        QList<bool> enabled_after_click;
        QList<bool> checked_after_click;
        const char result = run([&](PreexistingLogFileDialog &dialog) {
            for (char c : clicks) {
                click(radio(dialog, c));
                // Recorded after every click, so the checks below cover each step, not only the
                // end.
                enabled_after_click << button(dialog, "pbConfirm")->isEnabled();
                checked_after_click << radio(dialog, c)->isChecked();
            }
            click(button(dialog, "pbConfirm"));
        });
        QCOMPARE(result, letter);
        // One true per click: "SOA" expects three trues in each list.
        QCOMPARE(enabled_after_click, QVector<bool>(clicks.size(), true).toList());
        QCOMPARE(checked_after_click, QVector<bool>(clicks.size(), true).toList());
    }

    void confirm_disabled_until_a_choice()
    {
        // Each flag starts at the opposite of the expected value, so a script that never ran fails
        // every check below.
        bool confirm_enabled_at_start = true;
        bool open_after_early_confirm = false;
        bool script_ran = false;
        const char result = run(
            [&](PreexistingLogFileDialog &dialog) {
                QPushButton *confirm = button(dialog, "pbConfirm");
                confirm_enabled_at_start = confirm->isEnabled();
                click(confirm);
                // Return reaches the dialog while Confirm is disabled, and the dialog is expected
                // to stay open.
                QTest::keyClick(&dialog, Qt::Key_Return);
                open_after_early_confirm = dialog.isVisible();
                click(radio(dialog, PreexistingLogFileDialog::Overwrite));
                click(confirm);
            },
            &script_ran);
        // Checked first, because otherwise the other flags would still hold their initial values.
        QVERIFY(script_ran);
        QVERIFY(!confirm_enabled_at_start);
        QVERIFY(open_after_early_confirm);
        QCOMPARE(result, char(PreexistingLogFileDialog::Overwrite));
    }

    void every_rejection_gives_x_data()
    {
        QTest::addColumn<QByteArray>("clicks");
        QTest::addColumn<QString>("leave");
        // Four pick states times three ways out gives 12 rows, named like "no choice, escape" or
        // "S, close box".
        for (const QByteArray &clicks : {QByteArray(), QByteArray("A"), QByteArray("O"), QByteArray("S")}) {
            for (const char *leave : {"cancel", "escape", "close box"}) {
                // An empty click string reads as "no choice" in the row name, while a letter names
                // itself.
                const QString picked = clicks.isEmpty() ? QStringLiteral("no choice") : QString(clicks);
                QTest::addRow("%s, %s", qPrintable(picked), leave) << clicks << QString(leave);
            }
        }
    }

    void every_rejection_gives_x()
    {
        QFETCH(QByteArray, clicks);
        QFETCH(QString, leave);
        bool script_ran = false;
        const char result = run(
            [&](PreexistingLogFileDialog &dialog) {
                for (char c : clicks)
                    click(radio(dialog, c));
                if (leave == "cancel") {
                    click(button(dialog, "pbCancel"));
                } else if (leave == "escape") {
                    // Escape goes to the focused widget, as a key press would, falling back to the
                    // dialog when nothing has focus.
                    QWidget *focus = dialog.focusWidget();
                    QTest::keyClick(focus ? focus : &dialog, Qt::Key_Escape);
                } else {
                    // The close method, which the close box also leads to.
                    dialog.close();
                }
            },
            &script_ran);
        QVERIFY(script_ran);
        // Whatever was picked, leaving without Confirm yields Cancel.
        QCOMPARE(result, char(PreexistingLogFileDialog::Cancel));
    }
};

QTEST_MAIN(TestPreexistingLogFileDialog)
#include "tst_preexistinglogfiledialog.moc"
