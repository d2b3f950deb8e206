#include "station/teststation.h"

#include "settings/datetimeformats.h"
#include "settings/filenames.h"
#include "settings/gui.h"
#include "settings/numberparsing.h"
#include "station/prefixdevice.h"
#include "station/testcycle.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

namespace {

enum class Section { None, Charge, Discharge };

// The first line of each format.
const QLatin1String legacy_title("Test Parameters:");
const QLatin1String current_title("Kelvane Log");

// Whether the device's last byte ends a line: a LF, or a CR (a CRLF cut
// between the two, whose CR text mode drops); the device is left at its
// end, where a stream that has read everything has left it.
bool ends_with_line_end(QIODevice &device)
{
    const qint64 size = device.size();
    const QByteArray last = size > 0 ? TestStation::raw_bytes(device, size - 1, 1) : QByteArray();
    device.seek(size);
    return last == "\n" || last == "\r";
}

// The whole lines of the log (whole_lines_size), in text mode, for a reader
// to read from the first line on; null when they cannot be read. What
// follows them is no part of the log, and a reader that saw it would run a
// line ended by a lone CR (which text mode drops) into it.
std::unique_ptr<QIODevice> whole_lines(QIODevice &log)
{
    const qint64 whole = TestStation::whole_lines_size(log);
    auto lines = std::make_unique<PrefixDevice>(log, whole);
    if (whole < 0 || !lines->open(QIODevice::ReadOnly | QIODevice::Text))
        return nullptr;
    return lines;
}

// The next line of whole_lines, line end removed; false at their end. Only
// a log of one line cut short ends without a line end there: that line was
// cut (the power failed mid-write), and "...,1" of "...,1.30" must not read
// as a measurement. An empty line is given to the reader, which refuses it.
bool read_whole_line(QTextStream &stream, QString &line)
{
    return stream.readLineInto(&line) && (!stream.atEnd() || ends_with_line_end(*stream.device()));
}

// First line of the log, line end removed; empty when there is none.
QString read_first_line(QTextStream &stream)
{
    stream.setCodec(TestStation::log_codec);
    QString first;
    if (!read_whole_line(stream, first))
        first.clear();
    return first;
}

// What one read carries from line to line: the section kind and the sample
// that the next line's watt-hours are integrated from.
struct ReaderState
{
    Section section = Section::None;
    double time = 0;
    double amp_hours = 0;
    double voltage = 0;
    double current = 0;
    double watt_hours = 0;  // running sum of the older format
};

// The most fields any data line may have; a longer line only needs counting.
constexpr int max_fields = 6;

// Splits at every separator, empty fields kept. Records at most max_fields
// fields; returns the true count.
int split_fields(const QString &line, QChar separator, QStringRef *fields)
{
    int count = 0;
    int start = 0;
    for (;;) {
        const int end = line.indexOf(separator, start);
        const int length = (end < 0 ? line.size() : end) - start;
        if (count < max_fields)
            fields[count] = QStringRef(&line, start, length);
        ++count;
        if (end < 0)
            return count;
        start = end + 1;
    }
}

// Hours to whole seconds; false for a value that is not a number or whose
// seconds do not fit the field.
bool hours_to_seconds(const QString &text, int &seconds)
{
    double hours = 0;
    if (!parse_double(text, hours))
        return false;
    const double value = std::trunc(hours * 3600);
    if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()))
        return false;
    seconds = int(value);
    return true;
}

bool read_current_key(TestStation &station, ReaderState &state, const QString &key, const QString &value)
{
    if (key == QLatin1String("Battery Name")) {
        station.profile_name = value;
        return true;
    }
    if (key == QLatin1String("Serial Number")) {
        station.serial_number = value;
        return true;
    }
    if (key == QLatin1String("Charge Number")) {
        state.section = Section::Charge;
        return value == QString::number(station.current_cycle_number() + 1);
    }
    if (key == QLatin1String("Discharge Number")) {
        station.start_new_cycle();
        state.section = Section::Discharge;
        state.amp_hours = 0;
        return value == QString::number(station.current_cycle_number());
    }
    if (key == QLatin1String("Timestamp")) {
        if (state.section == Section::None)
            return false;
        if (state.section == Section::Charge)
            return true;
        station.current_cycle->start_time = timestamp_from_text(value);
        return station.current_cycle->start_time.isValid();
    }
    if (key == QLatin1String("Max Charge Time (h)"))
        return hours_to_seconds(value, station.max_charge_time_s);
    if (key == QLatin1String("Detect Full Charge"))
        return parse_yes_no(value, station.detect_full_charge);
    if (key == QLatin1String("Low Voltage Cutoff (V)"))
        return parse_double(value, station.low_voltage_cutoff);
    if (key == QLatin1String("Prompt to Discharge"))
        return parse_yes_no(value, station.prompt_to_discharge);
    if (key == QLatin1String("Measure Internal Resistance"))
        return parse_yes_no(value, station.measure_internal_resistance);
    if (key == QLatin1String("IR Test Interval (Ah)"))
        return parse_double(value, station.ir_test_interval_ah);
    if (key == QLatin1String("Final Charge (V)"))
        return parse_double(value, station.final_voltage);
    return key == QLatin1String("Software Version");
}

