#pragma once

#include <QList>
#include <QMainWindow>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTimer>

class Interval;
class LineChart;
class PaintBox;
class QCloseEvent;
class QScreen;
class Series;
class TestStation;
class Ui_MainWindow;

// The application's one top-level window: the station column on the left,
// the legend and the two charts on the right. Its facets have their own
// sources: mainwindow.cpp (construction, timers, station list),
// mainwindow_menus.cpp (help windows, video links, About, font check),
// mainwindow_charts.cpp (refresh, paint, nearest point, zoom, logo) and
// mainwindow_legend.cpp (the legend grid).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Loads the settings, the profiles and the tooltips first; ends the
    // process with exit code 1 when the settings or the profiles do not load.
    explicit MainWindow(QWidget *parent = nullptr);
    // Deletes every open station; closed ones still waiting for the event
    // loop go with the column. Each commands its tester off.
    ~MainWindow() override;

    Ui_MainWindow *ui;
    PaintBox *voltage_canvas = nullptr;  // rubber band enabled
    PaintBox *lower_canvas = nullptr;    // current or internal resistance; rubber band enabled
    PaintBox *legend_canvas = nullptr;   // legend and logo
    QTimer refresh_timer;
    QTimer blink_timer;
    int legend_width = 0;  // pixels, as the legend grid was last laid out

    // Station column width from the settings (half the window when 0).
    void resize_station_column();
    // Puts the lower chart selector and its caption at the top right of the
    // lower canvas.
    void position_chart_selector();
    // Plain string order of the station names.
    static bool station_name_less(const TestStation *a, const TestStation *b);
    // Marks a widget that every window of the process shares (the legend's
    // header labels, the chart selector's caption): a closing window hands it
    // back instead of deleting it with its canvas.
    static QWidget *shared_widget(QWidget *widget);

    // Which series of each cycle a chart draws; the letters are the ones the
    // painting functions have always passed around.
    enum ChartKind : char { VoltageKind = 'V', CurrentKind = 'I', ResistanceKind = 'R' };

    // Chart drawing.
    void paint_chart(QPainter *painter, QRect bounds, char kind, LineChart *chart, Interval *zoom,
                     bool points_mode, bool smoothing);
    QList<Series *> collect_chart_series(char kind);
    // Marks the point nearest the cursor with the painter of this paint and
    // names it in the canvas tooltip.
    void show_nearest_point(QPainter *painter, const QList<Series *> &series, char kind,
                            QWidget *canvas, LineChart *chart);
    // Rebuilds the legend on legend_canvas and sets legend_width.
    void refresh_legend_grid();
    // Physical dots per inch of the screen, or the canvas's own without one
    // (the last monitor unplugged, some remote sessions): its physical, else
    // its logical resolution, else 96.
    static double chart_dpi(const QScreen *screen, const QWidget *canvas);

signals:
    void sig_blink(bool normal);

protected:
    // Asks once before running tests are aborted; Cancel keeps the window.
    void closeEvent(QCloseEvent *event) override;

private slots:
    void slot_refresh_charts();
    void slot_blink();
    void slot_paint_voltage_chart(QPainter *painter, QRect bounds);
    void slot_paint_current_chart(QPainter *painter, QRect bounds);
    void slot_paint_tarvo_logo(QPainter *painter, QRect bounds);
    void slot_id_change();
    void slot_close_request(TestStation *test_station);
    void on_pbNewTestStation_clicked();
    void on_actionNew_Test_Station_triggered();
    void on_actionSettings_triggered();
    void slot_refresh_chart_cycle_list();
    void slot_rubberband(QRect rect);
    void on_pbCancelVoltageZoom_clicked();
    void on_pbCancelCurrentZoom_clicked();
    void on_cbSmoothVoltageChart_stateChanged(int arg1);
    void on_cbSmoothCurrentChart_stateChanged(int arg1);
    void on_cbBottomChart_currentTextChanged(const QString &arg1);
    void on_actionAbout_triggered();
    void on_actionHelp_triggered();
    void on_actionWidget_Font_Debug_Dialog_triggered();
    void on_actionQuick_Video_Summary_triggered();
    void on_actionVideo_Demonstration_triggered();
    void on_actionChange_Log_triggered();

private:
    // The steps of construction, in its order.
    // The settings, the profiles and the tooltips; exit code 1 when either of
    // the first two does not load.
    void load_startup_files();
    // The three canvases without parent, the column's stretch, the rubber bands.
    void create_canvases();
    // The zoom, smoothing and chart-selector controls moved onto the canvases.
    void float_chart_controls();
    // Legend canvas above the splitter that holds the two chart canvases.
    void lay_out_canvases();
    // Grid pen, axis labels and the zero every axis includes, for the three charts.
    void set_up_charts();
    void connect_painting();
    void start_timers();
    void set_title_and_maximise();

    // A help window of its own on a built-in page, over the middle half of
    // this window.
    void open_help_window(const QString &url);
    // Asks until the directory setting is set; false when the user declines.
    bool ensure_directory_set(QString (*directory)(), const QString &title, const QString &what);
    // The refresh rate from the settings, brought into 1..10 Hz.
    void apply_refresh_rate();
};

// Process-wide state of the window's timers and layout.
extern bool blink_phase;                  // toggled before every sig_blink
extern bool relayout_pending;             // the first blink tick lays the column out again
extern bool first_station_column_layout;  // the column's geometry is set once

// The two video pages of the Help menu, on the project's site.
extern const QString quick_video_summary_url;
extern const QString video_demonstration_url;
