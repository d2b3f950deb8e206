#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QFont;
class QPainter;

// A small grid of text cells with ruled lines, painted on any painter in its
// device pixels. Column widths come from the painter's font, so the same table
// fits at any resolution. The first row and the first column are emphasised.
class TextTable
{
public:
    TextTable();
    ~TextTable();

    int rows = 0;
    int columns = 0;
    int row_height = 0;  // device pixels
    bool center_header_row = false;
    bool emphasize_first_row = true;
    bool emphasize_first_column = true;
    QList<QStringList> cells;  // row first, then column
    QList<int> column_widths;
    QList<int> column_alignments;  // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter

    // Discards the contents: empty cells, zero widths, left alignment.
    void set_size(int rows, int columns);
    // A cell outside the size is ignored.
    void set_cell(int row, int column, const QString &text);
    void set_column_alignment(int column, int flags);
    void set_center_header_row(bool center);
    // Truncated to whole device pixels.
    void set_row_height(double height);
    int total_width() const;
    int total_height() const;

    // Widths only grow between set_size calls. Leaves the painter with the
    // font of the last cell visited.
    void compute_column_widths(QPainter *painter);
    // With the painter's current pen.
    void draw_grid(QPainter *painter, double x, double y);
    // (x, y) is the top-left corner; the painter's font (family and size) and
    // pen are the caller's. The painter keeps the last cell's font.
    void draw(QPainter *painter, double x, double y);

private:
    // The painter font's family and size in the weight that cell (row, column) takes.
    QFont cell_font(const QFont &base, int row, int column) const;
};
