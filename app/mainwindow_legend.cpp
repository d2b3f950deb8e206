/*
 * Lays out the legend as a grid on the legend canvas: a header row of shared labels, then one row
 * per station with its colour combo, all-cycles checkbox, one checkbox per cycle and serial number
 * label. Every row shares the same cycle columns, sized to the largest cycle count or current
 * cycle number of any station. The width it records decides whether the logo fits beside the
 * legend.
 */
#include "app/mainwindow.h"

#include "app/widgetgrid.h"
#include "charts/paintbox.h"
#include "station/testcycle.h"
#include "station/teststation.h"

#include <QLabel>
#include <QMap>
#include <algorithm>

namespace {

// The height of the logo beside the legend.
constexpr int logo_height = 67;

} // namespace

void MainWindow::refresh_legend_grid()
{
    // Shared by every rebuild and every window, never deleted.
    static QWidget *all_header_label = shared_widget(new QLabel(QStringLiteral("All")));
    static QWidget *serial_number_header_label = shared_widget(new QLabel(QStringLiteral("Serial Number")));
    // Cycle number to header label, kept for the life of the process; each label is made the first
    // time its number is needed and reused after that.
    static QMap<int, QLabel *> &cycle_header_labels = *new QMap<int, QLabel *>;

    // The ones still needed are placed again below.
    for (QLabel *label : qAsConst(cycle_header_labels))
        label->setParent(nullptr);

    // Stations with 2 and 4 cycles, one of them on cycle 3, give 4; the grid then has 7 columns:
    // colour, all, four cycles and serial number.
    int count = 0;
    for (const TestStation *station : qAsConst(test_stations))
        count = std::max({count, station->current_cycle_number(), int(station->cycles.size())});

    WidgetGrid grid;
    grid.set_size(test_stations.size() + 1, count + 3);
    for (int i = 0; i < test_stations.size(); ++i) {
        TestStation *station = test_stations.at(i);
        const int row = i + 1;
        grid.set_widget(row, 0, &station->color_combo);
        grid.set_widget(row, 1, &station->all_cycles_checkbox);
        for (int k = 0; k < station->cycles.size(); ++k) {
            QCheckBox *box = &station->cycles.at(k)->checkbox;
            grid.set_widget(row, k + 2, box);
            // UniqueConnection keeps repeated rebuilds from connecting the same checkbox twice.
            connect(box, &QCheckBox::clicked, this, &MainWindow::slot_refresh_charts, Qt::UniqueConnection);
        }
        grid.set_widget(row, count + 2, &station->serial_number_label);
    }
    grid.set_column_alignment(0, WidgetGrid::LeftKeepSize);
    for (int column = 1; column <= count + 1; ++column)
        grid.set_column_alignment(column, WidgetGrid::Centre);
    grid.set_column_alignment(count + 2, WidgetGrid::Left);

    grid.set_widget(0, 1, all_header_label);
    grid.set_widget(0, count + 2, serial_number_header_label);
    for (int j = 1; j <= count; ++j) {
        QLabel *&label = cycle_header_labels[j];
        if (!label)
            label = static_cast<QLabel *>(shared_widget(new QLabel(QString::number(j))));
        grid.set_widget(0, j + 1, label);
    }

    legend_width = 0;
    int height = 0;
    grid.apply(legend_canvas, &legend_width, &height);
    // At least as tall as the logo: a 40 px grid still gets a 67 px canvas.
    legend_canvas->setFixedHeight(std::max(height, logo_height));
}

void MainWindow::slot_refresh_chart_cycle_list()
{
    refresh_legend_grid();
}
