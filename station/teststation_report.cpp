#include "station/teststation.h"

#include "charts/linechart.h"
#include "charts/processcharts.h"
#include "settings/buildinfo.h"
#include "settings/datetimeformats.h"
#include "settings/desktop.h"
#include "settings/filenames.h"
#include "settings/gui.h"
#include "settings/numberformat.h"
#include "settings/settings.h"
#include "station/testcycle.h"
#include "station/texttable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QUrl>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Error bars reach 150 / i milliohms above and below an internal-resistance
// point, i the current recorded at exactly the same amp-hours.
constexpr double error_bar_numerator = 150.0;

// The half-length of the error bar of the point (a, r), or false when it gets
// no bar: no current at exactly a, or a bar that is not a finite length (a
// loaded log may hold a current of 0), which must not stretch the chart.
bool error_bar_half_length(const TestCycle &cycle, const QPointF &point, double &half_length)
{
    const int index = cycle.current_series.index_of_x(point.x());
    if (index < 0)
        return false;
    half_length = error_bar_numerator / cycle.current_series.points.at(index).y();
    return std::isfinite(half_length) && std::isfinite(point.y() + half_length)
           && std::isfinite(point.y() - half_length);
}

void show_pdf_failure(const QString &path, const QString &reason)
{
    Gui::show_error(QStringLiteral("Could not create PDF file.\nFile: %1\nReason: %2").arg(path, reason));
}

// Why a file cannot be written at path; the printer does not say. Opening for
// appending changes no existing file, and a file created here is removed.
QString unwritable_reason(const QString &path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder.filePath()));
    QFile probe(path);
    const bool existed = probe.exists();
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
        return probe.errorString();
    probe.close();
    if (!existed)
        probe.remove();
    return QStringLiteral("The file could not be opened for writing.");
}

// The page being printed: its painter, resolution R (dots per inch), width W
// and height H in dots, and the printer's default font family.
struct ReportPage
{
    QPainter &painter;
    int R;
    int W;
    int H;
    QString family;
};

