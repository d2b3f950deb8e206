/*
 * Paints a grid of text cells with ruled lines through a QPainter, sizing each column from the
 * painter's current font. set_size must come first: it allocates the cells, widths and alignments
 * that set_cell and set_column_alignment fill, and row_height must be set before draw or
 * total_height. draw measures the columns, rules the grid, then paints each cell at its alignment,
 * with the first row and column in a heavier weight.
 */
#include "station/texttable.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int emphasized_weight = QFont::Medium;  // 57
constexpr int normal_weight = QFont::Normal;      // 50

} // namespace

TextTable::TextTable() = default;

TextTable::~TextTable() = default;

void TextTable::set_size(int new_rows, int new_columns)
{
    // Negative sizes become 0, which leaves an empty table.
    rows = qMax(0, new_rows);
    columns = qMax(0, new_columns);
    cells.clear();
    QStringList empty_row;
    for (int c = 0; c < columns; ++c)
        empty_row << QString();
    for (int r = 0; r < rows; ++r)
        cells << empty_row;
    column_widths.clear();
    column_alignments.clear();
    for (int c = 0; c < columns; ++c) {
        column_widths << 0;
        column_alignments << Qt::AlignLeft;
    }
}

void TextTable::set_cell(int row, int column, const QString &text)
{
    if (row >= 0 && row < rows && column >= 0 && column < columns)
        cells[row][column] = text;
}

void TextTable::set_column_alignment(int column, int flags)
{
    if (column >= 0 && column < columns)
        column_alignments[column] = flags;
}

void TextTable::set_center_header_row(bool center)
{
    center_header_row = center;
}

void TextTable::set_row_height(double height)
{
    // A height of 99.9 gives 99.
    row_height = int(height);
}

int TextTable::total_width() const
{
    int sum = 0;
    for (int width : column_widths)
        sum += width;
    return sum;
}

int TextTable::total_height() const
{
    return rows * row_height;
}

QFont TextTable::cell_font(const QFont &base, int row, int column) const
{
    // A cell in the first column or the first row is emphasised when that flag is on.
    const bool emphasized = (column == 0 && emphasize_first_column) || (row == 0 && emphasize_first_row);
    // Only family and size carry over from base; other attributes of base are dropped.
    QFont font(base.family());
    // A font given in pixels keeps its pixel size.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF());
    else
        font.setPixelSize(base.pixelSize());
    font.setWeight(emphasized ? emphasized_weight : normal_weight);
    font.setItalic(false);
    return font;
}

void TextTable::compute_column_widths(QPainter *painter)
{
    const QFont entry_font = painter->font();
    // Every cell is measured in the entry font, whatever weight it paints in.
    const QFontMetrics metrics = painter->fontMetrics();
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    for (int c = 0; c < columns; ++c) {
        int widest = 0;
        for (int r = 0; r < rows; ++r) {
            painter->setFont(cell_font(entry_font, r, c));
            widest = qMax(widest, metrics.horizontalAdvance(cells.at(r).at(c)));
        }
        // Padding is one space on each side, two for an emphasised first column: widest 100 with a
        // space of 10 gives 120, or 140.
        const int wanted = widest + (c == 0 && emphasize_first_column ? 4 : 2) * space;
        if (wanted > column_widths.at(c))
            column_widths[c] = wanted;
    }
}

void TextTable::draw_grid(QPainter *painter, double x, double y)
{
    const int x0 = int(x);
    const int y0 = int(y);
    const int x1 = x0 + total_width();
    const int y1 = y0 + rows * row_height;
    // rows + 1 horizontal rules and columns + 1 vertical ones.
    for (int r = 0; r < rows; ++r)
        painter->drawLine(x0, y0 + r * row_height, x1, y0 + r * row_height);
    painter->drawLine(x0, y1, x1, y1);
    int at = x0;
    painter->drawLine(at, y0, at, y1);
    for (int c = 0; c < columns; ++c) {
        at += column_widths.at(c);
        painter->drawLine(at, y0, at, y1);
    }
}

void TextTable::draw(QPainter *painter, double x, double y)
{
    compute_column_widths(painter);
    draw_grid(painter, x, y);

    const QFont base = painter->font();
    const QFontMetrics base_metrics = painter->fontMetrics();
    const int space = base_metrics.horizontalAdvance(QLatin1Char(' '));
    const int line_height = base_metrics.height();
    for (int r = 0; r < rows; ++r) {
        // Text is centred in its row: a row of 100 with a line height of 60 starts 20 below the
        // row's top.
        const int text_top = int(y) + r * row_height + (row_height - line_height) / 2;
        int left = int(x);
        for (int c = 0; c < columns; ++c) {
            const int width = column_widths.at(c);
            // With center_header_row set, the first row is centred whatever its column's
            // alignment.
            const int alignment = r == 0 && center_header_row ? int(Qt::AlignHCenter) : column_alignments.at(c);
            painter->setFont(cell_font(base, r, c));
            const QString &text = cells.at(r).at(c);
            const QRect box = painter->fontMetrics().boundingRect(text);
            // Left alignment, and any value other than right or centre, starts one space in from
            // the cell's left edge.
            int anchor = left + space;
            int dx = 0;
            if (alignment == Qt::AlignRight) {
                anchor = left + width - space;
                dx = -box.width();
            } else if (alignment == Qt::AlignHCenter) {
                // Width 120 and text 50 put the anchor at left + 60 and the text 25 before it.
                anchor = left + width / 2;
                dx = -(box.width() / 2);
            }
            painter->save();
            painter->translate(anchor, text_top);
            // box.top() lies above the baseline, so this baseline puts the top of the glyphs one
            // pixel below text_top.
            painter->drawText(QPoint(dx, 1 - box.top()), text);
            painter->restore();
            left += width;
        }
    }
}
