#pragma once

#include "charts/series.h"
#include "settings/clock.h"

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
class QIODevice;
class QLineEdit;
class QTextStream;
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
    // The one encoding of both logs, for the writers and the readers.
    static constexpr const char *log_codec = "UTF-8";

    // Takes ownership of device; a null device makes a preview station.
    TestStation(QWidget *parent, Kelvane *device);
    ~TestStation() override;

    // Identity (teststation.cpp).
    // "Station <tester id>" or "Preview <preview_number>".
    QString name() const;
    QString tester_port_name() const;
    // Empty while no charger is attached (the application attaches none).
    QString charger_port_name() const;
    void fill_color_combo();
    // The widgets this station and its cycles lend to the main window's
    // legend are members here: they leave the legend's canvas before a
    // parent could delete them (on close, and in the destructor).
    void take_back_legend_widgets();

    // The phases of a test. The numbers are what the event log and the debug
    // text show, so current_phase stays a plain int that these convert to.
    enum Phase : int {
        ConfigureTest = 0,
        Charging = 1,
        ChargingLeveledOff = 2,  // full-charge tests due
        FullChargeTest = 3,
        ReadyForDischarge = 4,
        Discharging = 5,
        IrTest = 6,
        RecoveringFromIrTest = 7,
        FinalCharging = 8,
        FinalChargeTest = 9,
        Done = 10,
    };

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
    // Milliseconds from time_origin to at_ms, a Clock::monotonic_ms() reading;
    // 0 before any section began.
    qint64 elapsed_ms(qint64 at_ms) const;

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

    // Starting a log (teststation_logstart.cpp). True when both logs are open
    // and ready for the first charge section.
    bool begin_log();
    // Opens data_log and event_log, which must name their files already; on
    // failure it reports and unloads. A log that another station of this
    // program holds, or another program, is refused, naming the holder.
    bool open_log_files();
    // Whether any station but ignored holds this file as its data or event
    // log, however either name is spelt, or another process holds it locked
    // (open_log_files locks both logs until they close).
    static bool log_file_in_use(const QString &file_name, const TestStation *ignored = nullptr);
    // The first half of that: a station of this process holds it.
    static bool log_open_in_station(const QString &file_name, const TestStation *ignored);

    // Log reading (teststation_logreader.cpp). load_log_file reads the open
    // data log into the station and leaves it positioned at its end; with
    // continuing, both logs are then cut back for a test to go on in them
    // (drop_incomplete_last_lines). On failure it unloads and gives the
    // station back the parameters it had before; a log that does not read is
    // reported here.
    bool load_log_file(bool continuing = false);
    bool read_log_file();
    // Both go on from a stream positioned after the first line.
    bool read_current_log(QTextStream &stream);
    bool read_legacy_log(QTextStream &stream);
    // Whether the file begins as the older tab-separated format does. Such a
    // log is only read: a test never goes on in it.
    static bool is_legacy_log(const QString &file_name);
    // The bytes up to the end of the last whole line that holds something, or
    // -1 when the device cannot be read: all that a read of the log reads,
    // and all that the cut-back leaves. What follows is no part of the log:
    // a last line without its line end (cut short by a power failure), NUL
    // bytes a crash left, empty lines an editor added. A line end is a LF, a
    // CRLF or a lone CR. A last line cut short that is the only one holding
    // something is kept, without its line end.
    static qint64 whole_lines_size(QIODevice &device);
    // The count bytes from the offset as they are on disk (text mode drops
    // every CR), the device's text mode left as it was; fewer when they
    // cannot all be read.
    static QByteArray raw_bytes(QIODevice &device, qint64 from, qint64 count);

    // Test controls (teststation_controls.cpp). Ends or replaces a test: no
    // cycles, no logs, phase 0; the parameters stay.
    void unload_test_data();

    // Display (teststation_display.cpp).
    void refresh_display();
    // Mean of every internal-resistance point of every cycle, shown or hidden.
    QString average_ir_text() const;
    // The profile, name, serial-number and directory widgets, locked while a
    // test runs.
    void disable_setup_widgets();
    void enable_setup_widgets();
    // Shows serial_number in the legend label, as wide as its text.
    void show_serial_number();

    // Parameter editing (teststation_parameters.cpp).
    void parameters_to_widgets();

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
    // time_origin on Clock::monotonic_ms(): elapsed times count from it.
    qint64 time_origin_ms = Clock::no_time_ms;
    int current_phase = ConfigureTest;
    TestCycle *current_cycle = nullptr;
    double next_ir_check_ah = 0.0;
    QDateTime next_charge_test_timeout;
    // The same moment on Clock::monotonic_ms(); it decides when the test is due.
    qint64 next_charge_test_timeout_ms = Clock::no_time_ms;
    double ir_saved_voltage = 0.0;
    double ir_saved_current = 0.0;
    double full_charge_test_voltage = 0.0;
    QLabel serial_number_label;
    QComboBox color_combo;
    QCheckBox all_cycles_checkbox;
    QList<TestCycle *> cycles;  // owned

public slots:
    // Once a second from the main window, normal alternating.
    void slot_blink(bool normal);

signals:
    void sig_id_change();
    void sig_max_cycle_change();
    void sig_close_request(TestStation *test_station);
    void sig_repaint_chart_request();

private slots:
    void on_leMaxChargeTime_textEdited();
    void on_leLowVoltageCutoff_textEdited();
    void on_leFinalCharge_textEdited();
    void on_leInternalResistanceTestIntervalAh_textEdited();
    void on_leSerialNumber_textEdited(const QString &text);
    void on_leProfileName_textEdited(const QString &new_profile_name);
    void on_cbMeasureInternalResistance_stateChanged(int new_value);
    void on_cbDetectFullCharge_stateChanged(int);
    void on_cbPromptToDischarge_stateChanged(int);
    void on_cbProfile_currentTextChanged(const QString &new_profile_name);
    void on_pbClose_clicked();
    void on_pbExpandCollapse_clicked();
    void on_pbSaveProfile_clicked();
    void on_pbDirectory_clicked();
    void slot_id_change();
    void slot_measurement();
    void slot_color_change(int index);
    void slot_all_cycles_checkbox_clicked();
    void on_pbDeleteProfile_clicked();

