#include "app/mainwindow.h"

#include "app/addteststationdialog.h"
#include "app/editsettingsdialog.h"

#include "charts/paintbox.h"
#include "charts/processcharts.h"
#include "settings/buildinfo.h"
#include "settings/settings.h"
#include "settings/tooltips.h"
#include "station/batteryprofiles.h"
#include "station/teststation.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>
#include <cstdlib>

bool blink_phase = true;
bool relayout_pending = true;
bool first_station_column_layout = true;

namespace {

// The settings dialog offers 1 to 10 Hz; the file may hold anything, and the
// interval must stay positive.
constexpr int min_refresh_rate_hz = 1;
constexpr int max_refresh_rate_hz = 10;
constexpr const char *shared_widget_property = "sharedByWindows";

// OK and Cancel, no parent; true for OK.
bool confirm(const QString &title, const QString &text, QMessageBox::StandardButton default_button)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(default_button);
    return box.exec() == QMessageBox::Ok;
}

bool test_running(const TestStation *station)
{
    const int phase = station->phase();
    return phase != TestStation::ConfigureTest && phase != TestStation::Done;
}

// The one question before running tests are aborted, from a station's Close
// button or the window's.
bool confirm_abort()
{
    return confirm(QStringLiteral("Are you sure?"), QStringLiteral("This will abort the test in progress."),
                   QMessageBox::Cancel);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainWindow)
{
    load_startup_files();
    ui->setupUi(this);
    set_tooltip(ui->pbNewTestStation, HelpAddTestStation);
    create_canvases();
    float_chart_controls();
    lay_out_canvases();
    set_up_charts();
    connect_painting();
    start_timers();
    set_title_and_maximise();
    refresh_legend_grid();
    resize_station_column();
}

void MainWindow::load_startup_files()
{
    // The settings store has told the user why, where it could.
    if (!Settings::load())
        std::exit(1);
    if (!BatteryProfiles::load())
        std::exit(1);
    load_tooltips(QStringLiteral(":/help.html"));
}

void MainWindow::create_canvases()
{
    voltage_canvas = new PaintBox(nullptr);
    lower_canvas = new PaintBox(nullptr);
    legend_canvas = new PaintBox(nullptr);

    ui->verticalLayout->addStretch(0);

    voltage_canvas->rubber_band_enabled = true;
    lower_canvas->rubber_band_enabled = true;
    connect(voltage_canvas, &PaintBox::sig_rubberband, this, &MainWindow::slot_rubberband);
    connect(lower_canvas, &PaintBox::sig_rubberband, this, &MainWindow::slot_rubberband);
}

void MainWindow::float_chart_controls()
{
    ui->pbCancelVoltageZoom->setEnabled(false);
    ui->pbCancelCurrentZoom->setEnabled(false);

    // Floating over the charts; leaving their parent takes them out of the form's layout.
    ui->pbCancelVoltageZoom->setParent(voltage_canvas);
    ui->cbSmoothVoltageChart->setParent(voltage_canvas);
    ui->pbCancelCurrentZoom->setParent(lower_canvas);
    ui->cbSmoothCurrentChart->setParent(lower_canvas);
    ui->cbBottomChart->setParent(lower_canvas);

    const int selector_width = 8 * QFontMetrics(ui->cbBottomChart->font()).horizontalAdvance(QLatin1Char('m'));
    ui->cbBottomChart->setMinimumWidth(selector_width);
    ui->cbBottomChart->setMaximumWidth(selector_width);

    // Out of a layout they would take their size hints only when first shown;
    // taking them now keeps each box beside its button whatever the font.
    for (QWidget *control : {static_cast<QWidget *>(ui->pbCancelVoltageZoom),
                             static_cast<QWidget *>(ui->cbSmoothVoltageChart),
                             static_cast<QWidget *>(ui->pbCancelCurrentZoom),
                             static_cast<QWidget *>(ui->cbSmoothCurrentChart)})
        control->adjustSize();
    // The two boxes stand one pixel apart relative to their buttons.
    ui->cbSmoothVoltageChart->move(ui->pbCancelVoltageZoom->width(), 0);
    ui->cbSmoothCurrentChart->move(ui->pbCancelCurrentZoom->geometry().right(), 0);

    position_chart_selector();
}

void MainWindow::lay_out_canvases()
{
    ui->verticalLayout_3->addWidget(legend_canvas);
    ui->verticalLayout_3->addWidget(ui->splitter2);
    ui->splitter2->addWidget(voltage_canvas);
    ui->splitter2->addWidget(lower_canvas);
}