// One sample of time, amp-hours, voltage and current.
struct Sample
{
    double time = 0;
    double amp_hours = 0;
    double voltage = 0;
    double current = 0;
};

bool read_sample(const QStringRef *fields, Sample &sample)
{
    return parse_double(fields[0], sample.time) && parse_double(fields[1], sample.amp_hours)
           && parse_double(fields[2], sample.voltage) && parse_double(fields[3], sample.current);
}

// The older format's watt-hours of the interval since the previous sample:
// the trapezoid rule over time.
double interval_watt_hours(const ReaderState &state, const Sample &sample)
{
    return ((sample.time - state.time) / 3600) * ((state.voltage + sample.voltage) / 2)
           * ((state.current + sample.current) / 2);
}

void add_sample_points(TestCycle &cycle, const Sample &sample)
{
    cycle.voltage_series.add_point(sample.amp_hours, sample.voltage);
    cycle.current_series.add_point(sample.amp_hours, sample.current);
    cycle.amp_hours = sample.amp_hours;
}

// A discharge data line: time, amp-hours, voltage, current and, with a fifth
// field, the internal resistance in ohms.
bool add_current_sample(TestStation &station, ReaderState &state, const double *values, int count)
{
    if (count != 4 && count != 5)
        return false;
    const Sample sample{values[0], values[1], values[2], values[3]};
    TestCycle &cycle = *station.current_cycle;
    // Over the amp-hours, as the engine counts them: a line's voltage stands
    // for the charge since the line before. Lines at no current are not
    // logged, so over time a pause would count as if the current had flowed.
    cycle.watt_hours += sample.voltage * (sample.amp_hours - state.amp_hours);
    add_sample_points(cycle, sample);
    // The file holds ohms, the series milliohms.
    if (count == 5)
        cycle.ir_series.add_point(sample.amp_hours, values[4] * 1000);
    state.amp_hours = sample.amp_hours;
    return true;
}

// Room for a discharge section's points, reserved at its first data line so
// that the two series do not grow (and copy) step by step: as many as the
// section before had, or for the first section as many lines as fit in the
// bytes left at this line's length.
void reserve_points(TestCycle &cycle, const TestCycle *previous, qint64 bytes_left, int line_length)
{
    qint64 count = previous ? previous->voltage_series.points.size() + 1 : bytes_left / (line_length + 1) + 1;
    count = std::min<qint64>(count, std::numeric_limits<int>::max() / int(2 * sizeof(QPointF)));
    cycle.voltage_series.points.reserve(int(count));
    cycle.current_series.points.reserve(int(count));
}

// At a section's end, gives back room reserved well beyond its points.
void release_unused_points(TestCycle *cycle)
{
    if (!cycle)
        return;
    for (Series *series : {&cycle->voltage_series, &cycle->current_series}) {
        QVector<QPointF> &points = series->points;
        if (points.capacity() - points.size() > points.size() / 8)
            points.squeeze();
    }
}

bool read_current_data_line(TestStation &station, ReaderState &state, const QString &line)
{
    QStringRef fields[max_fields];
    const int count = split_fields(line, QLatin1Char(','), fields);
    switch (state.section) {
    case Section::None:
        return false;
    case Section::Charge:
        return count == 2;
    case Section::Discharge:
        break;
    }
    if (count != 4 && count != 5)
        return false;
    if (fields[0] == QLatin1String("Time (s)"))
        return true;
    double values[max_fields];
    for (int i = 0; i < count; ++i) {
        if (!parse_double(fields[i], values[i]))
            return false;
    }
    return add_current_sample(station, state, values, count);
}

