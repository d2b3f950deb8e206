/*
 * Tests TextTable by drawing it through a RecordingDevice, which keeps each line and text call
 * with its transform, and comparing that geometry with values worked out from the font metrics of
 * the same device. The helpers split the recorded lines into horizontal and vertical ones, collect
 * the painted texts with their baselines and weights, and draw an empty table. The last test
 * paints onto a QImage and checks where the ink lands, within a few pixels.
 */
#include "station/texttable.h"

#include "support/charthelpers.h"
#include "support/mediumface.h"
#include "support/recordingdevice.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Any installed font will do: every expectation is taken from its metrics.
QFont table_font()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(10);
    return font;
}

// The table font at another weight, so that a painted cell can be measured with the metrics it was
// drawn in.
QFont weighted(int weight)
{
    QFont font = table_font();
    font.setWeight(weight);
    return font;
}

struct Lines
{
    QVector<QLineF> horizontal;
    QVector<QLineF> vertical;
};

// Every line the painter was given, in device coordinates.
Lines recorded_lines(const RecordingDevice &device)
{
    Lines lines;
    for (const PaintRecord &r : device.of_kind(PaintRecord::Lines)) {
        // Points come in pairs, one pair per line; the bound i + 1 < size ignores an unpaired last
        // point.
        for (int i = 0; i + 1 < r.points.size(); i += 2) {
            // Only a line whose ends share y and differ in x counts as horizontal, so the
            // zero-length lines that a table with no rows draws land in vertical.
            const QLineF line(r.transform.map(r.points.at(i)), r.transform.map(r.points.at(i + 1)));
            (line.y1() == line.y2() && line.x1() != line.x2() ? lines.horizontal : lines.vertical) << line;
        }
    }
    return lines;
}

// One painted text, with the weight of the painter's font at the moment it was drawn.
struct Cell
{
    QString text;
    QPointF baseline;  // device coordinates
    int weight;
};

QVector<Cell> recorded_cells(const RecordingDevice &device)
{
    QVector<Cell> cells;
    // Kept in painting order; the anchoring test walks these row by row and expects the table to
    // paint them in that order.
    for (const PaintRecord &r : device.of_kind(PaintRecord::Text))
        cells << Cell{r.text, r.transform.map(r.position), r.font.weight()};
    return cells;
}

// Draws the table with empty cells of that size and rows 30 pixels high at
// corner; returns the space width of the table font.
int draw_empty(RecordingDevice &device, TextTable &table, int rows, int columns, QPointF corner)
{
    QPainter painter(&device);
    painter.setFont(table_font());
    table.set_size(rows, columns);
    table.set_row_height(30);
    table.draw(&painter, corner.x(), corner.y());
    // Measured on the same device as the drawing, so it is the space width the table itself used
    // for its margins.
    return QFontMetrics(table_font(), &device).horizontalAdvance(QLatin1Char(' '));
}

} // namespace

class TestTextTable : public QObject
{
    Q_OBJECT

private slots:
    // Defaults: no size, no row height, header not centred, first row and first column emphasised.
    void new_table_is_empty()
    {
        TextTable table;
        QCOMPARE(table.rows, 0);
        QCOMPARE(table.columns, 0);
        QCOMPARE(table.row_height, 0);
        QCOMPARE(table.center_header_row, false);
        QCOMPARE(table.emphasize_first_row, true);
        QCOMPARE(table.emphasize_first_column, true);
        QCOMPARE(table.total_width(), 0);
        QCOMPARE(table.total_height(), 0);
    }

