/*
 * Writes both logs of a test station: the data log gets a file header, one section header per
 * charge or discharge and comma-separated data lines, and the event log gets timestamped messages.
 * Every write passes through write_log_text, which flushes after each piece of text and reports
 * the first write failure of each file in a deferred error box. Writes are silently skipped while
 * the target log is null or closed, so the log-start code must open the files before any header or
 * data line counts.
 */
#include "station/teststation.h"

#include "settings/buildinfo.h"
#include "settings/clock.h"
#include "settings/datetimeformats.h"
#include "settings/gui.h"
#include "settings/numberformat.h"
#include "settings/numberparsing.h"
#include "station/testcycle.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QTimer>

namespace {

// Section header values begin in column 30.
constexpr int header_label_width = 29;

// Pads the label to 29 characters so the value starts in column 30: "Timestamp:" (10 characters)
// gets 19 spaces. A longer label is not cut off, so its value would start further right.
QString header_line(const char *label, const QString &value)
{
    return QString::fromLatin1(label).leftJustified(header_label_width, QLatin1Char(' ')) + value
           + QLatin1Char('\n');
}

} // namespace

bool TestStation::has_open_data_log() const
{
    return data_log && data_log->isOpen();
}

void TestStation::close_log_files()
{
    // Takes the members' addresses so that each pointer can be set to null after the delete. This
    // stops has_open_data_log, write_data_log and log_event from touching a freed file.
    for (QFile **log : {&data_log, &event_log}) {
        if (*log) {
            (*log)->close();
            delete *log;
            *log = nullptr;
        }
    }
}

void TestStation::write_log_header()
{
    write_data_log(QStringLiteral("Kelvane Log\nBattery Name:  %1\nSerial Number: %2\n")
                       .arg(profile_name, serial_number));
}

QString TestStation::section_header(const QString &number_line, const QDateTime &timestamp,
                                    bool charge) const
{
    QString text = number_line;
    text += header_line("Timestamp:", timestamp_text(timestamp));
    text += header_line("Max Charge Time (h):", QString::number(max_charge_time_s / 3600));
    text += header_line("Detect Full Charge:", yes_no_text(detect_full_charge));
    text += header_line("Low Voltage Cutoff (V):", format_g(low_voltage_cutoff));
    text += header_line("Prompt to Discharge:", yes_no_text(prompt_to_discharge));
    text += header_line("Final Charge (V):", format_g(final_voltage));
    text += header_line("Measure Internal Resistance:", yes_no_text(measure_internal_resistance));
    if (charge)
        text += header_line("Software Version:", build_id + QStringLiteral(", ") + build_date);
    if (measure_internal_resistance)
        text += header_line("IR Test Interval (Ah):", format_g(ir_test_interval_ah));
    text += charge ? QStringLiteral("Time (s),Voltage (V)\n")
                   : QStringLiteral("Time (s),Amp-Hours (Ah),Voltage (V),Current (A),IR (mOhms)\n");
    return text;
}

void TestStation::write_charge_header()
{
    // The charge before discharge n carries n.
    const QString number = QString::number(current_cycle_number() + 1);
    // For example, with current_cycle_number() at 2 this writes "Charge Number: 3", while the
    // discharge header writes "Discharge Number: 2". A charge section is stamped with time_origin.
    write_data_log(section_header(header_line("Charge Number:", number), time_origin, true));
}

void TestStation::write_discharge_header()
{
    const QString number = QString::number(current_cycle_number());
    // Without a current cycle, the timestamp is a null QDateTime.
    const QDateTime start = current_cycle ? current_cycle->start_time : QDateTime();
    write_data_log(section_header(header_line("Discharge Number:", number), start, false));
}

void TestStation::write_charge_data_line(double seconds, double volts)
{
    write_data_log(format_fixed(seconds, 1) + QLatin1Char(',') + format_fixed(volts, 2) + QLatin1Char('\n'));
}

void TestStation::write_discharge_data_line(double seconds, double amp_hours, double volts, double amps,
                                            double ir_ohm)
{
    QString line = format_fixed(seconds, 1) + QLatin1Char(',') + format_fixed(amp_hours, 3) + QLatin1Char(',')
                   + format_fixed(volts, 2) + QLatin1Char(',') + format_fixed(amps, 2);
    // In ohms although the column heading says mOhms: stored logs rely on it.
    if (ir_ohm != 0)
        line += QLatin1Char(',') + format_fixed(ir_ohm, 3);
    // A zero ir_ohm leaves the line with four fields under the five-column heading.
    write_data_log(line + QLatin1Char('\n'));
}

void TestStation::log_event(const QString &message)
{
    // Messages logged before the event log opens, or after it closes, are dropped without notice.
    if (!event_log || !event_log->isOpen())
        return;
    write_log_text(event_log, event_log_failure_reported,
                   timestamp_text(Clock::now()) + QLatin1Char(' ') + message + QLatin1Char('\n'));
}

void TestStation::write_data_log(const QString &text)
{
    if (!has_open_data_log())
        return;
    write_log_text(data_log, data_log_failure_reported, text);
}

void TestStation::write_log_text(QFile *file, QPointer<QFile> &failure_reported, const QString &text)
{
    // A stream per call, flushed before it goes, leaves the file on disk
    // complete after every line.
    QTextStream stream(file);
    stream.setCodec(log_codec);
    stream << text;
    stream.flush();
    // failure_reported remembers the file already reported, so later failures on it stay silent. A
    // QPointer turns null when its QFile is deleted, so a log reopened later gets its own report.
    if (stream.status() == QTextStream::Ok || failure_reported == file)
        return;

    // A full disk or a removed drive loses lines: tell the user once per file.
    // The box waits for the current tester line to be handled, so the engine
    // is never re-entered from inside a phase switch.
    failure_reported = file;
    const QString message = QStringLiteral("Could not write to the log file %1 (%2). The test goes on, but "
                                           "this file may be missing lines.")
                                .arg(QDir::toNativeSeparators(file->fileName()), file->errorString());
    // The message is captured by value. The call is dropped if the station is destroyed before the
    // event loop runs it.
    QTimer::singleShot(0, this, [message] { Gui::show_error(message); });
}