private:
    // Steps of construction, in its order.
    // The form, its slots bound by name, and every label as plain text.
    void set_up_form();
    // Status labels, profile buttons and list, validators, disabled controls.
    void set_initial_widget_states();
    // The check boxes and the interval field from the parameters; the bound
    // slots run.
    void show_initial_parameters();
    // Its delegate and slot; the index set to 0 runs the slot for black.
    void set_up_color_combo();
    void enlarge_readout_fonts();
    void set_fixed_sizes();
    void set_tooltips();
    void set_setup_widgets_enabled(bool enabled);
    void store_field_value(const QLineEdit *field, double &value);

    void record_measurement();
    double internal_resistance_step();
    double complete_ir_test();
    void substitute_saved_readings();
    void integrate(qint64 dt_ms, double seconds, double ir_ohm);
    void run_transitions();
    // The checks and switches of one phase each, for run_transitions.
    void charging_transitions();
    void leveled_off_transitions(double volts, qint64 now_ms);
    void full_charge_test_transitions(double volts);
    void discharging_transitions(double volts);
    void final_charging_transitions(qint64 now_ms);
    void final_charge_test_transitions(double volts);
    void switch_after_full_charge(const QString &cause);

    QString section_header(const QString &number_line, const QDateTime &timestamp,
                           bool charge) const;
    void write_data_log(const QString &text);
    void write_log_text(QFile *file, QPointer<QFile> &failure_reported, const QString &text);

    // The log file whose write failure the user has been told about, so that
    // a failing file gives one box, not one per line.
    QPointer<QFile> data_log_failure_reported;
    QPointer<QFile> event_log_failure_reported;

private slots:
    // Test controls (teststation_controls.cpp) and Load Log (teststation_logreader.cpp).
    void on_pbStartSkip_clicked();
    void on_pbNewTest_clicked();
    void on_sbNumberOfCycles_valueChanged(int);
    void on_pbLoadLog_clicked();

private:
    // A Yes/No question without parent, No the default; true for Yes.
    static bool ask_yes_no(const QString &title, const QString &text);
    // Start in phase 0 without a log: the confirmations, then begin_log.
    void start_new_test();
    // The log directory joined with profile name, "_" and serial number, or
    // empty when those would not make a file name inside that directory.
    QString log_base_name() const;
    // Before a loaded log is continued: both logs are cut back to the end of
    // their last whole line, so that no line cut short (the power failed
    // mid-write) stays in them broken or runs into the next line; the event
    // log notes each cut line. Viewing a log leaves the files as they are.
    // False, after telling the user why, when the data log cannot be
    // shortened to its whole lines: then neither log is changed.
    bool drop_incomplete_last_lines();
    // Cuts the open event log (or none) back to its whole lines and notes a
    // line cut short that goes; one that cannot be shortened keeps it.
    void drop_incomplete_last_event_line();
    // What cut_back_to_whole_lines did.
    enum class CutBack {
        Kept,         // nothing went but NUL bytes and empty lines, if anything
        LineDropped,  // a line cut short went
        Refused,      // bytes follow the whole lines and stay: the log is as it was
    };
    // Cuts one open log back to its whole lines and ends it with a LF, so
    // that what follows starts a line. Where it cannot be shortened, a log
    // that may_keep_cut_line keeps what follows them, ended by a LF; another
    // is refused.
    CutBack cut_back_to_whole_lines(QFile &log, bool may_keep_cut_line);
    // True, after telling the user why, when a test must not go on in this
    // log because it is in the older format.
    static bool refuse_legacy_log(const QString &file_name);

    // What begin_log settles on: the two file names and what becomes of them.
    struct LogChoice {
        QString data_name;
        QString event_name;
        bool new_log = true;     // false: the test is appended to the existing log
        bool overwrite = false;  // the existing log is deleted first
    };
    // The steps of begin_log, in its order.
    // The "Failed Assumption" boxes when a log is still set; begin_log goes on.
    void report_logs_already_set();
    // The plain names, or, when the data log exists, what the pre-existing log
    // dialog chose; false when there is no base name or the user cancelled.
    bool choose_log_names(LogChoice &choice);
    // True, after telling the user why, when another station holds one of the
    // files or an appended log is in the older format.
    bool log_names_refused(const LogChoice &choice);
    bool create_and_open_logs(const LogChoice &choice);
    // Empties the data log (and an overwritten event log; an event log that
    // is appended to loses a last line cut short), then writes the header.
    bool start_new_log(bool overwrite);
    // Reads the existing log back and cuts off a last line cut short; a data
    // log that cannot be shortened is refused.
    bool continue_existing_log();

private slots:
    // PDF report (teststation_report.cpp).
    void on_pbGeneratePDF_clicked();

private:
    // Copies one open log next to the report; reports its own failure.
    void copy_log_to_pdf_directory(QFile *log);
};

// Every open station; a station adds itself on construction and removes
// itself on destruction.
extern QList<TestStation *> test_stations;

// Preview stations ever created; never decremented, so numbers are not reused.
extern int preview_station_count;

// The port of a station without a tester, and the first entry of the port list.
extern const QString preview_only_text;

// The station colours in resistor colour-code order, black (0) to grey (8);
// every new station starts with black.
constexpr int station_color_count = 9;
extern const QColor station_colors[station_color_count];
