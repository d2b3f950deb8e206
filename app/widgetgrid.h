#pragma once

#include <QMap>
#include <QPair>

class QWidget;

// Places widgets in rows and columns on a parent: every column as wide and
// every row as high as its largest widget (by minimum size hint; a combo box by
// its current width) plus a gap of one space. A short-lived value; it does not
// own the widgets.
class WidgetGrid
{
public:
    // Placement within a column.
    enum Alignment { Left = 1, Right = 2, Centre = 4, LeftKeepSize = 8 };

    WidgetGrid();

    QMap<QPair<int, int>, QWidget *> cells; // (row, column); a missing key is an empty cell
    QMap<int, int> column_alignment;
    int rows = 0;
    int columns = 0;

    void set_size(int rows, int columns);
    // Replaces any earlier widget of the cell.
    void set_widget(int row, int column, QWidget *widget);
    // Null for an empty cell.
    QWidget *widget_at(int row, int column) const;
    void set_column_alignment(int column, int flags);
    // Moves every widget of the grid onto parent, shows it and, except in a
    // LeftKeepSize column, fixes its size; writes the grid's total size (0, 0
    // for an empty grid).
    void apply(QWidget *parent, int *width_out, int *height_out);
};
