/*
 * Drives the font debug dialog through its child widgets, found by object name, and checks what
 * each button, list and edit does to the three sample widgets, the frame and the metrics label.
 * Each case builds its own dialog. Cases that measure geometry show the dialog and wait for it to
 * be exposed, bounded by wait_bound_ms. The static helpers share no state: child and press find
 * and click widgets, samples lists the three font samples, and readout rebuilds the text the
 * metrics label should show from the push button's live size and text advance.
 */
#include "app/widgetfontdebugdialog.h"

#include "support/dialogcloser.h"
#include "support/waitbound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>


// The font debug dialog. Sizes are read back from the widgets themselves, so
// the cases hold whatever fonts the machine has.
class TestWidgetFontDebugDialog : public QObject
{
    Q_OBJECT

private:
    // Finds a descendant of type T by object name. A missing name aborts the whole run through
    // qFatal instead of failing one case, so the later dereferences never see null.
    template <typename T> static T *child(WidgetFontDebugDialog &dialog, const char *name)
    {
        T *widget = dialog.findChild<T *>(name);
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    // QAbstractButton::click emits clicked synchronously, so the dialog's slot has run by the time
    // press returns and the next check sees its effect.
    static void press(WidgetFontDebugDialog &dialog, const char *name) { child<QPushButton>(dialog, name)->click(); }
    // The three font samples in a fixed order: push button, label, check box; every loop over
    // samples relies on all three existing.
    static QList<QWidget *> samples(WidgetFontDebugDialog &dialog)
    {
        return {child<QWidget>(dialog, "pbExample"), child<QWidget>(dialog, "laExample"),
                child<QWidget>(dialog, "cbExample")};
    }
    // Expected metrics text. For example, a 120 by 30 button whose text advances 74 px gives
    // "Pushbutton: 120 px x 30 px, Text: 74 px". The numbers are read when it is called, so it
    // must follow the presses under test.
    static QString readout(WidgetFontDebugDialog &dialog)
    {
        auto *button = child<QPushButton>(dialog, "pbExample");
        return QStringLiteral("Pushbutton: %1 px x %2 px, Text: %3 px")
            .arg(button->width())
            .arg(button->height())
            .arg(QFontMetrics(button->font()).horizontalAdvance(button->text()));
    }

private slots:
    void construction()
    {
        WidgetFontDebugDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("WidgetFontDebugDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.size(), QSize(286, 415));
        auto *sizes = child<QComboBox>(dialog, "cbFontSize");
        // The size list holds exactly the points 1 to 24 in order, item i showing i + 1, so
        // setCurrentText with "15" or "3" in later cases selects a real item.
        QCOMPARE(sizes->count(), 24);
        for (int i = 0; i < 24; ++i)
            QCOMPARE(sizes->itemText(i), QString::number(i + 1));
        // One entry per family a fresh QFontDatabase reports, so the count follows whatever fonts
        // the machine has.
        QCOMPARE(child<QComboBox>(dialog, "cbFontFamily")->count(), QFontDatabase().families().size());

        // The samples keep the family and size they were built with where the lists hold them.
        const QFont built = QPushButton().font();
        auto *button = child<QPushButton>(dialog, "pbExample");
        // QFont::pointSize is -1 for a pixel-sized font, and sizes above 24 have no item, so the
        // selected size is only checked when the default size is one the list can show.
        if (built.pointSize() >= 1 && built.pointSize() <= 24) {
            QCOMPARE(sizes->currentText(), QString::number(built.pointSize()));
            QCOMPARE(button->font().pointSize(), built.pointSize());
        }
        // All three samples carry the push button's font, so a later family or size change can be
        // checked on one set of values.
        for (QWidget *sample : samples(dialog))
            QCOMPARE(sample->font(), button->font());

        QCOMPARE(button->text(), QStringLiteral("Example Text"));
        QCOMPARE(child<QLabel>(dialog, "laExample")->text(), QStringLiteral("Example Text"));
        QCOMPARE(child<QCheckBox>(dialog, "cbExample")->text(), QStringLiteral("Example Text"));
        // Until something refreshes it, the metrics label shows its own object name; later cases
        // use this text to prove that a change did not refresh it.
        QCOMPARE(child<QLabel>(dialog, "laMetrics")->text(), QStringLiteral("laMetrics"));
        auto *label = child<QLabel>(dialog, "laExample");
        QVERIFY(label->autoFillBackground());
        // The label fills its background gray, which makes its extent visible on screen.
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::Window), QColor(Qt::gray));
        QCOMPARE(child<QFrame>(dialog, "frame")->maximumWidth(), 150);
    }