// The fixed lines 2 to 7 of the older format.
bool read_legacy_tab_line(QTextStream &stream, QStringList &fields, int min_count, int max_count)
{
    QString line;
    if (!read_whole_line(stream, line))
        return false;
    fields = line.split(QLatin1Char('\t'));
    return fields.size() >= min_count && fields.size() <= max_count;
}

bool read_legacy_fixed_line(QTextStream &stream, const QString &expected)
{
    QString line;
    return read_whole_line(stream, line) && line == expected;
}

// Labels at the even positions 0, 2, ... of a label/value line.
bool has_labels(const QStringList &fields, const QStringList &labels)
{
    for (int i = 0; i < labels.size(); ++i) {
        if (fields.at(2 * i) != labels.at(i))
            return false;
    }
    return true;
}

bool read_legacy_parameters(TestStation &station, QTextStream &stream)
{
    QStringList fields;
    if (!read_legacy_tab_line(stream, fields, 10, 10)
        || !has_labels(fields, {QStringLiteral("Charge Time (s):"), QStringLiteral("LV Cutoff"),
                                QStringLiteral("# Cycles:"), QStringLiteral("Final Voltage:"),
                                QStringLiteral("Autocycle")}))
        return false;
    // Seconds were once written with decimals; the whole seconds count.
    QString seconds = fields.at(1);
    const int dot = seconds.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        seconds.truncate(dot);
    bool autocycle = false;
    if (!parse_number(seconds, station.max_charge_time_s, -1)
        || !parse_double(fields.at(3), station.low_voltage_cutoff)
        || !parse_number(fields.at(5), station.number_of_cycles, -1)
        || !parse_double(fields.at(7), station.final_voltage)
        || !parse_bool(fields.at(9), autocycle, QStringLiteral("True"), QStringLiteral("False")))
        return false;
    station.prompt_to_discharge = !autocycle;
    return true;
}

bool read_legacy_battery(TestStation &station, QTextStream &stream)
{
    QStringList fields;
    if (!read_legacy_tab_line(stream, fields, 8, 8)
        || !has_labels(fields, {QStringLiteral("Battery Name:"), QStringLiteral("Serial #:"),
                                QStringLiteral("Nominal V:"), QStringLiteral("Nominal Ah:")}))
        return false;
    double nominal = 0;
    if (!parse_double(fields.at(5), nominal) || !parse_double(fields.at(7), nominal))
        return false;
    station.profile_name = fields.at(1);
    station.serial_number = fields.at(3);
    return true;
}

bool read_legacy_start(QTextStream &stream, QDateTime &start)
{
    QString line;
    if (!read_whole_line(stream, line))
        return false;
    const QStringList fields = line.split(QLatin1Char('_'));
    if (fields.size() != 6)
        return false;
    quint16 year = 0;
    quint8 parts[5] = {};  // month, day, hour, minute, second
    const int part_fields[5] = {0, 1, 3, 4, 5};
    if (!parse_number(fields.at(2), year, -1))
        return false;
    for (int i = 0; i < 5; ++i) {
        if (!parse_number(fields.at(part_fields[i]), parts[i], -1))
            return false;
    }
    // An impossible date gives an invalid start, taken without complaint.
    start = local_date_time(QDate(year, parts[0], parts[1]), QTime(parts[2], parts[3], parts[4]));
    return true;
}

bool read_legacy_heading(QTextStream &stream)
{
    QStringList fields;
    if (!read_legacy_tab_line(stream, fields, 4, 5)
        || fields.mid(0, 4)
               != QStringList{QStringLiteral("Time (s)"), QStringLiteral("Amp-Hours (Ah)"),
                              QStringLiteral("Voltage (V)"), QStringLiteral("Current (A)")})
        return false;
    return fields.size() == 4 || fields.at(4).contains(QLatin1String("Internal Resistance"));
}