    void row_height_is_truncated_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("stored");
        // Truncated, not rounded: 99.9 becomes 99.
        QTest::newRow("99.9") << 99.9 << 99;
        // 900 * 8 / 72.0 comes out as exactly 100.0, so it must stay 100 and not drop to 99.
        QTest::newRow("report at 600 dpi") << 600 * 1.5 * 8 / 72.0 << 100;
        QTest::newRow("whole") << 12.0 << 12;
    }

    void row_height_is_truncated()
    {
        QFETCH(double, height);
        TextTable table;
        table.set_size(3, 2);
        table.set_row_height(height);
        QTEST(table.row_height, "stored");
        // For example, 3 rows at 99 give 297.
        QCOMPARE(table.total_height(), 3 * table.row_height);
    }

    void set_size_discards_contents()
    {
        TextTable table;
        table.set_size(2, 2);
        table.set_cell(1, 1, QStringLiteral("x"));
        table.set_column_alignment(1, Qt::AlignRight);
        // Written directly, to show that the next set_size resets it.
        table.column_widths[1] = 50;
        table.set_size(3, 1);
        QCOMPARE(table.cells, QList<QStringList>({{QString()}, {QString()}, {QString()}}));
        QCOMPARE(table.column_widths, QList<int>({0}));
        QCOMPARE(table.column_alignments, QList<int>({int(Qt::AlignLeft)}));
        // Outside the size nothing is stored and nothing breaks.
        table.set_cell(3, 0, QStringLiteral("y"));
        table.set_cell(0, 1, QStringLiteral("y"));
        table.set_column_alignment(4, Qt::AlignRight);
        QCOMPARE(table.cells.size(), 3);
    }

    void empty_cells_give_space_margins_and_a_full_grid()
    {
        RecordingDevice device;
        TextTable table;
        // The corner comes back as 10, 20 in every expectation below: the table drops the
        // fractions before drawing.
        const int s = draw_empty(device, table, 2, 3, QPointF(10.7, 20.9));

        // Even with no text the first column gets four spaces and each other column two, eight
        // spaces in all; if s were 3, the rules would fall at x 10, 22, 28 and 34.
        QCOMPARE(table.column_widths, QList<int>({4 * s, 2 * s, 2 * s}));
        const Lines lines = recorded_lines(device);
        const int x1 = 10 + 8 * s;
        // Rows + 1 rules, 30 pixels apart: y 20, 50 and 80.
        QCOMPARE(lines.horizontal,
                 QVector<QLineF>({QLineF(10, 20, x1, 20), QLineF(10, 50, x1, 50), QLineF(10, 80, x1, 80)}));
        QCOMPARE(lines.vertical, QVector<QLineF>({QLineF(10, 20, 10, 80), QLineF(10 + 4 * s, 20, 10 + 4 * s, 80),
                                                  QLineF(10 + 6 * s, 20, 10 + 6 * s, 80), QLineF(x1, 20, x1, 80)}));
    }

    void zero_rows_draw_one_rule()
    {
        RecordingDevice device;
        TextTable table;
        const int s = draw_empty(device, table, 0, 2, QPointF(5, 7));

        const Lines lines = recorded_lines(device);
        // With no rows only the top rule is drawn, spanning 4s + 2s.
        QCOMPARE(lines.horizontal, QVector<QLineF>({QLineF(5, 7, 5 + 6 * s, 7)}));
        // Still one vertical line per column edge, each of length zero because the table has no
        // height.
        QCOMPARE(lines.vertical.size(), 3);
        for (const QLineF &line : lines.vertical)
            QCOMPARE(line.length(), 0.0);
        QVERIFY(recorded_cells(device).isEmpty());
    }

    // Widths come from the entry font whatever the weight; the emphasised
    // row and column paint in weight 57, the rest in 50; each text is placed
    // by its alignment one space from its rule, its top one pixel below the
    // centred line box.
    void cells_are_measured_weighted_and_anchored_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("center_header");
        QTest::newRow("left") << int(Qt::AlignLeft) << false;
        QTest::newRow("right") << int(Qt::AlignRight) << false;
        QTest::newRow("centre") << int(Qt::AlignHCenter) << false;
        // Centring the header overrides the column's alignment only in row 0.
        QTest::newRow("left, header centred") << int(Qt::AlignLeft) << true;
        QTest::newRow("right, header centred") << int(Qt::AlignRight) << true;
    }

    void cells_are_measured_weighted_and_anchored()
    {
        QFETCH(int, alignment);
        QFETCH(bool, center_header);
        const QList<QStringList> texts{{QString(), QStringLiteral("Discharge # 1")},
                                       {QStringLiteral("Discharge Capacity"), QStringLiteral("1.50 Ah")},
                                       {QStringLiteral("Date"), QStringLiteral("2020-04-16 and more")}};
        // An explicit size and resolution, so that the metrics taken from the painter below are
        // those the table measures with.
        RecordingDevice device(QSize(2000, 800), 96);
        QPainter painter(&device);
        painter.setFont(table_font());
        const QFontMetrics entry = painter.fontMetrics();
        const int s = entry.horizontalAdvance(QLatin1Char(' '));
        TextTable table;
        table.set_size(3, 2);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                table.set_cell(r, c, texts.at(r).at(c));
        table.set_column_alignment(1, alignment);
        table.set_center_header_row(center_header);
        table.set_row_height(40);
        // Fractional corner; the expected positions start from 100 and 50.
        const double x = 100.6;
        const double y = 50.2;
        table.draw(&painter, x, y);
        // The painter keeps the last cell's font.
        QCOMPARE(painter.font().weight(), int(QFont::Normal));
        painter.end();

        // Each column is as wide as its widest text plus margins: four spaces in the first column,
        // two in the others.
        const int w0 = entry.horizontalAdvance(QStringLiteral("Discharge Capacity")) + 4 * s;
        const int w1 = entry.horizontalAdvance(QStringLiteral("2020-04-16 and more")) + 2 * s;
        QCOMPARE(table.column_widths, QList<int>({w0, w1}));
        QCOMPARE(table.total_width(), w0 + w1);

        const int h = entry.height();  // of the last cell's font, weight 50 as the entry font
        const QVector<Cell> cells = recorded_cells(device);
        QCOMPARE(cells.size(), 5);  // the empty top-left cell paints nothing
        int index = 0;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 2; ++c) {
                const QString &text = texts.at(r).at(c);
                if (text.isEmpty())
                    continue;
                const Cell &cell = cells.at(index++);
                QCOMPARE(cell.text, text);
                const bool emphasized = r == 0 || c == 0;
                QCOMPARE(cell.weight, emphasized ? int(QFont::Medium) : int(QFont::Normal));
                // Rebuilt at the cell's painted weight, so the bounding box matches the glyphs
                // that were drawn.
                const QFontMetrics metrics(weighted(cell.weight), &device);
                const QRect box = metrics.boundingRect(text);
                const int left = c == 0 ? 100 : 100 + w0;
                const int width = c == 0 ? w0 : w1;
                // Header cells are centred when asked; otherwise the first column is always
                // left-aligned and the second takes the column's alignment.
                const int align = r == 0 && center_header ? int(Qt::AlignHCenter) : c == 0 ? int(Qt::AlignLeft) : alignment;
                // Left alignment starts one space in from the left rule; right alignment ends one
                // space short of the right rule; centring halves the width and the box width, each
                // truncated, so left 100, width 200 and a 51-wide box give 100 + 100 - 25 = 175.
                int expected_x = left + s;
                if (align == Qt::AlignRight)
                    expected_x = left + width - s - box.width();
                else if (align == Qt::AlignHCenter)
                    expected_x = left + width / 2 - box.width() / 2;
                // The line box of height h is centred in the 40-pixel row: with h = 16, row 1 puts
                // its top at 50 + 40 + 12 = 102.
                const int text_top = 50 + r * 40 + (40 - h) / 2;
                // box.top() is the ink top's offset from the baseline, negative above it, so
                // subtracting it turns the top into the baseline: a top of -12 gives 102 + 1 + 12
                // = 115.
                QCOMPARE(cell.baseline, QPointF(expected_x, text_top + 1 - box.top()));
            }
        }
    }

    // Cells are measured in the entry font even where the emphasised weight
    // paints wider: with a family that has a face between regular and bold,
    // the label column and the header row still get the entry font's widths.
    void emphasised_cells_are_measured_in_the_entry_font()
    {
        const QString family = family_with_medium_face();
        // The test needs a family whose medium face is installed.
        QVERIFY(!family.isEmpty());
        QFont entry_font(family);
        entry_font.setPointSize(10);
        QFont medium = entry_font;
        medium.setWeight(QFont::Medium);
        RecordingDevice device(QSize(2000, 800), 96);
        const QFontMetrics entry(entry_font, &device);
        const QString label = QStringLiteral("Discharge Capacity");
        const QString header = QStringLiteral("Discharge # 1");
        // A precondition: the medium face paints both texts wider, so widths taken from it would
        // differ from the entry font's.
        QVERIFY(QFontMetrics(medium, &device).horizontalAdvance(label) > entry.horizontalAdvance(label));
        QVERIFY(QFontMetrics(medium, &device).horizontalAdvance(header) > entry.horizontalAdvance(header));

        TextTable table;
        table.set_size(2, 2);
        table.set_cell(0, 1, header);
        table.set_cell(1, 0, label);
        table.set_cell(1, 1, QStringLiteral("1.50 Ah"));
        table.set_row_height(40);
        QPainter painter(&device);
        painter.setFont(entry_font);
        table.draw(&painter, 10, 10);
        painter.end();
        const int s = entry.horizontalAdvance(QLatin1Char(' '));
        // Still the entry font's advances plus the space margins, not the medium ones.
        QCOMPARE(table.column_widths,
                 QList<int>({entry.horizontalAdvance(label) + 4 * s, entry.horizontalAdvance(header) + 2 * s}));
        for (const Cell &cell : recorded_cells(device))
            QCOMPARE(cell.weight, cell.text == QLatin1String("1.50 Ah") ? int(QFont::Normal) : int(QFont::Medium));
    }

    void single_row_table_leaves_the_emphasised_font()
    {
        RecordingDevice device;
        QPainter painter(&device);
        painter.setFont(table_font());
        TextTable table;
        table.set_size(1, 3);
        table.set_cell(0, 2, QStringLiteral("x"));
        table.draw(&painter, 0, 0);
        // The only text sits in the header row, so the painter keeps the medium weight after
        // drawing.
        QCOMPARE(painter.font().weight(), int(QFont::Medium));
        // Only the weight changes; family and size stay those of the entry font.
        QCOMPARE(painter.font().family(), table_font().family());
        QCOMPARE(painter.font().pointSize(), 10);
    }

    void columns_only_grow_until_resized()
    {
        RecordingDevice device;
        QPainter painter(&device);
        painter.setFont(table_font());
        const QFontMetrics entry = painter.fontMetrics();
        const int s = entry.horizontalAdvance(QLatin1Char(' '));
        TextTable table;
        table.set_size(2, 2);
        table.set_cell(1, 1, QStringLiteral("a rather long value"));
        table.draw(&painter, 0, 0);
        const int wide = entry.horizontalAdvance(QStringLiteral("a rather long value")) + 2 * s;
        QCOMPARE(table.column_widths.at(1), wide);
        table.set_cell(1, 1, QStringLiteral("short"));
        table.draw(&painter, 0, 0);
        // A shorter text leaves the width where the longer one put it.
        QCOMPARE(table.column_widths.at(1), wide);
        // set_size clears the widths, so the next draw measures afresh.
        table.set_size(2, 2);
        table.set_cell(1, 1, QStringLiteral("short"));
        table.draw(&painter, 0, 0);
        QCOMPARE(table.column_widths.at(1), entry.horizontalAdvance(QStringLiteral("short")) + 2 * s);
    }

    // The same layout on a real raster: every text stays inside its cell,
    // a right-aligned one ends short of the right rule and the centred header
    // sits on the column's middle.
    void texts_stay_in_their_cells_on_an_image()
    {
        QImage image(600, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(table_font());
        painter.setPen(QPen(Qt::black, 1));
        const int s = painter.fontMetrics().horizontalAdvance(QLatin1Char(' '));
        TextTable table;
        table.set_size(2, 2);
        table.set_cell(0, 1, QStringLiteral("HH"));
        table.set_cell(1, 0, QStringLiteral("Label"));
        table.set_cell(1, 1, QStringLiteral("IIIIIIIIIIIIIIIIIIII"));
        table.set_column_alignment(1, Qt::AlignRight);
        table.set_center_header_row(true);
        table.set_row_height(40);
        table.draw(&painter, 20, 30);
        painter.end();

        // The rules of the second column; the corner x of 20 is whole, so nothing is truncated.
        const int left = 20 + table.column_widths.at(0);
        const int right = left + table.column_widths.at(1);
        // Inside the rules, away from them by a pixel.
        const QRect header_cell(left + 2, 32, right - left - 3, 36);
        // Rows span y 30 to 70 and 70 to 110; each area starts two pixels inside the cell, so no
        // rule is counted as ink.
        const QRect value_cell(left + 2, 72, right - left - 3, 36);
        const QRect header_ink = ink_box(image, header_cell);
        const QRect value_ink = ink_box(image, value_cell);
        QVERIFY(!header_ink.isNull());
        QVERIFY(!value_ink.isNull());
        QVERIFY2(qAbs(header_ink.center().x() - (left + right) / 2) <= 2,
                 qPrintable(QStringLiteral("header centre %1, column middle %2")
                                .arg(header_ink.center().x())
                                .arg((left + right) / 2)));
        // Glyph bearings and hinting shift the ink by a few pixels; the exact
        // anchors are pinned on the recording device above.
        QVERIFY(value_ink.right() <= right - s + 1);
        // Right-aligned, the text still ends within four spaces of the rule.
        QVERIFY(value_ink.right() >= right - 4 * s);
        QVERIFY(value_ink.left() > left);
        // Vertically each text lies in the middle of its row.
        QVERIFY(qAbs(value_ink.center().y() - 90) <= 4);
        QVERIFY(qAbs(header_ink.center().y() - 50) <= 4);
    }
};

QTEST_MAIN(TestTextTable)
#include "tst_texttable.moc"