    // Rows hold the frame's starting maximum width, the buttons pressed in order and the width
    // expected at the end. "floor at 0" goes 1 → 0 → 0 → 0, and "up from 0" goes 1 → 0 → 0 → 1, so
    // a press at zero does not go negative.
    void frame_width_steps_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<int>("width");
        QTest::newRow("wider") << 150 << QStringList{"pbWider"} << 151;
        QTest::newRow("wider, narrower") << 150 << QStringList{"pbWider", "pbNarrower"} << 150;
        QTest::newRow("narrower") << 150 << QStringList{"pbNarrower"} << 149;
        QTest::newRow("down to 0") << 1 << QStringList{"pbNarrower"} << 0;
        QTest::newRow("floor at 0") << 1 << QStringList{"pbNarrower", "pbNarrower", "pbNarrower"} << 0;
        QTest::newRow("up from 0") << 1 << QStringList{"pbNarrower", "pbNarrower", "pbWider"} << 1;
    }
    void frame_width_steps()
    {
        QFETCH(int, start);
        QFETCH(QStringList, presses);
        QFETCH(int, width);
        WidgetFontDebugDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, wait_bound_ms));
        auto *frame = child<QFrame>(dialog, "frame");
        // Only the maximum is seeded. The checks then expect the presses to leave the minimum and
        // the maximum both at the new width.
        frame->setMaximumWidth(start);
        for (const QString &name : presses)
            press(dialog, qPrintable(name));
        QCOMPARE(frame->minimumWidth(), width);
        QCOMPARE(frame->maximumWidth(), width);
        // Each width step also refreshes the metrics label, so it must match readout taken after
        // the presses.
        QCOMPARE(child<QLabel>(dialog, "laMetrics")->text(), readout(dialog));
    }

    void button_height_steps_data()
    {
        QTest::addColumn<int>("fixed");  // 0: the laid-out height
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<int>("change");
        // The change column is relative to the height read before the presses, so these rows hold
        // whatever height the layout gives the button.
        QTest::newRow("taller") << 0 << QStringList{"pbTaller"} << 1;
        QTest::newRow("shorter") << 0 << QStringList{"pbShorter"} << -1;
        QTest::newRow("taller twice, shorter") << 0 << QStringList{"pbTaller", "pbTaller", "pbShorter"} << 1;
        // With a fixed height of 1, two presses on the shorter button go 1 → 0 → 0, a total change
        // of -1.
        QTest::newRow("floor at 0") << 1 << QStringList{"pbShorter", "pbShorter"} << -1;
    }
    void button_height_steps()
    {
        QFETCH(int, fixed);
        QFETCH(QStringList, presses);
        QFETCH(int, change);
        WidgetFontDebugDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, wait_bound_ms));
        auto *button = child<QPushButton>(dialog, "pbExample");
        if (fixed)
            button->setFixedHeight(fixed);
        // Read after any fixed height is applied, so before + change is the exact height that both
        // size limits and the geometry must reach.
        const int before = button->height();
        QVERIFY(before > 0);
        for (const QString &name : presses)
            press(dialog, qPrintable(name));
        QCOMPARE(button->minimumHeight(), before + change);
        QCOMPARE(button->maximumHeight(), before + change);
        QCOMPARE(button->height(), before + change);
        const QString text = child<QLabel>(dialog, "laMetrics")->text();
        QCOMPARE(text, readout(dialog));
        // The height is the second number in the readout. For example, a 31 px tall button must
        // show " x 31 px,".
        QVERIFY2(text.contains(QStringLiteral(" x %1 px,").arg(before + change)), qPrintable(text));
    }

    // Rows give the text to type and the size to start from. "Hi" must reach the 12 point cap
    // whether it starts above at 20 or below at 3, and 400 W characters fit at no size and must
    // end at 1 point.
    void resize_text_to_fit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start_size");
        QTest::newRow("short text from 20 points") << "Hi" << "20";
        QTest::newRow("short text from 3 points") << "Hi" << "3";
        QTest::newRow("long text") << "Discharge complete, pack ready" << "8";
        QTest::newRow("far too long") << QString(400, QLatin1Char('W')) << "12";
    }
    void resize_text_to_fit()
    {
        QFETCH(QString, text);
        QFETCH(QString, start_size);
        WidgetFontDebugDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, wait_bound_ms));
        // Selects the matching item of the 1 to 24 list.
        child<QComboBox>(dialog, "cbFontSize")->setCurrentText(start_size);
        auto *edit = child<QLineEdit>(dialog, "leText");
        // With everything selected, the typed keys replace the old text. The check below shows
        // that the push button follows the edit as it changes.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QCOMPARE(child<QPushButton>(dialog, "pbExample")->text(), text);
        press(dialog, "pbResizeText");
        // Lets queued events settle so widths and fonts are read after the resize has taken
        // effect.
        QCoreApplication::processEvents();

        for (QWidget *sample : samples(dialog)) {
            const QFont font = sample->font();
            QVERIFY(font.pointSize() >= 1 && font.pointSize() <= 12);
            // Room is the width the text may use. The push button loses 6 px, as the case below
            // pins exactly. The check box loses as many pixels as it is tall, and the label uses
            // its full width.
            int room = sample->width();
            if (qobject_cast<QPushButton *>(sample))
                room -= 6;
            else if (qobject_cast<QCheckBox *>(sample))
                room -= sample->height();
            const int advance = QFontMetrics(font).horizontalAdvance(text);
            // Text too wide for its room is accepted only at the 1 point floor.
            QVERIFY2(advance <= room || font.pointSize() == 1,
                     qPrintable(QStringLiteral("%1: %2 px in %3 px at %4 pt")
                                    .arg(sample->objectName()).arg(advance).arg(room).arg(font.pointSize())));
            // Short text stops at the 12 point cap and does not grow to fill the room.
            if (text == QLatin1String("Hi"))
                QCOMPARE(font.pointSize(), 12);
            if (text.size() == 400)
                QCOMPARE(font.pointSize(), 1);
            // One point larger would not have fitted (the check box's room
            // moved with its height, so only the other two show it).
            if (font.pointSize() < 12 && font.pointSize() > 1 && !qobject_cast<QCheckBox *>(sample)) {
                QFont larger = font;
                larger.setPointSize(font.pointSize() + 1);
                QVERIFY(QFontMetrics(larger).horizontalAdvance(text) > room);
            }
        }
        // Neither the readout nor the size list follow.
        QCOMPARE(child<QLabel>(dialog, "laMetrics")->text(), QStringLiteral("laMetrics"));
        // The size list keeps the starting size, so the resize changes the sample fonts only.
        QCOMPARE(child<QComboBox>(dialog, "cbFontSize")->currentText(), start_size);
    }

    // The push button's text must fit its width less 6 pixels: the button
    // is made exactly as wide as the text at 12 points plus slack.
    void push_button_text_leaves_six_pixels_data()
    {
        QTest::addColumn<int>("slack");
        QTest::addColumn<bool>("fits");
        // With 6 px of slack the room is exactly the text's advance at 12 points, so 12 is kept.
        // With 5 px or none the room falls short, and the size must drop below 12.
        QTest::newRow("6 pixels to spare") << 6 << true;
        QTest::newRow("5 pixels to spare") << 5 << false;
        QTest::newRow("no pixel to spare") << 0 << false;
    }

    void push_button_text_leaves_six_pixels()
    {
        QFETCH(int, slack);
        QFETCH(bool, fits);
        WidgetFontDebugDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, wait_bound_ms));
        const QString text = QStringLiteral("Start Discharge");
        auto *edit = child<QLineEdit>(dialog, "leText");
        edit->selectAll();
        QTest::keyClicks(edit, text);
        auto *button = child<QPushButton>(dialog, "pbExample");
        QFont at_12 = button->font();
        at_12.setPointSize(12);
        // For example, an advance of 110 px at 12 points with 6 px of slack gives a 116 px button
        // and 110 px of room.
        const int width = QFontMetrics(at_12).horizontalAdvance(text) + slack;
        button->setFixedWidth(width);
        press(dialog, "pbResizeText");
        // A fixed width survives the resize, so only the font may change to make the text fit.
        QCOMPARE(button->width(), width);
        QCOMPARE(button->font().pointSize() == 12, fits);
        QVERIFY(QFontMetrics(button->font()).horizontalAdvance(text) <= width - 6);
    }

    void readout_after_family_and_size_change()
    {
        WidgetFontDebugDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, wait_bound_ms));
        auto *families = child<QComboBox>(dialog, "cbFontFamily");
        QVERIFY(families->count() > 0);
        // The last family is chosen so the change is unlikely to match the default family.
        const QString family = families->itemText(families->count() - 1);
        families->setCurrentText(family);
        child<QComboBox>(dialog, "cbFontSize")->setCurrentText("15");
        // Family and size each change only themselves.
        for (QWidget *sample : samples(dialog)) {
            QCOMPARE(sample->font().family(), family);
            QCOMPARE(sample->font().pointSize(), 15);
        }
        // Family and size changes leave the readout untouched; only a step button such as pbWider
        // refreshes it, as the next two lines show.
        QCOMPARE(child<QLabel>(dialog, "laMetrics")->text(), QStringLiteral("laMetrics"));
        press(dialog, "pbWider");
        QCOMPARE(child<QLabel>(dialog, "laMetrics")->text(), readout(dialog));
    }

    // The rows pairing each way of closing with its dialog result come from the shared support
    // code.
    void closing_data() { add_closing_rows(); }
    void closing()
    {
        QFETCH(CloseWay, way);
        QFETCH(int, result);
        WidgetFontDebugDialog dialog;
        QCOMPARE(exec_and_close(dialog, way), result);
    }
};

// QTEST_MAIN creates the application object that the widgets need and runs every private slot as a
// test.
QTEST_MAIN(TestWidgetFontDebugDialog)
#include "tst_widgetfontdebugdialog.moc"
