#include "app/widgetgrid.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

namespace {

// A widget whose minimum size hint is whatever the test says.
class Sized : public QWidget
{
public:
    Sized(int w, int h) : hint(w, h) {}
    QSize minimumSizeHint() const override { return hint; }
    QSize hint;
};

int space()
{
    return QLabel(QStringLiteral(" ")).minimumSizeHint().width();
}

} // namespace

class TestWidgetGrid : public QObject
{
    Q_OBJECT

private slots:
    void empty_grid_has_no_size()
    {
        WidgetGrid grid;
        QCOMPARE(grid.rows, 0);
        QCOMPARE(grid.columns, 0);
        QWidget parent;
        int width = -1;
        int height = -1;
        grid.apply(&parent, &width, &height);
        QCOMPARE(width, 0);
        QCOMPARE(height, 0);
    }

    void cells_are_replaced_and_read_back()
    {
        WidgetGrid grid;
        grid.set_size(2, 2);
        Sized a(10, 10);
        Sized b(20, 20);
        grid.set_widget(1, 0, &a);
        grid.set_widget(1, 0, &b);
        QCOMPARE(grid.widget_at(1, 0), &b);
        QCOMPARE(grid.widget_at(0, 0), nullptr);
        QCOMPARE(grid.widget_at(0, 1), nullptr);
    }

    // One column of a wide widget and a narrow one below it: where the narrow
    // one goes and whether its size is fixed.
    void alignment_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("narrow_x");
        QTest::addColumn<bool>("fixed");
        const int g = space();
        // column width 41 + g, narrow widget 10: centred at (31 + g) / 2
        QTest::newRow("left") << 1 << 0 << true;
        QTest::newRow("right") << 2 << 31 + g << true;
        QTest::newRow("centred, truncated") << 4 << (31 + g) / 2 << true;
        QTest::newRow("left, own size") << 8 << 0 << false;
        QTest::newRow("no alignment") << 0 << 0 << true;
    }
    void alignment()
    {
        QWidget parent; // before its children, so it is destroyed after them
        QFETCH(int, alignment);
        QFETCH(int, narrow_x);
        QFETCH(bool, fixed);
        WidgetGrid grid;
        grid.set_size(2, 1);
        if (alignment)
            grid.set_column_alignment(0, alignment);
        Sized wide(41, 12);
        Sized narrow(10, 12);
        narrow.resize(77, 33);
        grid.set_widget(0, 0, &wide);
        grid.set_widget(1, 0, &narrow);
        int width = 0;
        int height = 0;
        grid.apply(&parent, &width, &height);
        QCOMPARE(width, 41 + space());
        QCOMPARE(height, 2 * (12 + space()));
        QCOMPARE(narrow.parentWidget(), &parent);
        QVERIFY(!narrow.isHidden());
        QCOMPARE(narrow.x(), narrow_x);
        QCOMPARE(narrow.minimumSize() == QSize(10, 12) && narrow.maximumSize() == QSize(10, 12),
                 fixed);
        QCOMPARE(narrow.size(), fixed ? QSize(10, 12) : QSize(77, 33));
    }

    // Rows as high as their highest widget, widgets centred in them; empty
    // cells still take their column's width.
    void rows_columns_and_centring()
    {
        QWidget parent; // before its children, so it is destroyed after them
        const int g = space();
        WidgetGrid grid;
        grid.set_size(2, 3);
        Sized tall(5, 21);
        Sized flat(30, 10);
        Sized below(8, 7);
        grid.set_widget(0, 0, &tall);
        grid.set_widget(0, 2, &flat);
        grid.set_widget(1, 2, &below);
        Sized outside(500, 500); // beyond the grid's size: neither measured nor placed
        grid.set_widget(2, 0, &outside);
        grid.set_widget(0, 3, &outside);
        int width = 0;
        int height = 0;
        grid.apply(&parent, &width, &height);
        // Columns 5 + g, g (empty), 30 + g; rows 21 + g, 7 + g.
        QCOMPARE(width, 35 + 3 * g);
        QCOMPARE(height, 28 + 2 * g);
        QCOMPARE(tall.pos(), QPoint(0, g / 2));
        QCOMPARE(flat.pos(), QPoint(5 + 2 * g, (11 + g) / 2));
        QCOMPARE(below.pos(), QPoint(5 + 2 * g, 21 + g + g / 2));
        QCOMPARE(outside.parentWidget(), nullptr);
    }

    // A combo box counts with the width it has, not its hint.
    void combo_box_keeps_its_width()
    {
        QWidget parent; // before its children, so it is destroyed after them
        QComboBox combo;
        combo.addItem(QStringLiteral("A very long colour name indeed"));
        combo.setFixedWidth(40);
        Sized other(10, 10);
        WidgetGrid grid;
        grid.set_size(2, 1);
        grid.set_column_alignment(0, 8);
        grid.set_widget(0, 0, &combo);
        grid.set_widget(1, 0, &other);
        int width = 0;
        int height = 0;
        grid.apply(&parent, &width, &height);
        QCOMPARE(width, 40 + space());
        QCOMPARE(height, combo.minimumSizeHint().height() + 10 + 2 * space());
        QCOMPARE(combo.width(), 40);
    }

    // A widget placed a second time stays where the new grid puts it.
    void reapplying_moves_again()
    {
        QWidget parent; // before its children, so it is destroyed after them
        WidgetGrid first;
        first.set_size(1, 2);
        Sized a(10, 10);
        Sized b(10, 10);
        first.set_widget(0, 0, &a);
        first.set_widget(0, 1, &b);
        int width = 0;
        int height = 0;
        first.apply(&parent, &width, &height);
        QCOMPARE(b.x(), 10 + space());
        WidgetGrid second;
        second.set_size(1, 1);
        second.set_widget(0, 0, &b);
        second.apply(&parent, &width, &height);
        QCOMPARE(b.pos(), QPoint(0, space() / 2));
        QCOMPARE(width, 10 + space());
    }
};

QTEST_MAIN(TestWidgetGrid)
#include "tst_widgetgrid.moc"
