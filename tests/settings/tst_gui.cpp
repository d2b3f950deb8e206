/*
 * Checks the widget helpers in Gui: colouring through the palette or, for combo boxes, through a
 * style sheet; refilling combo boxes without needless signals; eliding label text with a tooltip;
 * and the error box. The two colour slots share one table of widget kinds, where each row is a
 * factory plus the palette roles the text and background colours should reach. changed_roles diffs
 * the whole palette before and after, so any role changed beyond the expected ones also fails.
 * show_error must run its box modally, so a timer finds the box while it waits and presses Ok.
 */
#include "settings/gui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// A role counts as set only when all three groups agree, and the roles are compared group by
// group.
const QList<QPalette::ColorGroup> groups = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// True when the role holds the colour, as a solid brush, in every group.
bool role_holds(const QWidget &widget, QPalette::ColorRole role, const QColor &color)
{
    // A brush of another style, such as a gradient, fails even when its colour matches.
    for (const QPalette::ColorGroup group : groups) {
        const QBrush brush = widget.palette().brush(group, role);
        if (brush.style() != Qt::SolidPattern || brush.color() != color)
            return false;
    }
    return true;
}

// The roles whose colour in any group differs from the reference palette.
QList<int> changed_roles(const QWidget &widget, const QPalette &before)
{
    // Each role is recorded at most once, at its first differing group, and roles come out in
    // ascending order because the outer loop counts up. A changed brush style counts as a change
    // just as a changed colour does.
    QList<int> roles;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        for (const QPalette::ColorGroup group : groups) {
            if (widget.palette().brush(group, QPalette::ColorRole(role)) != before.brush(group, QPalette::ColorRole(role))) {
                roles << role;
                break;
            }
        }
    }
    return roles;
}

using WidgetMaker = std::function<QWidget *()>;

} // namespace

// QTest::addColumn needs the column type known to the meta-type system, so the factory type is
// declared here at global scope.
Q_DECLARE_METATYPE(WidgetMaker)

class TestGui : public QObject
{
    Q_OBJECT

private:
    // Written as #123456 and #abcdef, these colours appear in the combo box's expected style
    // sheet.
    const QColor text_color{0x12, 0x34, 0x56};
    const QColor back_color{0xAB, 0xCD, 0xEF};

    // Both colour slots share these columns and rows, so a new widget kind needs adding only once.
    static void kinds_columns()
    {
        QTest::addColumn<WidgetMaker>("make");
        QTest::addColumn<int>("text_role");
        QTest::addColumn<int>("back_role");
    }