void MainWindow::set_up_charts()
{
    const QPen grid_pen(QBrush(QColor(240, 240, 240)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (LineChart *chart : {&voltage_chart, &current_chart, &ir_chart})
        chart->grid_pen = grid_pen;

    const QString amp_hours = QStringLiteral("Amp-Hours (Ah)");
    voltage_chart.top_axis.label = QStringLiteral("Voltage vs. Amp-Hours");
    voltage_chart.bottom_axis.label = amp_hours;
    voltage_chart.left_axis.label = QStringLiteral("Voltage (V)");
    current_chart.top_axis.label = QStringLiteral("Current vs. Amp-Hours");
    current_chart.bottom_axis.label = amp_hours;
    current_chart.left_axis.label = QStringLiteral("Current (A)");
    ir_chart.top_axis.label = QStringLiteral("Internal Resistance vs. Amp-Hours");
    ir_chart.bottom_axis.label = amp_hours;
    ir_chart.left_axis.label = QStringLiteral("Internal Resistance (m") + QChar(0x2126) + QLatin1Char(')');

    for (LineChart *chart : {&voltage_chart, &current_chart, &ir_chart}) {
        chart->bottom_axis.include_min = 0.0;
        chart->left_axis.include_min = 0.0;
    }
}

void MainWindow::connect_painting()
{
    connect(legend_canvas, &PaintBox::sig_paint, this, &MainWindow::slot_paint_tarvo_logo);
    connect(voltage_canvas, &PaintBox::sig_paint, this, &MainWindow::slot_paint_voltage_chart);
    connect(lower_canvas, &PaintBox::sig_paint, this, &MainWindow::slot_paint_current_chart);
}

void MainWindow::start_timers()
{
    connect(&refresh_timer, &QTimer::timeout, this, &MainWindow::slot_refresh_charts);
    connect(&blink_timer, &QTimer::timeout, this, &MainWindow::slot_blink);

    apply_refresh_rate();
    refresh_timer.start();
    blink_timer.start(1000);
}

void MainWindow::set_title_and_maximise()
{
    QString title = QStringLiteral("Kelvane Suite (build: %1) (mode: %2)")
                        .arg(build_id, Settings::portability_mode_text());
    if (Settings::tarvo_qa_station())
        title += QStringLiteral(" (Tarvo QA Station)");
    setWindowTitle(title);
    setWindowState(Qt::WindowMaximized);
}

MainWindow::~MainWindow()
{
    // The stations first, each taking itself out of the list: their legend
    // widgets sit on the legend canvas but belong to them. Closed ones whose
    // deletion still waits for the event loop have handed theirs back and
    // hold nothing of the window's; they go with the column, and switch their
    // testers off as they go. Then the shared labels leave the canvases, and
    // the canvases go with the window.
    while (!test_stations.isEmpty())
        delete test_stations.first();
    for (QWidget *canvas : {static_cast<QWidget *>(lower_canvas), static_cast<QWidget *>(legend_canvas)}) {
        for (QWidget *child : canvas->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (child->property(shared_widget_property).toBool())
                child->setParent(nullptr);
    }

    delete ui;
}

QWidget *MainWindow::shared_widget(QWidget *widget)
{
    widget->setProperty(shared_widget_property, true);
    return widget;
}

void MainWindow::apply_refresh_rate()
{
    const int rate = qBound(min_refresh_rate_hz, Settings::chart_refresh_rate_hz(), max_refresh_rate_hz);
    refresh_timer.setInterval(1000 / rate);
}

void MainWindow::resize_station_column()
{
    int width = Settings::test_station_width_px();
    if (width == 0)
        width = this->width() / 2;
    ui->frNewStation->setMinimumWidth(width);
    ui->frNewStation->setMaximumWidth(width);

    // The frame's margins and the vertical scroll bar.
    const int extra = ui->fr_left->width() - ui->scrollArea->viewport()->width();
    const int total = width + extra;
    if (first_station_column_layout) {
        ui->fr_left->setGeometry(0, 0, total, ui->fr_left->height());
        first_station_column_layout = false;
    }
    ui->fr_left->setMaximumWidth(total);
}

void MainWindow::position_chart_selector()
{
    static QLabel *chart_selector_label = nullptr;
    if (!chart_selector_label) {
        chart_selector_label = static_cast<QLabel *>(
            shared_widget(new QLabel(QStringLiteral("Chart to display: "), lower_canvas)));
        // Only a caption: a click on it belongs to the chart below.
        chart_selector_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // A later window of the same process (the tests build several) takes the
    // caption over.
    if (chart_selector_label->parentWidget() != lower_canvas)
        chart_selector_label->setParent(lower_canvas);

    // On a narrow chart the selector steps down below the smoothing box rather
    // than cover it, and the caption gives way; neither ever covers a control.
    QComboBox *selector = ui->cbBottomChart;
    const QRect left_controls = ui->cbSmoothCurrentChart->geometry() | ui->pbCancelCurrentZoom->geometry();
    const int x = lower_canvas->width() - selector->width();
    selector->move(x, x > left_controls.right() ? 0 : left_controls.bottom() + 1);
    chart_selector_label->move(selector->x() - chart_selector_label->width(),
                               (selector->height() - chart_selector_label->height()) / 2);
    chart_selector_label->setVisible(selector->y() == 0 && chart_selector_label->x() > left_controls.right());
}

bool MainWindow::station_name_less(const TestStation *a, const TestStation *b)
{
    return a->name() < b->name();
}

void MainWindow::on_pbNewTestStation_clicked()
{
    on_actionNew_Test_Station_triggered();
}

void MainWindow::on_actionNew_Test_Station_triggered()
{
    if (!ensure_directory_set(&Settings::log_directory, QStringLiteral("Log directory not set"),
                              QStringLiteral("log directory"))
        || !ensure_directory_set(&Settings::pdf_directory, QStringLiteral("PDF directory not set"),
                                 QStringLiteral("PDF directory")))
        return;

    AddTestStationDialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The station owns the tester from here on and joins test_stations.
    auto *station = new TestStation(this, dialog.tester());
    connect(station, &TestStation::sig_id_change, this, &MainWindow::slot_id_change);
    connect(station, &TestStation::sig_max_cycle_change, this, &MainWindow::slot_refresh_chart_cycle_list);
    connect(station, &TestStation::sig_close_request, this, &MainWindow::slot_close_request);
    connect(station, &TestStation::sig_repaint_chart_request, this, &MainWindow::slot_refresh_charts);
    connect(this, &MainWindow::sig_blink, station, &TestStation::slot_blink);
    slot_id_change();
    refresh_legend_grid();
}

bool MainWindow::ensure_directory_set(QString (*directory)(), const QString &title, const QString &what)
{
    // "." would put the logs wherever the process happens to run.
    while (directory().isEmpty() || directory() == QLatin1String(".")) {
        if (!confirm(title,
                     QStringLiteral("Before a test station can be created, a %1 must be chosen.\n"
                                    "The settings dialog will now be opened.").arg(what),
                     QMessageBox::Ok))
            return false;
        on_actionSettings_triggered();
    }
    return true;
}

void MainWindow::slot_id_change()
{
    for (TestStation *station : test_stations)
        ui->verticalLayout->removeWidget(station);
    std::sort(test_stations.begin(), test_stations.end(), &MainWindow::station_name_less);
    for (int i = 0; i < test_stations.size(); ++i)
        ui->verticalLayout->insertWidget(i, test_stations.at(i));
}

void MainWindow::slot_close_request(TestStation *test_station)
{
    // A station already on its way out asks nothing more.
    if (!test_stations.contains(test_station))
        return;
    const QPointer<TestStation> station(test_station);
    if (test_running(station) && !confirm_abort())
        return;
    // The question ran the event loop, which may have taken the station.
    if (!station || !test_stations.contains(station))
        return;

    // Out of the list, the column and the legend now; deleted once its own
    // button's signal has returned.
    test_stations.removeOne(station);
    ui->verticalLayout->removeWidget(station);
    station->hide();
    disconnect(this, &MainWindow::sig_blink, station, &TestStation::slot_blink);
    disconnect(station, nullptr, this, nullptr);
    station->take_back_legend_widgets();
    station->deleteLater();
    refresh_legend_grid();
    slot_refresh_charts();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (std::any_of(test_stations.cbegin(), test_stations.cend(), &test_running) && !confirm_abort()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::slot_blink()
{
    blink_phase = !blink_phase;
    emit sig_blink(blink_phase);

    if (relayout_pending) {
        resize_station_column();
        relayout_pending = false;
    }

    int widest = 0;
    for (const TestStation *station : test_stations)
        widest = std::max(widest, station->width());
    if (widest == 0 || widest == Settings::test_station_width_px())
        return;
    Settings::set_test_station_width_px(widest);
    // A failed save keeps the width in memory, so it is not retried each tick.
    Settings::save();
    resize_station_column();
}

void MainWindow::on_actionSettings_triggered()
{
    EditSettingsDialog dialog;
    dialog.exec();
    // Whatever the answer: the file may hold a rate the timer does not have yet.
    apply_refresh_rate();
}
