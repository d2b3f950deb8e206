#pragma once

#include "charts/series.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>

class Kelvane;
class QFile;
class TarvoSerialDevice;
class TestCycle;
class Ui_TestStation;

// The panel of one test station: one tester and the test running on it, or,
// without a tester, a preview of a loaded log. Its facets (engine, log
// writers, display, ...) share this one class; each has its own source file.
class TestStation : public QFrame
{
    Q_OBJECT

public:
    // Takes ownership of device; a null device makes a preview station.
    TestStation(QWidget *parent, Kelvane *device);
    ~TestStation() override;

    // Engine (teststation_engine.cpp).
    int phase() const;
    QString phase_name(int phase) const;
    // The only way the phase changes.
    void switch_phase(int new_phase, const QString &reason);
    void start_new_cycle();
    bool max_charge_time_reached() const;
    bool voltage_leveled_off() const;
    bool charge_voltage_change(int minutes, double &change) const;
    // Position of current_cycle in cycles plus 1; 0 without a current cycle.
    int current_cycle_number() const;

    // Log writers (teststation_logwriter.cpp). All write nothing while their
    // file is not open; each line is on disk when the call returns.
    void write_log_header();
    void write_charge_header();
    void write_discharge_header();
    void write_charge_data_line(double seconds, double volts);
    // ir_ohm 0 means no internal-resistance field.
    void write_discharge_data_line(double seconds, double amp_hours, double volts, double amps,
                                   double ir_ohm);
    void log_event(const QString &message);
    bool has_open_data_log() const;
    // Closes and deletes the data log, then the event log.
    void close_log_files();

    // Display (teststation_display.cpp).
    void refresh_display();

    QString no_data_text = QStringLiteral("---");
    QString select_profile_text = QStringLiteral("Select Profile...");
    int full_charge_test_interval_s = 300;
    int preview_number = 0;
    bool prompt_to_discharge = false;
    bool detect_full_charge = false;
    bool measure_internal_resistance = true;
    double ir_test_interval_ah = 0.5;
    int max_charge_time_s = 21600;
    double low_voltage_cutoff = 19.0;
    Series charge_series;  // x = s since time_origin, y = V; never drawn
    QColor color = Qt::black;
    Ui_TestStation *ui;
    Kelvane *tester;
    TarvoSerialDevice *charger = nullptr;
    QString log_directory;
    QString profile_name;
    bool serial_number_edited = false;
    QString serial_number;
    double final_voltage = 0.0;
    int number_of_cycles = 1;
    QFile *data_log = nullptr;   // owned
    QFile *event_log = nullptr;  // owned
    QDateTime time_origin;
    int current_phase = 0;
    TestCycle *current_cycle = nullptr;
    double next_ir_check_ah = 0.0;
    QDateTime next_charge_test_timeout;
    double ir_saved_voltage = 0.0;
    double ir_saved_current = 0.0;
    double full_charge_test_voltage = 0.0;
    QLabel serial_number_label;
    QComboBox color_combo;
    QCheckBox all_cycles_checkbox;
    QList<TestCycle *> cycles;  // owned

signals:
    void sig_id_change();
    void sig_max_cycle_change();
    void sig_close_request(TestStation *test_station);
    void sig_repaint_chart_request();

private slots:
    void slot_id_change();
    void slot_measurement();

private:
    void record_measurement();
    double internal_resistance_step();
    double complete_ir_test();
    void substitute_saved_readings();
    void integrate(qint64 dt_ms, double seconds, double ir_ohm);
    void run_transitions();
    void switch_after_full_charge(const QString &cause);

    QString section_header(const QString &number_line, const QDateTime &timestamp,
                           bool charge) const;
    void write_data_log(const QString &text);
    void write_log_text(QFile *file, QPointer<QFile> &failure_reported, const QString &text);

    // The log file whose write failure the user has been told about, so that
    // a failing file gives one box, not one per line.
    QPointer<QFile> data_log_failure_reported;
    QPointer<QFile> event_log_failure_reported;
};

// Every open station; a station adds itself on construction and removes
// itself on destruction.
extern QList<TestStation *> test_stations;
