#include "station/teststation.h"

#include "settings/filelock.h"
#include "settings/filenames.h"
#include "settings/gui.h"
#include "station/preexistinglogfiledialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextStream>
#include <algorithm>

namespace {

void report_failed_assumption(const QString &text)
{
    Gui::inform(QStringLiteral("Failed Assumption"), text);
}

// One pass: a name holding "%1" is not substituted again.
QString numbered_name(const QString &base, int number, const QString &extension)
{
    return QStringLiteral("%1 (%2)%3").arg(base, QString::number(number), extension);
}

// True, after telling the user who holds it, when a station of this program
// other than station holds the log, or else locked_elsewhere() says that
// another program does: a lock alone does not tell which program holds the
// file, and some file systems give no locks.
template <typename Locked>
bool refused_in_use(const TestStation *station, const QString &file_name, Locked locked_elsewhere)
{
    const bool by_station = TestStation::log_open_in_station(file_name, station);
    if (!by_station && !locked_elsewhere())
        return false;
    const QString text = by_station ? QStringLiteral("The log file '%1' is currently in use by another station.")
                                    : QStringLiteral("The log file '%1' is currently in use by another program.");
    Gui::show_error(text.arg(QDir::toNativeSeparators(file_name)));
    return true;
}

} // namespace

QString TestStation::log_base_name() const
{
    return file_base_name(log_directory, profile_name, serial_number);
}

bool TestStation::begin_log()
{
    report_logs_already_set();
    // Left-over logs of this station must not count as held by another.
    close_log_files();
    LogChoice choice;
    if (!choose_log_names(choice) || log_names_refused(choice))
        return false;
    if (choice.overwrite) {
        QFile::remove(choice.data_name);
        QFile::remove(choice.event_name);
    }
    if (!create_and_open_logs(choice))
        return false;
    return choice.new_log ? start_new_log(choice.overwrite) : continue_existing_log();
}

void TestStation::report_logs_already_set()
{
    if (data_log)
        report_failed_assumption(QStringLiteral("data log file already set in begin_log()"));
    if (event_log)
        report_failed_assumption(QStringLiteral("text log file already set in begin_log()"));
}

bool TestStation::choose_log_names(LogChoice &choice)
{
    const QString base = log_base_name();
    if (base.isEmpty())
        return false;
    const QString csv = QStringLiteral(".csv");
    const QString txt = QStringLiteral(".txt");
    choice.data_name = base + csv;
    choice.event_name = base + txt;

    if (!QFile::exists(choice.data_name))
        return true;
    PreexistingLogFileDialog dialog(nullptr);
    switch (dialog.get_choice()) {
    case PreexistingLogFileDialog::Append:
        choice.new_log = false;
        return true;
    case PreexistingLogFileDialog::Overwrite:
        choice.overwrite = true;
        return true;
    case PreexistingLogFileDialog::Suffix:
        for (int n = 2;; ++n) {
            choice.data_name = numbered_name(base, n, csv);
            choice.event_name = numbered_name(base, n, txt);
            if (!QFile::exists(choice.data_name) && !QFile::exists(choice.event_name))
                return true;
        }
    default:
        return false;
    }
}

bool TestStation::log_names_refused(const LogChoice &choice)
{
    // Two stations writing one log would mix their tests in it, and an
    // overwrite would delete the other's live log: refuse before touching it.
    for (const QString &name : {choice.data_name, choice.event_name}) {
        if (refused_in_use(this, name, [&name] { return file_locked(name); }))
            return true;
    }
    return !choice.new_log && refuse_legacy_log(choice.data_name);
}

bool TestStation::create_and_open_logs(const LogChoice &choice)
{
    data_log = new QFile(choice.data_name);
    event_log = new QFile(choice.event_name);
    return open_log_files();
}

bool TestStation::start_new_log(bool overwrite)
{
    // An overwritten log that could not be deleted is emptied, so that no old
    // line survives behind the new header and no old event among the new
    // test's; one that cannot be emptied either is not written to. A new
    // data log beside an old event log alone still appends to it.
    if (!data_log->resize(0) || (overwrite && !event_log->resize(0))) {
        unload_test_data();
        return false;
    }
    drop_incomplete_last_event_line();
    write_log_header();
    return true;
}

bool TestStation::continue_existing_log()
{
    return load_log_file(true);
}

