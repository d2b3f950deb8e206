/*
 * Paints each entry through the ordinary item delegate with only the selected flag cleared, so a
 * selected entry keeps its own colours.
 */
#include "selectionkillerdelegate.h"

SelectionKillerDelegate selection_killer_delegate;

SelectionKillerDelegate::SelectionKillerDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

SelectionKillerDelegate::~SelectionKillerDelegate() = default;

void SelectionKillerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem unselected(option);
    unselected.state &= ~QStyle::State_Selected;
    QItemDelegate::paint(painter, unselected, index);
}