bool read_legacy_body_line(TestStation &station, ReaderState &state, const QDateTime &start, QString &line)
{
    line.replace(QLatin1String(": "), QLatin1String(":\t"));
    QStringRef fields[max_fields];
    const int count = split_fields(line, QLatin1Char('\t'), fields);
    if (count == 1) {
        if (fields[0] == QLatin1String("Final Charge")) {
            state.section = Section::Charge;
            state.time = 0;
            return true;
        }
        if (fields[0] == QLatin1String("Test Complete")) {
            state.section = Section::None;
            return true;
        }
        return false;
    }
    if (count == 2) {
        if (fields[0] == QLatin1String("Charge cycle:")) {
            state.section = Section::Charge;
            state.time = 0;
            return true;
        }
        if (fields[0] == QLatin1String("Discharge cycle:")) {
            station.start_new_cycle();
            station.current_cycle->start_time = start;
            state = ReaderState();
            state.section = Section::Discharge;
            return true;
        }
        return false;
    }
    if (count != 4 && count != 5)
        return false;

    Sample sample;
    double ir_ohm = 0;
    if (!read_sample(fields, sample) || (count == 5 && !parse_double(fields[4], ir_ohm)))
        return false;
    state.watt_hours += interval_watt_hours(state, sample);
    if (state.section == Section::Discharge) {
        TestCycle &cycle = *station.current_cycle;
        add_sample_points(cycle, sample);
        cycle.watt_hours = state.watt_hours;
        if (count == 5 && ir_ohm > 0)
            cycle.ir_series.add_point(sample.amp_hours, ir_ohm * 1000);
        state.voltage = sample.voltage;
        state.current = sample.current;
    }
    state.time = sample.time;
    return true;
}

// The parameters that a log may name; a read that fails gives back the
// values they had before it.
auto logged_parameters(TestStation &station)
{
    return std::tie(station.profile_name, station.serial_number, station.serial_number_edited,
                    station.number_of_cycles, station.max_charge_time_s, station.low_voltage_cutoff,
                    station.final_voltage, station.detect_full_charge, station.prompt_to_discharge,
                    station.measure_internal_resistance, station.ir_test_interval_ah);
}

// The event log sits beside the data log under the same name with ".txt".
// Only a full stop in the file name itself starts the extension, so a
// directory like "logs.old" never gives the event log another folder.
QString event_log_name(const QString &data_log_name)
{
    const int name_start = data_log_name.size() - QFileInfo(data_log_name).fileName().size();
    const int dot = data_log_name.lastIndexOf(QLatin1Char('.'));
    if (dot < name_start)
        return QString();
    return data_log_name.left(dot) + QStringLiteral(".txt");
}

} // namespace

void TestStation::on_pbLoadLog_clicked()
{
    if (current_phase != ConfigureTest
        && !ask_yes_no(QStringLiteral("Confirmation"),
                       QStringLiteral("Loading a log file will terminate the current test. Continue anyway?")))
        return;

    QString file_name;
    for (;;) {
        QString selected_filter = QStringLiteral("CSV Files (*.csv)");
        file_name = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Select Log File"), log_directory,
                                                 QStringLiteral("All Files (*.*);;CSV Files (*.csv)"),
                                                 &selected_filter);
        if (file_name.isEmpty())
            return;
        if (!log_file_in_use(file_name))
            break;
        Gui::show_error(QStringLiteral("That log file is currently in use."));
    }

    unload_test_data();
    const QString event_name = event_log_name(file_name);
    if (event_name.isEmpty()) {
        Gui::show_error(QStringLiteral("Could not create new filename by changing extension of '%1' to '%2'.")
                            .arg(file_name, QStringLiteral(".txt")));
        return;
    }
    data_log = new QFile(file_name);
    event_log = new QFile(event_name);
    if (!open_log_files() || !load_log_file())
        return;
    emit sig_repaint_chart_request();
    refresh_display();
}

bool TestStation::load_log_file(bool continuing)
{
    const auto before = std::apply([](const auto &...values) { return std::make_tuple(values...); },
                                   logged_parameters(*this));
    const bool read = read_log_file();
    if (!read || (continuing && !drop_incomplete_last_lines())) {
        unload_test_data();
        logged_parameters(*this) = before;
        parameters_to_widgets();
        refresh_display();
        if (!read)
            Gui::show_error(QStringLiteral("Unable to read log file."));
        return false;
    }
    // Whatever the station writes next goes after the last line.
    data_log->seek(data_log->size());
    show_serial_number();
    parameters_to_widgets();
    emit sig_max_cycle_change();
    return true;
}

