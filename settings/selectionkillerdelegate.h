#pragma once

#include <QItemDelegate>

// Draws every entry as if it were not selected, so that a view keeps each
// entry's own colours also for the current and highlighted entry (the
// station colour selector).
class SelectionKillerDelegate : public QItemDelegate
{
public:
    explicit SelectionKillerDelegate(QObject *parent = nullptr);
    ~SelectionKillerDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// The one delegate of the process; views never own it.
extern SelectionKillerDelegate selection_killer_delegate;