bool TestStation::drop_incomplete_last_lines()
{
    // The data log first: a line cut short that stayed in it would read as a
    // measurement once the test goes on, or make the log unreadable.
    const CutBack data_cut = cut_back_to_whole_lines(*data_log, false);
    if (data_cut == CutBack::Refused) {
        Gui::show_error(QStringLiteral("The data log '%1' cannot be shortened to its last whole line, so no test "
                                       "can go on in it. Start the test in a new log instead.")
                            .arg(QDir::toNativeSeparators(data_log->fileName())));
        return false;
    }
    // The notes go after the event log's whole lines.
    drop_incomplete_last_event_line();
    if (data_cut == CutBack::LineDropped)
        log_event(QStringLiteral("incomplete last line dropped from the data log"));
    return true;
}

void TestStation::drop_incomplete_last_event_line()
{
    // The event log is only read, never plotted: a cut line may stay as text.
    if (event_log && cut_back_to_whole_lines(*event_log, true) == CutBack::LineDropped)
        log_event(QStringLiteral("incomplete last line dropped from the event log"));
}

TestStation::CutBack TestStation::cut_back_to_whole_lines(QFile &log, bool may_keep_cut_line)
{
    // The event log is open for appending only: its bytes are read through a
    // handle of their own.
    QFile reader(log.fileName());
    QIODevice *source = &log;
    if (!log.isReadable()) {
        if (!reader.open(QIODevice::ReadOnly))
            return CutBack::Kept;
        source = &reader;
    }
    const qint64 size = source->size();
    const qint64 whole = whole_lines_size(*source);
    // From the last byte kept on.
    const qint64 from = std::max<qint64>(0, whole - 1);
    const QByteArray tail = whole >= 0 ? raw_bytes(*source, from, size - from) : QByteArray();
    if (whole < 0 || tail.size() != size - from)
        return CutBack::Kept;
    bool line_cut = false;
    char last = whole > 0 ? tail.at(0) : '\n';  // the log's last byte once cut back
    if (whole < size) {
        if (log.resize(whole)) {
            // Only NUL bytes and empty lines go without a note.
            const QByteArray gone = tail.mid(int(whole - from));
            line_cut = std::any_of(gone.begin(), gone.end(),
                                   [](char c) { return c != '\0' && c != '\r' && c != '\n'; });
        } else if (may_keep_cut_line) {
            last = tail.at(tail.size() - 1);
        } else {
            return CutBack::Refused;
        }
    }
    // Whatever is written next goes after the last line, on a line of its
    // own: a reader that drops CR bytes (text mode) would run it into a line
    // ended by a lone CR, and a line cut short that stays is ended.
    log.seek(log.size());
    if (last != '\n')
        write_log_text(&log, &log == data_log ? data_log_failure_reported : event_log_failure_reported,
                       QStringLiteral("\n"));
    return line_cut ? CutBack::LineDropped : CutBack::Kept;
}

bool TestStation::open_log_files()
{
    disable_setup_widgets();
    if (!data_log->open(QIODevice::ReadWrite | QIODevice::Text)
        || !event_log->open(QIODevice::Append | QIODevice::Text)) {
        Gui::show_error(QStringLiteral("Could not open log file with write permission."));
        unload_test_data();
        return false;
    }
    // Held until the files close, so that no other process (or second open
    // here) deletes, empties or appends to them; taken by another in the
    // moment since the check, they are left to it.
    for (QFile *log : {data_log, event_log}) {
        if (refused_in_use(this, log->fileName(), [log] { return !lock_open_file(*log); })) {
            unload_test_data();
            return false;
        }
    }
    return true;
}

bool TestStation::log_file_in_use(const QString &file_name, const TestStation *ignored)
{
    // A test of another copy of the program holds its logs locked.
    return log_open_in_station(file_name, ignored) || file_locked(file_name);
}

bool TestStation::log_open_in_station(const QString &file_name, const TestStation *ignored)
{
    for (const TestStation *station : qAsConst(test_stations)) {
        if (station == ignored)
            continue;
        for (const QFile *log : {station->data_log, station->event_log}) {
            if (log && same_file(log->fileName(), file_name))
                return true;
        }
    }
    return false;
}

bool TestStation::refuse_legacy_log(const QString &file_name)
{
    if (!is_legacy_log(file_name))
        return false;
    Gui::show_error(QStringLiteral("The log file '%1' is in the older tab-separated format: it can be viewed, "
                                   "but no test can go on in it. Start the test in a new log instead.")
                        .arg(QDir::toNativeSeparators(file_name)));
    return true;
}
