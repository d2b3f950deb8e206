/*
 * Checks that SelectionKillerDelegate paints a selected entry exactly as a plain QItemDelegate
 * paints the same entry unselected. Each case renders one model entry into an image and compares
 * the images pixel for pixel. initTestCase builds the single red-background, white-text entry that
 * every case reuses, and paint_entry renders it under a chosen style state. The last case checks
 * the shared global instance, which combo boxes use without taking ownership.
 */
#include "settings/selectionkillerdelegate.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Paints the model's first entry through a delegate with the given state.
QImage paint_entry(const QAbstractItemDelegate &delegate, const QModelIndex &index,
                   QStyle::State state)
{
    // The 160x24 white canvas and the fixed blue highlight make selection visible at pixel (150,
    // 12), to the right of the short text. A plain delegate paints that pixel blue when the entry
    // is selected and red, the item's own background, when it is not.
    QImage image(160, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = state;
    // QItemDelegate fills the whole rect with the Highlight colour only when
    // showDecorationSelected is set, so this is what turns the selected image blue.
    option.showDecorationSelected = true;
    option.palette.setColor(QPalette::Highlight, Qt::blue);
    option.palette.setColor(QPalette::HighlightedText, Qt::yellow);
    option.font = QFont(QStringLiteral("Helvetica"), 10);
    option.fontMetrics = QFontMetrics(option.font);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

} // namespace

class TestSelectionKillerDelegate : public QObject
{
    Q_OBJECT

private:
    // Filled once in initTestCase; entry stays valid for every case because no case changes the
    // model.
    QStandardItemModel model;
    QModelIndex entry;

private slots:
    void initTestCase()
    {
        auto *item = new QStandardItem(QStringLiteral("Station 1"));
        item->setBackground(QColor(Qt::red));
        item->setForeground(QColor(Qt::white));
        model.appendRow(item);
        entry = model.index(0, 0);
    }

    void selected_entry_keeps_its_own_colours()
    {
        const QItemDelegate plain;
        const SelectionKillerDelegate killer;
        const QStyle::State base = QStyle::State_Enabled;

        const QImage highlighted = paint_entry(plain, entry, base | QStyle::State_Selected);
        const QImage own = paint_entry(plain, entry, base);
        // The plain delegate does show the selection, so the comparison means something.
        QVERIFY(highlighted != own);
        QCOMPARE(highlighted.pixelColor(150, 12), QColor(Qt::blue));
        QCOMPARE(own.pixelColor(150, 12), QColor(Qt::red));

        const QImage killed = paint_entry(killer, entry, base | QStyle::State_Selected);
        QCOMPARE(killed, own);
        QCOMPARE(killed.pixelColor(150, 12), QColor(Qt::red));
    }

    void other_states_pass_unchanged_data()
    {
        // The state is stored as an int so the rows need no metatype for QStyle::State. State_None
        // also drops State_Enabled, which gives the disabled row.
        QTest::addColumn<int>("state");
        QTest::newRow("focus") << int(QStyle::State_Enabled | QStyle::State_HasFocus);
        QTest::newRow("mouse over") << int(QStyle::State_Enabled | QStyle::State_MouseOver);
        QTest::newRow("disabled") << int(QStyle::State_None);
    }

    void other_states_pass_unchanged()
    {
        QFETCH(int, state);
        const QItemDelegate plain;
        const SelectionKillerDelegate killer;
        // For each row's state, adding State_Selected on the killer side must change nothing
        // compared with the plain delegate painting the same state without selection.
        QCOMPARE(paint_entry(killer, entry, QStyle::State(state) | QStyle::State_Selected),
                 paint_entry(plain, entry, QStyle::State(state)));
    }

    // Qt's combo box deletes a delegate that it replaces, so the shared one is
    // set once per box and outlives every box.
    void global_instance_outlives_its_combo_boxes()
    {
        QCOMPARE(selection_killer_delegate.parent(), nullptr);
        // The two boxes are used one after the other, so the second one proves the delegate is
        // still alive after the first box was destroyed. The parent checks before and after show
        // that no box took ownership of it.
        for (int i = 0; i < 2; ++i) {
            QComboBox box;
            box.setItemDelegate(&selection_killer_delegate);
            box.addItem(QStringLiteral("Station 1"));
            QCOMPARE(box.itemDelegate(), &selection_killer_delegate);
        }
        QCOMPARE(selection_killer_delegate.parent(), nullptr);
        QCOMPARE(paint_entry(selection_killer_delegate, entry,
                             QStyle::State_Enabled | QStyle::State_Selected),
                 paint_entry(QItemDelegate(), entry, QStyle::State_Enabled));
    }
};

QTEST_MAIN(TestSelectionKillerDelegate)
#include "tst_selectionkillerdelegate.moc"