    // -1: no role.
    static void kinds_rows()
    {
        // A label's colours go to WindowText and Window, and a push button's go to ButtonText and
        // Button. The editors and check box take only Base, a dialog only Window, and a frame or
        // double spin box changes no role at all.
        QTest::newRow("label") << WidgetMaker([] { return new QLabel; }) << int(QPalette::WindowText)
                               << int(QPalette::Window);
        QTest::newRow("push button") << WidgetMaker([] { return new QPushButton; }) << int(QPalette::ButtonText)
                                     << int(QPalette::Button);
        QTest::newRow("line edit") << WidgetMaker([] { return new QLineEdit; }) << -1 << int(QPalette::Base);
        QTest::newRow("spin box") << WidgetMaker([] { return new QSpinBox; }) << -1 << int(QPalette::Base);
        QTest::newRow("check box") << WidgetMaker([] { return new QCheckBox; }) << -1 << int(QPalette::Base);
        QTest::newRow("dialog") << WidgetMaker([] { return new QDialog; }) << -1 << int(QPalette::Window);
        QTest::newRow("frame") << WidgetMaker([] { return new QFrame; }) << -1 << -1;
        QTest::newRow("double spin box") << WidgetMaker([] { return new QDoubleSpinBox; }) << -1 << -1;
        // A subclass counts as its base kind.
        QTest::newRow("message box is a dialog") << WidgetMaker([] { return new QMessageBox; }) << -1
                                                 << int(QPalette::Window);
    }

private slots:
    void contrast_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("white");
        // Grey 126 takes white text and grey 127 black, so the switch lies between them.
        QTest::newRow("grey 126") << QColor(126, 126, 126) << true;
        QTest::newRow("grey 127") << QColor(127, 127, 127) << false;
        QTest::newRow("red") << QColor(255, 0, 0) << false;
        QTest::newRow("blue") << QColor(0, 0, 255) << true;
        QTest::newRow("green") << QColor(0, 255, 0) << false;
        QTest::newRow("yellow") << QColor(255, 255, 0) << false;
        QTest::newRow("white") << QColor(255, 255, 255) << false;
        QTest::newRow("black") << QColor(0, 0, 0) << true;
        QTest::newRow("dark green") << QColor(0, 128, 0) << true;
        // Grey 126.88: 0.5 is added before the truncation, so 127.
        QTest::newRow("green 148") << QColor(0, 148, 0) << false;
        // Alpha is ignored: transparent white still gets black text, and transparent black gets
        // white text.
        QTest::newRow("transparent white") << QColor(255, 255, 255, 0) << false;
        QTest::newRow("transparent black") << QColor(0, 0, 0, 0) << true;
        // 126 with these coefficients; 0.2126/0.7152/0.0722 would give 127.
        QTest::newRow("coefficient edge") << QColor(1, 131, 213) << true;
    }

    void contrast()
    {
        QFETCH(QColor, background);
        QFETCH(bool, white);
        const QColor result = contrast_text_color(background);
        QCOMPARE(result, white ? QColor(255, 255, 255) : QColor(0, 0, 0));
        // Whatever the input alpha, the result is opaque.
        QCOMPARE(result.alpha(), 255);
    }

    void widget_colors_data()
    {
        kinds_columns();
        kinds_rows();
    }

    void widget_colors()
    {
        QFETCH(WidgetMaker, make);
        QFETCH(int, text_role);
        QFETCH(int, back_role);
        // Each row builds a fresh parentless widget, owned by unique_ptr so that it is deleted
        // when the slot ends.
        std::unique_ptr<QWidget> widget(make());
        const QPalette before = widget->palette();
        Gui::set_widget_colors(widget.get(), text_color, back_color);
        QList<int> expected;
        if (text_role >= 0) {
            QVERIFY(role_holds(*widget, QPalette::ColorRole(text_role), text_color));
            expected << text_role;
        }
        if (back_role >= 0) {
            QVERIFY(role_holds(*widget, QPalette::ColorRole(back_role), back_color));
            expected << back_role;
        }
        // changed_roles reports roles in ascending order, and QList comparison is order-sensitive.
        // A push button, for example, gives ButtonText (8) then Button (1), which sorts to 1, 8.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(changed_roles(*widget, before), expected);
        // Every kind is expected to fill its background, even a frame whose palette stays as it
        // was.
        QVERIFY(widget->autoFillBackground());
        // Outside combo boxes, the helper must not touch the style sheet.
        QCOMPARE(widget->styleSheet(), QString());
    }

    void background_color_data()
    {
        kinds_columns();
        kinds_rows();
    }

    // Only the background role is fetched, since the text colour must reach no role here; with at
    // most one expected role, no sort is needed.
    void background_color()
    {
        QFETCH(WidgetMaker, make);
        QFETCH(int, back_role);
        std::unique_ptr<QWidget> widget(make());
        const QPalette before = widget->palette();
        Gui::set_background_color(widget.get(), back_color);
        QList<int> expected;
        if (back_role >= 0) {
            QVERIFY(role_holds(*widget, QPalette::ColorRole(back_role), back_color));
            expected << back_role;
        }
        QCOMPARE(changed_roles(*widget, before), expected);
        QVERIFY(widget->autoFillBackground());
    }

    void combo_box_gets_style_sheet_only()
    {
        QComboBox combo;
        const QPalette before = combo.palette();
        Gui::set_widget_colors(&combo, text_color, back_color);
        // Combo boxes take a style sheet instead, with colours written as lowercase #rrggbb. The
        // palette stays as it was and background filling stays off.
        QCOMPARE(combo.styleSheet(), QStringLiteral("QComboBox { color: #123456; background-color: #abcdef; }"));
        QCOMPARE(changed_roles(combo, before), QList<int>());
        QVERIFY(!combo.autoFillBackground());
        // A second call replaces the whole sheet, so the earlier text colour is not kept.
        Gui::set_background_color(&combo, QColor(1, 2, 255));
        QCOMPARE(combo.styleSheet(), QStringLiteral("QComboBox { background-color: #0102ff; }"));
        QCOMPARE(changed_roles(combo, before), QList<int>());
        QVERIFY(!combo.autoFillBackground());
    }

    void combo_items_unchanged_list_is_quiet()
    {
        QComboBox combo;
        Gui::set_combo_items(&combo, {"a", "b", "c"});
        combo.setCurrentIndex(1);
        // The spies start after the first fill and the index change, so they see only the second
        // call with the same list.
        QSignalSpy index(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
        QSignalSpy text(&combo, &QComboBox::currentTextChanged);
        Gui::set_combo_items(&combo, {"a", "b", "c"});
        QCOMPARE(index.count(), 0);
        QCOMPARE(text.count(), 0);
        QCOMPARE(combo.currentIndex(), 1);
        // The drop-down view's minimum width follows the box's minimum size hint, even after a
        // fill that changed nothing.
        QCOMPARE(combo.view()->minimumWidth(), combo.minimumSizeHint().width());
    }

    void combo_items_refill_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("expected");
        // The current text survives a refill when the new list holds it, at its new index.
        // Otherwise the first item becomes current, and an empty list leaves empty text.
        QTest::newRow("new order keeps current") << QStringList({"a", "b", "c"}) << "b" << QStringList({"c", "b", "a"})
                                                 << "b";
        QTest::newRow("current gone, first wins") << QStringList({"a", "b"}) << "b" << QStringList({"x", "y"}) << "x";
        QTest::newRow("shorter list keeps current") << QStringList({"a", "b", "c"}) << "c" << QStringList({"c"}) << "c";
        QTest::newRow("longer list") << QStringList({"a"}) << "a" << QStringList({"z", "a", "b"}) << "a";
        QTest::newRow("from empty") << QStringList() << "" << QStringList({"p", "q"}) << "p";
        QTest::newRow("to empty") << QStringList({"a"}) << "a" << QStringList() << "";
        // With duplicates the first match wins: b is found at index 1, which is also what
        // after.indexOf gives.
        QTest::newRow("duplicate picks first") << QStringList({"a", "b"}) << "b" << QStringList({"x", "b", "b"}) << "b";
    }

    void combo_items_refill()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, current);
        QFETCH(QStringList, after);
        QFETCH(QString, expected);
        QComboBox combo;
        combo.addItems(before);
        combo.setCurrentText(current);
        Gui::set_combo_items(&combo, after);
        QStringList held;
        for (int i = 0; i < combo.count(); ++i)
            held << combo.itemText(i);
        // The combo holds exactly the new list, in its order.
        QCOMPARE(held, after);
        QCOMPARE(combo.currentText(), expected);
        // For the empty list, indexOf gives -1, which is the index of a combo with no current
        // item.
        QCOMPARE(combo.currentIndex(), after.indexOf(expected));
        QCOMPARE(combo.view()->minimumWidth(), combo.minimumSizeHint().width());
    }

    void elided_text_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::newRow("fits, fixed") << true << "short" << "the tip";
        QTest::newRow("fits, no tip") << false << "short" << "";
        QTest::newRow("cut, fixed") << true << "/a/very/long/directory/path/that/cannot/fit/in/the/label" << "tip";
        QTest::newRow("cut, no tip") << false << "/a/very/long/directory/path/that/cannot/fit/in/the/label" << "";
    }

    void elided_text()
    {
        QFETCH(bool, fixed);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QLabel label;
        const QFontMetrics metrics(label.font());
        // This is twice the width of short, so short fits and the long path does not.
        const int available = metrics.size(Qt::TextSingleLine, "short").width() * 2;
        if (fixed) {
            label.setFixedWidth(available);
        } else {
            label.setMinimumWidth(1);
            label.resize(available, 20);
        }
        // Both the fixed width and the plain resize must give exactly the width the text is
        // measured against.
        QCOMPARE(label.width(), available);
        const auto width = [&](const QString &t) { return metrics.size(Qt::TextSingleLine, t).width(); };
        Gui::set_elided_text(&label, text, tip);
        // Text fits only when it is strictly narrower than the label; it is then shown as is, with
        // the tip unchanged.
        if (width(text) < available) {
            QCOMPARE(label.text(), text);
            QCOMPARE(label.toolTip(), tip);
            return;
        }
        // Cut text ends in three full stops after a non-empty start of the original. It fits, and
        // one more character before the stops would not, so the cut keeps as much as fits.
        const QString shown = label.text();
        QVERIFY(shown.endsWith("..."));
        const QString prefix = shown.chopped(3);
        QVERIFY(!prefix.isEmpty());
        QVERIFY(text.startsWith(prefix));
        QVERIFY(width(shown) < available);
        QVERIFY(width(text.left(prefix.size() + 1) + "...") >= available);
        // A cut label's tooltip carries the full text, followed by a newline and the given tip
        // when that tip is not empty.
        QCOMPARE(label.toolTip(), tip.isEmpty() ? text : text + "\n" + tip);
    }

    // Width equal to the text's: not strictly narrower, so it is cut.
    void elided_text_exact_width_is_cut()
    {
        QLabel label;
        const QString text = QStringLiteral("exactly");
        label.setFixedWidth(QFontMetrics(label.font()).size(Qt::TextSingleLine, text).width());
        Gui::set_elided_text(&label, text, QString());
        QVERIFY(label.text().endsWith("..."));
        QCOMPARE(label.toolTip(), text);
    }

    // At zero width not even the stops fit, and the helper then changes neither text nor tooltip.
    void elided_text_too_narrow_keeps_previous()
    {
        QLabel label(QStringLiteral("before"));
        label.setToolTip(QStringLiteral("old tip"));
        label.setFixedWidth(0);
        Gui::set_elided_text(&label, QStringLiteral("anything"), QStringLiteral("tip"));
        QCOMPARE(label.text(), QStringLiteral("before"));
        QCOMPARE(label.toolTip(), QStringLiteral("old tip"));
    }

    void show_error_box()
    {
        QString title, text;
        bool parentless = false, warning = false;
        QMessageBox::StandardButtons buttons;
        bool answered = false;
        QTimer timer;
        // The timer fires every 5 ms inside the box's own event loop. It waits until the active
        // modal widget is a visible message box, then answers it only once.
        connect(&timer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || answered)
                return;
            title = box->windowTitle();
            text = box->text();
            parentless = box->parentWidget() == nullptr;
            warning = box->icon() == QMessageBox::Warning;
            buttons = box->standardButtons();
            answered = true;
            // Clicking Ok closes the box and lets show_error return, after which the recorded
            // properties are checked.
            box->button(QMessageBox::Ok)->click();
        });
        timer.start(5);
        Gui::show_error(QStringLiteral("Something failed."));
        QVERIFY(answered);
        QCOMPARE(title, QStringLiteral("Error"));
        QCOMPARE(text, QStringLiteral("Something failed."));
        QVERIFY(parentless);
        QVERIFY(warning);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates.
QTEST_MAIN(TestGui)
#include "tst_gui.moc"