// Whether the voltage chart takes the current zoom; false when the user
// cancels the report.
bool choose_report_zoom(const Interval *&zoom)
{
    zoom = nullptr;
    if (!voltage_zoom)
        return true;
    const auto answer = Gui::ask(
        QStringLiteral("Zoom?"), QStringLiteral("Do you want to use the current zoom for the voltage chart?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        zoom = voltage_zoom.get();
    return answer != QMessageBox::Cancel;
}

// The report's file, or empty after telling the user why there is none.
QString report_path(const QString &profile_name, const QString &serial_number)
{
    const QString base = file_base_name(Settings::pdf_directory(), profile_name, serial_number);
    if (base.isEmpty()) {
        show_pdf_failure(QStringLiteral("%1_%2.pdf").arg(profile_name, serial_number),
                         QStringLiteral("The battery name and serial number must be valid parts of a file "
                                        "name in the PDF directory."));
        return QString();
    }
    return base + QStringLiteral(".pdf");
}

// Names, serial numbers and the build id are codes, not words: a ligature
// ("ff" drawn as one glyph) would make the page's text read "52\uFB0037c" when
// searched or copied.
QFont letter_for_letter(QFont font)
{
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void draw_report_header(ReportPage &page)
{
    QString header = Settings::header_image_filename();
    if (header.isEmpty())
        header = QStringLiteral(":/tarvo_pdf_header.png");
    // A file that is not an image the report can read is as good as missing,
    // and the user is told the same.
    const QImage image(header);
    if (image.isNull()) {
        Gui::show_error(QStringLiteral("PDF header file (%1) does not exist.").arg(header));
        return;
    }
    const int width = page.W - 2 * (3 * page.R / 4);
    const int height = int(qint64(width) * image.height() / image.width());
    page.painter.drawImage(QRect(3 * page.R / 4, page.R / 2, width, height), image);
}

void draw_report_titles(ReportPage &page, const QString &profile_name, const QString &serial_number)
{
    const int R = page.R;
    page.painter.setFont(letter_for_letter(QFont(page.family, 16)));
    draw_text(&page.painter, QPointF(page.W * 0.5, 3 * R / 2), QStringLiteral("Battery Discharge Test Results"), 0,
              Qt::AlignHCenter, Qt::AlignTop, false);
    draw_text(&page.painter, QPointF(page.W * 0.5, 3 * R / 2 + 2 * (R / 4)),
              profile_name + QStringLiteral(" SN: ") + serial_number, 0, Qt::AlignHCenter, Qt::AlignTop, false);
}

// One column per reported cycle; numbers holds each one's position in the
// station's cycles plus 1. Returns the y just below the table.
int draw_report_table(ReportPage &page, const QList<TestCycle *> &reported, const QList<int> &numbers,
                      const QString &no_data_text)
{
    const int R = page.R;
    TextTable table;
    table.set_size(7, reported.size() + 1);
    page.painter.setFont(QFont(page.family, 8));
    page.painter.setPen(QPen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    table.set_row_height(R * 1.5 * page.painter.font().pointSize() / 72);
    table.set_center_header_row(true);
    const QStringList labels{QString(),
                             QStringLiteral("Date"),
                             QStringLiteral("Discharge Capacity"),
                             QStringLiteral("Discharge Energy"),
                             QStringLiteral("Avg. Discharge Current"),
                             QStringLiteral("Avg. Int. Resistance"),
                             QStringLiteral("Last Voltage Reading")};
    for (int row = 0; row < labels.size(); ++row)
        table.set_cell(row, 0, labels.at(row));
    table.set_column_alignment(0, Qt::AlignLeft);
    for (int k = 0; k < reported.size(); ++k) {
        const TestCycle &cycle = *reported.at(k);
        const int column = k + 1;
        table.set_column_alignment(column, Qt::AlignLeft);
        table.set_cell(0, column, QStringLiteral("Discharge # %1").arg(numbers.at(k)));
        table.set_cell(1, column, cycle.start_time.toString(date_format));
        const bool has_data = cycle.amp_hours > 0.1;  // false for a value that is not a number
        const auto value = [&](double number, const char *unit) {
            return has_data ? format_fixed(number, 2) + QLatin1String(unit) : no_data_text;
        };
        table.set_cell(2, column, value(cycle.amp_hours, " Ah"));
        table.set_cell(3, column, value(cycle.watt_hours, " Wh"));
        table.set_cell(4, column, value(cycle.current_series.average_y(), " A"));
        table.set_cell(5, column, has_data ? cycle.average_ir_text() : no_data_text);
        table.set_cell(6, column, value(double(cycle.last_voltage()), " V"));
    }
    const QPoint table_top(3 * R / 4, 3 * R / 2 + 4 * (R / 4));
    table.draw(&page.painter, table_top.x(), table_top.y());
    return table_top.y() + table.total_height();
}

// The top of the highest error bar, which the resistance chart must include.
double highest_error_bar(const QList<TestCycle *> &reported)
{
    double m = 0;
    for (const TestCycle *cycle : reported) {
        for (const QPointF &point : cycle->ir_series.points) {
            double e = 0;
            if (error_bar_half_length(*cycle, point, e) && point.y() + e > m)
                m = point.y() + e;
        }
    }
    return m;
}

void draw_error_bars(QPainter &painter, const QList<TestCycle *> &reported)
{
    painter.setPen(QPen(Qt::black, 1));
    for (const TestCycle *cycle : reported) {
        for (const QPointF &point : cycle->ir_series.points) {
            double e = 0;
            if (!error_bar_half_length(*cycle, point, e))
                continue;
            const int x = ir_chart.bottom_axis.to_pixel(point.x());
            painter.drawLine(x, ir_chart.left_axis.to_pixel(point.y() + e), x,
                             ir_chart.left_axis.to_pixel(point.y() - e));
        }
    }
}

// The report draws through the window's own charts: a drawing lays their axes
// out for the page, and the report stretches the resistance axis to the error
// bars. The axes of both charts are put back as they were when this goes, so
// that the window shows, and maps a rubber band by, what it did before. (Pens
// and fonts are only read by a drawing.)
class SavedAxes
{
public:
    SavedAxes()
    {
        for (LineChart *chart : charts)
            for (const Axis *axis : chart->axes)
                saved.push_back(*axis);
    }
    ~SavedAxes()
    {
        auto axis = saved.cbegin();
        for (LineChart *chart : charts)
            for (Axis *target : chart->axes)
                *target = *axis++;
    }
    SavedAxes(const SavedAxes &) = delete;
    SavedAxes &operator=(const SavedAxes &) = delete;

private:
    const std::array<LineChart *, 2> charts{{&voltage_chart, &ir_chart}};
    std::vector<Axis> saved;  // four a chart, in the order of its axes
};

// The voltage chart and, below it, the resistance chart with its error bars
// share the page below the table (T).
void draw_report_charts(ReportPage &page, const QList<TestCycle *> &reported, int T, const Interval *zoom)
{
    const SavedAxes window_axes;
    const int R = page.R;
    QList<Series *> voltage_list;
    QList<Series *> ir_list;
    for (TestCycle *cycle : reported) {
        voltage_list << &cycle->voltage_series;
        ir_list << &cycle->ir_series;
    }

    const int C = (page.H - T - 2 * (R / 2)) / 2;
    const int chart_width = page.W - 2 * (R / 2);
    const auto chart_rect = [&](int top) { return QRect(QPoint(R / 2, top), QPoint(R / 2 + chart_width - 1, top + C - 1)); };
    voltage_chart.draw(voltage_list, &page.painter, chart_rect(T + R / 2), R * 0.5, false, 0.2, 0, R, true, zoom);

    ir_chart.left_axis.include_max = highest_error_bar(reported);
    ir_chart.draw(ir_list, &page.painter, chart_rect(T + R / 2 + C), R * 0.5, true, 0.2, R / 64, R, true, nullptr);
    draw_error_bars(page.painter, reported);
}

void draw_report_footer(ReportPage &page)
{
    QFont footer_font = page.painter.font();
    footer_font.setPointSize(6);
    page.painter.setFont(letter_for_letter(footer_font));
    draw_text(&page.painter, QPointF(page.W - page.R / 2, page.H - page.R / 2),
              QStringLiteral("Software Version: %1, %2").arg(build_id, build_date), 0, Qt::AlignRight,
              Qt::AlignBottom, false);
}

} // namespace

void TestStation::on_pbGeneratePDF_clicked()
{
    if (!data_log) {
        Gui::show_error(QStringLiteral("No data loaded."));
        return;
    }
    const Interval *zoom = nullptr;
    if (!choose_report_zoom(zoom))
        return;
    const QString pdf_path = report_path(profile_name, serial_number);
    if (pdf_path.isEmpty())
        return;

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf_path);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setResolution(600);
    QPainter painter;
    if (!painter.begin(&printer)) {
        show_pdf_failure(pdf_path, unwritable_reason(pdf_path));
        return;
    }
    ReportPage page{painter, printer.resolution(), printer.width(), printer.height(), painter.font().family()};

    QList<TestCycle *> reported;
    QList<int> numbers;  // position in cycles plus 1: unreported cycles still count
    for (int n = 0; n < cycles.size(); ++n) {
        if (cycles.at(n)->checkbox.checkState() == Qt::Checked) {
            reported << cycles.at(n);
            numbers << n + 1;
        }
    }

    draw_report_header(page);
    draw_report_titles(page, profile_name, serial_number);
    const int T = draw_report_table(page, reported, numbers, no_data_text);
    draw_report_charts(page, reported, T, zoom);
    draw_report_footer(page);
    if (!painter.end()) {
        show_pdf_failure(pdf_path, QStringLiteral("The file could not be completed."));
        return;
    }

    if (!Settings::pdf_directory().isEmpty() && Settings::copy_logs_when_pdf_generated()) {
        copy_log_to_pdf_directory(data_log);
        if (event_log)
            copy_log_to_pdf_directory(event_log);
    }
    Desktop::open_url(QUrl::fromLocalFile(QFileInfo(pdf_path).absoluteFilePath()));
}

void TestStation::copy_log_to_pdf_directory(QFile *log)
{
    const QString source = log->fileName();
    const QString target = QDir(Settings::pdf_directory()).filePath(QFileInfo(source).fileName());
    const auto copied = [&] {
        // The PDF folder may be the log folder under another spelling; and a
        // log that a test holds open is never removed to make way.
        if (same_file(source, target) || log_file_in_use(target))
            return false;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return false;
        if (!QFile::exists(source))
            return false;
        if (QFile::exists(target) && !QFile::remove(target))
            return false;
        return QFile::copy(source, target);
    };
    if (!copied())
        Gui::show_error(
            QStringLiteral("Could not copy file to PDF directory.\nSource: %1\nTarget: %2").arg(source, target));
}