bool TestStation::read_log_file()
{
    current_cycle = nullptr;
    qDeleteAll(cycles);
    cycles.clear();
    const std::unique_ptr<QIODevice> lines = data_log ? whole_lines(*data_log) : nullptr;
    if (!lines)
        return false;

    QTextStream stream(lines.get());
    const QString first = read_first_line(stream);
    if (first == legacy_title)
        return read_legacy_log(stream);
    if (first == current_title)
        return read_current_log(stream);
    return false;
}

qint64 TestStation::whole_lines_size(QIODevice &device)
{
    // From the end: bytes after the last line end are a line cut short;
    // then line ends and NUL bytes are passed over until a line holds
    // something, which is kept with its line end. Raw bytes, so that the
    // sizes are those on disk and a CR is seen.
    constexpr qint64 block_size = 4096;
    qint64 whole = -1;
    qint64 cut_line_end = 0;  // just after the text of a line cut short
    qint64 line_end = -1;     // the first line end after the bytes scanned
    bool crlf = false;        // whether that line end is a CRLF
    char next = 0;            // the byte after the one scanned
    bool failed = false;
    qint64 end = device.size();
    while (end > 0 && whole < 0 && !failed) {
        const qint64 start = std::max<qint64>(0, end - block_size);
        const QByteArray block = raw_bytes(device, start, end - start);
        failed = block.size() != end - start;
        for (int i = block.size() - 1; i >= 0 && whole < 0 && !failed; --i) {
            const char c = block.at(i);
            if (c == '\n' || c == '\r') {
                line_end = start + i;
                crlf = c == '\r' && next == '\n';
            } else if (c != '\0') {
                if (line_end >= 0)
                    whole = line_end + (crlf ? 2 : 1);
                else if (cut_line_end == 0)
                    cut_line_end = start + i + 1;
            }
            next = c;
        }
        end = start;
    }
    if (failed)
        return -1;
    return whole >= 0 ? whole : cut_line_end;
}

QByteArray TestStation::raw_bytes(QIODevice &device, qint64 from, qint64 count)
{
    const bool text_mode = device.isTextModeEnabled();
    device.setTextModeEnabled(false);
    const QByteArray bytes = device.seek(from) ? device.read(count) : QByteArray();
    device.setTextModeEnabled(text_mode);
    return bytes;
}

bool TestStation::is_legacy_log(const QString &file_name)
{
    QFile file(file_name);
    const std::unique_ptr<QIODevice> lines = file.open(QIODevice::ReadOnly) ? whole_lines(file) : nullptr;
    if (!lines)
        return false;
    QTextStream stream(lines.get());
    return read_first_line(stream) == legacy_title;
}

bool TestStation::read_current_log(QTextStream &stream)
{
    ReaderState state;
    QString line;
    double values[max_fields];
    TestCycle *reserved = nullptr;  // the cycle whose points have room reserved
    while (read_whole_line(stream, line)) {
        // Nearly every line of a log is a discharge line of plain numbers.
        if (state.section == Section::Discharge) {
            const int count = parse_plain_decimals(line, QLatin1Char(','), values, max_fields);
            if (count >= 0) {
                if (reserved != current_cycle) {
                    release_unused_points(reserved);
                    reserve_points(*current_cycle, reserved, stream.device()->bytesAvailable(), line.size());
                    reserved = current_cycle;
                }
                if (!add_current_sample(*this, state, values, count))
                    return false;
                continue;
            }
        }
        const int colon = line.indexOf(QLatin1Char(':'));
        const bool ok = colon >= 0 ? read_current_key(*this, state, line.left(colon).trimmed(),
                                                      line.mid(colon + 1).trimmed())
                                   : read_current_data_line(*this, state, line);
        if (!ok)
            return false;
    }
    release_unused_points(reserved);
    return true;
}

bool TestStation::read_legacy_log(QTextStream &stream)
{
    QDateTime start;
    if (!read_legacy_parameters(*this, stream)
        || !read_legacy_fixed_line(stream, QStringLiteral("Battery Details:"))
        || !read_legacy_battery(*this, stream)
        || !read_legacy_fixed_line(stream, QStringLiteral("month/day/year/hour/minute/second:"))
        || !read_legacy_start(stream, start) || !read_legacy_heading(stream))
        return false;

    ReaderState state;
    QString line;
    while (read_whole_line(stream, line)) {
        if (!read_legacy_body_line(*this, state, start, line))
            return false;
    }
    return true;
}
