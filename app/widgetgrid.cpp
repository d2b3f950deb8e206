/*
 * Places a WidgetGrid's widgets on a parent. Apply first measures each column's widest and each
 * row's tallest widget, adds one space to both, then walks the rows and columns, moving each
 * widget to its column's alignment and centring it in its row. Cells that are null or outside the
 * size given to set_size are skipped.
 */
#include "app/widgetgrid.h"

#include <QComboBox>
#include <QLabel>
#include <QVector>
#include <QWidget>

namespace {

// A combo box keeps the width it was given; every other widget is measured by
// its minimum size hint.
QSize measured_size(const QWidget *widget)
{
    const QSize hint = widget->minimumSizeHint();
    if (qobject_cast<const QComboBox *>(widget))
        return QSize(widget->width(), hint.height());
    return hint;
}

// The width of one space in a label, measured once.
int gap()
{
    // Never shown and never deleted: it only measures.
    static QLabel *spacer_label = new QLabel(QStringLiteral(" "));
    // Measured on the first call only; every later grid uses the same gap.
    static const int width = spacer_label->minimumSizeHint().width();
    return width;
}

} // namespace

WidgetGrid::WidgetGrid() = default;

void WidgetGrid::set_size(int rows, int columns)
{
    this->rows = rows;
    this->columns = columns;
}

void WidgetGrid::set_widget(int row, int column, QWidget *widget)
{
    cells.insert(qMakePair(row, column), widget);
}

QWidget *WidgetGrid::widget_at(int row, int column) const
{
    return cells.value(qMakePair(row, column), nullptr);
}

void WidgetGrid::set_column_alignment(int column, int flags)
{
    column_alignment.insert(column, flags);
}

void WidgetGrid::apply(QWidget *parent, int *width_out, int *height_out)
{
    const int space = gap();
    // qMax keeps a negative size from building a vector of negative length.
    QVector<int> widths(qMax(columns, 0), 0);
    QVector<int> heights(qMax(rows, 0), 0);
    for (auto cell = cells.cbegin(); cell != cells.cend(); ++cell) {
        const int row = cell.key().first;
        const int column = cell.key().second;
        if (!cell.value() || row < 0 || row >= rows || column < 0 || column >= columns)
            continue;
        const QSize size = measured_size(cell.value());
        widths[column] = qMax(widths[column], size.width());
        heights[row] = qMax(heights[row], size.height());
    }
    // Widths of 40 and 60 with a 4 px gap become 44 and 64, so the grid is 108 px wide.
    for (int &w : widths)
        w += space;
    for (int &h : heights)
        h += space;

    int y = 0;
    for (int row = 0; row < rows; ++row) {
        int x = 0;
        for (int column = 0; column < columns; ++column) {
            QWidget *widget = widget_at(row, column);
            if (widget) {
                // Setting the same parent again would hide and re-show it.
                if (widget->parentWidget() != parent)
                    widget->setParent(parent);
                widget->show();
                const QSize size = measured_size(widget);
                // Columns without an alignment use Left. Alignments are compared whole, so a
                // combination of flags matches none and is placed as Left.
                const int alignment = column_alignment.value(column, Left);
                int left = x;
                if (alignment == Right)
                    left = x + widths[column] - size.width();
                else if (alignment == Centre)
                    left = x + (widths[column] - size.width()) / 2;
                if (alignment != LeftKeepSize)
                    widget->setFixedSize(size);
                // A 20 px widget in a 30 px row sits 5 px down.
                widget->move(left, y + (heights[row] - size.height()) / 2);
            }
            // Empty cells still advance x, so every row keeps the same column positions.
            x += widths[column];
        }
        y += heights[row];
    }

    int width = 0;
    for (int w : widths)
        width += w;
    int height = 0;
    for (int h : heights)
        height += h;
    if (width_out)
        *width_out = width;
    if (height_out)
        *height_out = height;
}
