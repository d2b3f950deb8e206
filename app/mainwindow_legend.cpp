#include "app/mainwindow.h"

void MainWindow::refresh_legend_grid()
{
}

void MainWindow::slot_refresh_chart_cycle_list()
{
    refresh_legend_grid();
}
