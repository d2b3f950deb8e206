#include "charts/interval.h"
#include "charts/processcharts.h"
#include "settings/buildinfo.h"
#include "settings/desktop.h"
#include "settings/settings.h"
#include "station/testcycle.h"
#include "station/teststation.h"

#include "support/charthelpers.h"
#include "support/modalanswerer.h"
#include "support/readonlypath.h"
#include "support/stationenvironment.h"
#include "support/testfiles.h"
#include "support/waitbound.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

constexpr int report_dpi = 600;
constexpr int render_dpi = 100;  // pixels of the rendered page per inch

// A log of the current format: the title lines, then one discharge section
// per entry of sections (its timestamp, then its data lines).
QString fixture_log(const QList<QPair<QString, QString>> &sections)
{
    QString text = QStringLiteral("Kelvane Log\nBattery Name:  Pack\nSerial Number: 001\n");
    for (int n = 0; n < sections.size(); ++n) {
        text += QStringLiteral("Discharge Number:            %1\nTimestamp:                   %2\n"
                               "Time (s),Amp-Hours (Ah),Voltage (V),Current (A),IR (mOhms)\n")
                    .arg(n + 1)
                    .arg(sections.at(n).first);
        text += sections.at(n).second;
    }
    return text;
}

// Four discharges: with an IR point; one the test leaves unreported; one
// without IR points; one of only 0.1 Ah.
QString four_cycle_log()
{
    return fixture_log({
        {QStringLiteral("2020-04-16 14:00:00"),
         QStringLiteral("0.0,0.5,40.00,2.00\n1800.0,1.0,39.50,2.00,0.040\n2700.0,1.5,39.00,2.00\n")},
        {QStringLiteral("2020-04-17 09:00:00"),
         QStringLiteral("0.0,0.5,38.00,2.00\n900.0,1.0,37.00,2.00,0.050\n1800.0,1.2,36.50,2.00\n")},
        {QStringLiteral("2020-04-18 09:00:00"),
         QStringLiteral("0.0,0.4,38.50,4.00\n360.0,0.8,38.00,4.00\n720.0,1.25,37.50,4.00\n")},
        {QStringLiteral("2020-04-19 09:00:00"), QStringLiteral("0.0,0.05,30.00,1.00\n10.0,0.1,29.50,1.00\n")},
    });
}

bool run_tool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(wait_bound_ms) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// How pdftotext orders a page's text. Laid out, the table's columns stand on
// their rows. As drawn, each string the page drew stays whole whatever lands
// beside it: the footer ends among the resistance chart's axis labels, and a
// lay-out splits it or not by the widths of the build's hash.
enum class TextOrder { Layout, Drawn };

// The page's text; empty when pdftotext fails.
QString pdf_text(const QString &pdf, TextOrder order = TextOrder::Layout)
{
    QByteArray text;
    const QString option = order == TextOrder::Layout ? QStringLiteral("-layout") : QStringLiteral("-raw");
    if (!run_tool(QStringLiteral("pdftotext"), {option, pdf, QStringLiteral("-")}, &text))
        return QString();
    return QString::fromUtf8(text);
}

// The first page rendered without anti-aliasing, so that hair lines come out
// as whole black pixels.
QImage render_page(const QString &pdf, const QString &prefix)
{
    if (!run_tool(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(render_dpi), QStringLiteral("-aa"), QStringLiteral("no"),
                   QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-singlefile"),
                   QStringLiteral("-png"), pdf, prefix}))
        return QImage();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Where a PDF printer puts the printable area on a Letter page at the
// report's resolution, in device pixels: the report's origin and size.
QRect printable_area()
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setResolution(report_dpi);
    return printer.pageRect(QPrinter::DevicePixel).toRect();
}

// A report device pixel on the rendered page, horizontally or vertically.
int page_x(double device_pixel)
{
    return int(std::floor((printable_area().left() + device_pixel) * render_dpi / report_dpi));
}

int page_y(double device_pixel)
{
    return int(std::floor((printable_area().top() + device_pixel) * render_dpi / report_dpi));
}

// Where the report's voltage chart (0) or resistance chart (1) lies on the
// rendered page: T = 2200 below the table, each C high.
QRect page_chart(int chart)
{
    const int W = printable_area().width();
    const int T = 2200;
    const int C = (printable_area().height() - T - 600) / 2;
    const int top = T + 300 + chart * C;
    return QRect(QPoint(page_x(300), page_y(top)), QPoint(page_x(W - 300) - 1, page_y(top + C) - 1));
}

bool is_black(QRgb pixel)
{
    return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

bool is_red(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

// A pixel of that kind in the row at x or next to it.
bool near(const QImage &image, int x, int y, bool (*kind)(QRgb))
{
    for (int dx = -1; dx <= 1; ++dx)
        if (image.valid(x + dx, y) && kind(image.pixel(x + dx, y)))
            return true;
    return false;
}

bool black_near(const QImage &image, int x, int y)
{
    return near(image, x, y, is_black);
}

// Rows (or columns) of area holding a black run at least min_run long.
QList<int> black_runs(const QImage &image, const QRect &area, bool rows, int min_run)
{
    QList<int> found;
    const int outer_from = rows ? area.top() : area.left();
    const int outer_to = rows ? area.bottom() : area.right();
    for (int o = outer_from; o <= outer_to; ++o) {
        int run = 0;
        int longest = 0;
        const int inner_from = rows ? area.left() : area.top();
        const int inner_to = rows ? area.right() : area.bottom();
        for (int i = inner_from; i <= inner_to; ++i) {
            const QRgb pixel = rows ? image.pixel(i, o) : image.pixel(o, i);
            run = is_black(pixel) ? run + 1 : 0;
            longest = qMax(longest, run);
        }
        if (longest >= min_run)
            found << o;
    }
    return found;
}

// The bottom and left axes of the resistance chart as the report lays it out
// on its page, its left axis reaching include_max. The report gives the
// window's charts back as they were, so the layout is drawn again here on a
// page of the same printer (into scratch); the chart is left as it was.
QPair<Axis, Axis> report_ir_axes(const QList<Series *> &series, double include_max, const QString &scratch)
{
    const Axis bottom = ir_chart.bottom_axis;
    const Axis left = ir_chart.left_axis;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(scratch);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setResolution(report_dpi);
    QPainter painter(&printer);
    const int W = printer.width();
    const int T = 2200;
    const int C = (printer.height() - T - 600) / 2;
    const int top = T + 300 + C;
    ir_chart.left_axis.include_max = include_max;
    ir_chart.draw(series, &painter, QRect(QPoint(300, top), QPoint(W - 300 - 1, top + C - 1)), report_dpi * 0.5, true,
                  0.2, report_dpi / 64, report_dpi, true, nullptr);
    const QPair<Axis, Axis> laid_out(ir_chart.bottom_axis, ir_chart.left_axis);
    ir_chart.bottom_axis = bottom;
    ir_chart.left_axis = left;
    return laid_out;
}

// The line of text holding label, or empty.
QString line_with(const QString &text, const QString &label)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(label))
            return line;
    return QString();
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private:
    StationEnvironment environment;
    QTemporaryDir dir;
    std::unique_ptr<TestStation> station;
    std::unique_ptr<ModalAnswerer> answerer;
    QList<QUrl> opened;
    double saved_include_max = 0;

    QString logs() const { return dir.filePath(QStringLiteral("logs")); }
    QString reports() const { return dir.filePath(QStringLiteral("reports")); }
    QString report_file() const { return QDir(reports()).filePath(QStringLiteral("Pack_001.pdf")); }

    // Loads the text as the station's data log, with an event log beside it,
    // both open as after Load Log.
    void load(const QString &text, const QString &directory)
    {
        QVERIFY(QDir().mkpath(directory));
        const QString csv = QDir(directory).filePath(QStringLiteral("Pack_001.csv"));
        const QString txt = QDir(directory).filePath(QStringLiteral("Pack_001.txt"));
        QVERIFY(write_test_file(csv, text.toUtf8()));
        QVERIFY(write_test_file(txt, QByteArrayLiteral("2020-04-16 14:00:00  event\n")));
        station->log_directory = directory;
        station->data_log = new QFile(csv);
        station->event_log = new QFile(txt);
        QVERIFY(station->data_log->open(QIODevice::ReadWrite | QIODevice::Text));
        QVERIFY(station->event_log->open(QIODevice::Append | QIODevice::Text));
        QVERIFY(station->load_log_file());
    }

    void load_fixture()
    {
        load(four_cycle_log(), logs());
        QCOMPARE(station->cycles.size(), 4);
        station->cycles.at(1)->checkbox.setCheckState(Qt::Unchecked);
    }

    void generate() { QVERIFY(QMetaObject::invokeMethod(station.get(), "on_pbGeneratePDF_clicked")); }

    QUrl report_url() const { return QUrl::fromLocalFile(QFileInfo(report_file()).absoluteFilePath()); }

private slots:
    void initTestCase()
    {
        QVERIFY(environment.ok());
        QVERIFY(dir.isValid());
        saved_include_max = ir_chart.left_axis.include_max;
    }

    void init()
    {
        QVERIFY(QDir().mkpath(reports()));
        Settings::set_pdf_directory(reports());
        Settings::set_header_image_filename(QString());
        Settings::set_copy_logs_when_pdf_generated(false);
        opened.clear();
        Desktop::set_opener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        answerer = std::make_unique<ModalAnswerer>();
        station = std::make_unique<TestStation>(nullptr, nullptr);
        // Curves and dots in red, so that black on the page is frames, rules,
        // text and error bars only.
        station->color = Qt::red;
    }

    void cleanup()
    {
        station.reset();
        answerer.reset();
        Desktop::set_opener({});
        voltage_zoom.reset();
        ir_chart.left_axis.include_max = saved_include_max;
        QDir(dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir.path()));
    }

    void without_data_nothing_is_written()
    {
        generate();
        QCOMPARE(answerer->texts, QStringList{QStringLiteral("No data loaded.")});
        QCOMPARE(answerer->titles, QStringList{QStringLiteral("Error")});
        QVERIFY(!QFile::exists(report_file()));
        QVERIFY(opened.isEmpty());
    }

    void page_holds_titles_table_and_footer_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("title") << "Battery Discharge Test Results" << QStringList();
        QTest::newRow("subtitle") << "Pack SN: 001" << QStringList();
        // Cycle 2 is unreported, so the numbers skip it; cycle 4 has 0.1 Ah.
        QTest::newRow("header") << "Discharge # 1" << QStringList{"Discharge # 3", "Discharge # 4"};
        QTest::newRow("date") << "Date" << QStringList{"2020-04-16", "2020-04-18", "2020-04-19"};
        QTest::newRow("capacity") << "Discharge Capacity" << QStringList{"1.50 Ah", "1.25 Ah", "---"};
        QTest::newRow("energy") << "Discharge Energy" << QStringList{"59.25 Wh", "47.48 Wh", "---"};
        QTest::newRow("current") << "Avg. Discharge Current" << QStringList{"2.00 A", "4.00 A", "---"};
        QTest::newRow("resistance") << "Avg. Int. Resistance"
                                    << QStringList{QStringLiteral("40 m\u2126"), QStringLiteral("? m\u2126"), "---"};
        QTest::newRow("voltage") << "Last Voltage Reading" << QStringList{"39.50 V", "38.00 V", "---"};
        QTest::newRow("footer") << QStringLiteral("Software Version: %1, %2").arg(build_id, build_date) << QStringList();
    }

    void page_holds_titles_table_and_footer()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, values);
        load_fixture();
        generate();
        QCOMPARE(answerer->seen(), 0);
        QCOMPARE(opened, QList<QUrl>{report_url()});
        // A label alone is one string on the page.
        const QString text = pdf_text(report_file(), values.isEmpty() ? TextOrder::Drawn : TextOrder::Layout);
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        const QString line = line_with(text, label);
        QVERIFY2(!line.isEmpty(), qPrintable(text));
        int at = line.indexOf(label) + label.size();
        for (const QString &value : values) {
            const int found = line.indexOf(value, at);
            QVERIFY2(found >= 0, qPrintable(QStringLiteral("%1 not after column %2 in: %3").arg(value).arg(at).arg(line)));
            at = found + value.size();
        }
        QVERIFY(!text.contains(QStringLiteral("Discharge # 2")));
    }

    // The titles and the footer carry names and codes: their text reads back
    // letter for letter, with no ligature standing for "ff", "fi" or "fl".
    void names_read_back_letter_for_letter()
    {
        load_fixture();
        station->profile_name = QStringLiteral("Office");
        station->serial_number = QStringLiteral("ff1f");
        generate();
        QCOMPARE(answerer->seen(), 0);
        const QString text = pdf_text(QDir(reports()).filePath(QStringLiteral("Office_ff1f.pdf")), TextOrder::Drawn);
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        QVERIFY2(!line_with(text, QStringLiteral("Office SN: ff1f")).isEmpty(), qPrintable(text));
        QVERIFY2(!line_with(text, QStringLiteral("Software Version: %1, %2").arg(build_id, build_date)).isEmpty(),
                 qPrintable(text));
    }

    void no_reported_cycle_gives_the_labels_only()
    {
        load_fixture();
        for (TestCycle *cycle : qAsConst(station->cycles))
            cycle->checkbox.setCheckState(Qt::Unchecked);
        generate();
        const QString text = pdf_text(report_file());
        QVERIFY(text.contains(QStringLiteral("Last Voltage Reading")));
        QVERIFY(!text.contains(QStringLiteral("Discharge #")));
    }

    void an_existing_report_is_overwritten()
    {
        QVERIFY(write_test_file(report_file(), QByteArrayLiteral("an older report")));
        load_fixture();
        generate();
        QVERIFY(test_file_content(report_file()).startsWith("%PDF"));
        QCOMPARE(answerer->seen(), 0);
    }

    // The header image fills its rectangle below the top margin; each chart
    // has its frame inside its own part of the page below the table.
    void page_shows_header_image_and_chart_frames()
    {
        QImage header(400, 40, QImage::Format_RGB32);
        header.fill(QColor(0, 0, 255));
        const QString header_file = dir.filePath(QStringLiteral("header.png"));
        QVERIFY(header.save(header_file));
        Settings::set_header_image_filename(header_file);
        load_fixture();
        generate();
        QCOMPARE(answerer->seen(), 0);
        const QImage page = render_page(report_file(), dir.filePath(QStringLiteral("page")));
        QVERIFY(!page.isNull());
        // Letter, 8.5 by 11 inches.
        QCOMPARE(page.size(), QSize(850, 1100));

        const int W = printable_area().width();
        const int width = W - 900;
        const int height = width * 40 / 400;
        const QRect image_rect(QPoint(page_x(450), page_y(300)), QPoint(page_x(450 + width) - 1, page_y(300 + height) - 1));
        const auto blue = [&](int x, int y) {
            const QRgb pixel = page.pixel(x, y);
            return qRed(pixel) < 60 && qGreen(pixel) < 60 && qBlue(pixel) > 200;
        };
        QVERIFY(blue(image_rect.left() + 2, image_rect.top() + 2));
        QVERIFY(blue(image_rect.right() - 2, image_rect.bottom() - 2));
        QVERIFY(blue(image_rect.center().x(), image_rect.center().y()));
        QCOMPARE(page.pixel(image_rect.left() - 3, image_rect.center().y()), qRgb(255, 255, 255));
        QCOMPARE(page.pixel(image_rect.right() + 3, image_rect.center().y()), qRgb(255, 255, 255));
        QCOMPARE(page.pixel(image_rect.center().x(), image_rect.top() - 3), qRgb(255, 255, 255));
        QCOMPARE(page.pixel(image_rect.center().x(), image_rect.bottom() + 3), qRgb(255, 255, 255));

        for (int chart = 0; chart < 2; ++chart) {
            const QRect bounds = page_chart(chart);
            const QList<int> rows = black_runs(page, bounds, true, bounds.width() / 2);
            const QList<int> columns = black_runs(page, bounds, false, bounds.height() / 2);
            QVERIFY2(rows.size() >= 2, qPrintable(QStringLiteral("chart %1").arg(chart)));
            QVERIFY2(columns.size() >= 2, qPrintable(QStringLiteral("chart %1").arg(chart)));
            // The frame spans most of its part of the page.
            QVERIFY(rows.last() - rows.first() > bounds.height() / 2);
            QVERIFY(columns.last() - columns.first() > bounds.width() / 2);
        }
    }

    // The built-in image keeps its aspect ratio: all of its ink lies in the
    // rectangle of the printable width less 900 pixels, 0.105 of that high.
    void built_in_header_fills_its_rectangle()
    {
        load_fixture();
        generate();
        QCOMPARE(answerer->seen(), 0);
        const QImage page = render_page(report_file(), dir.filePath(QStringLiteral("page")));
        QVERIFY(!page.isNull());
        const int width = printable_area().width() - 900;
        const QRect image_rect(QPoint(page_x(450), page_y(300)),
                               QPoint(page_x(450 + width) - 1, page_y(300 + int(width * 0.105)) - 1));
        const QRect ink = ink_box(page, QRect(0, 0, page.width(), page_y(900) - 1));
        QVERIFY(!ink.isNull());
        QVERIFY2(image_rect.adjusted(-1, -1, 1, 1).contains(ink),
                 qPrintable(QStringLiteral("ink %1,%2 %3x%4")
                                .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
        // The image is scaled across the rectangle, not left at its own size.
        QVERIFY(ink.width() > image_rect.width() / 2);
    }

    void without_a_pdf_directory_the_report_goes_to_the_current_folder()
    {
        const QString previous = QDir::currentPath();
        const QString here = dir.filePath(QStringLiteral("here"));
        QVERIFY(QDir().mkpath(here));
        QVERIFY(QDir::setCurrent(here));
        Settings::set_pdf_directory(QString());
        Settings::set_copy_logs_when_pdf_generated(true);
        load_fixture();
        generate();
        QDir::setCurrent(previous);
        QCOMPARE(answerer->seen(), 0);
        QCOMPARE(QDir(here).entryList(QDir::Files), QStringList{QStringLiteral("Pack_001.pdf")});
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QDir(here).filePath(QStringLiteral("Pack_001.pdf")))});
    }

    void zoom_question_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("zoomed");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true << true;
        QTest::newRow("no") << int(QMessageBox::No) << true << false;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
    }

    void zoom_question()
    {
        QFETCH(int, answer);
        QFETCH(bool, written);
        QFETCH(bool, zoomed);
        load_fixture();
        voltage_zoom.reset(new Interval[2]);
        voltage_zoom[0].add(0.6);
        voltage_zoom[0].add(0.9);
        voltage_zoom[1].add(36.2);
        voltage_zoom[1].add(36.8);
        ir_chart.left_axis.include_max = 12345;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        answerer->box_inspector = [&](QMessageBox *box) { default_button = box->standardButton(box->defaultButton()); };
        answerer->answer(QMessageBox::StandardButton(answer));
        generate();

        QCOMPARE(answerer->titles, QStringList{QStringLiteral("Zoom?")});
        QCOMPARE(answerer->texts,
                 QStringList{QStringLiteral("Do you want to use the current zoom for the voltage chart?")});
        QCOMPARE(default_button, QMessageBox::Yes);
        QCOMPARE(QFile::exists(report_file()), written);
        QCOMPARE(opened.size(), written ? 1 : 0);
        if (!written) {
            QCOMPARE(ir_chart.left_axis.include_max, 12345.0);
            return;
        }
        QCOMPARE(ir_chart.left_axis.include_max, 12345.0);
        // The reported curves lie at 29.5 to 40 V, outside the zoom of 36.2 to
        // 36.8 V: zoomed, the voltage chart shows none of their red.
        const QImage page = render_page(report_file(), dir.filePath(QStringLiteral("page")));
        QVERIFY(!page.isNull());
        const QRect chart = page_chart(0);
        int red = 0;
        for (int y = chart.top(); y <= chart.bottom(); ++y)
            for (int x = chart.left(); x <= chart.right(); ++x)
                red += is_red(page.pixel(x, y));
        QVERIFY2(zoomed ? red == 0 : red > 50, qPrintable(QString::number(red)));
    }

    void without_zoom_no_question_is_asked()
    {
        load_fixture();
        generate();
        QCOMPARE(answerer->seen(), 0);
        QVERIFY(QFile::exists(report_file()));
    }

    // Error bars of 150 / i milliohms at an IR point of 40 mOhm at 1.0 Ah.
    void error_bars_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("extra_ir_point");  // an IR point at 1.0 Ah added without a current point there
        QTest::addColumn<double>("include_max");
        QTest::addColumn<bool>("bar");
        QTest::newRow("2 A: 115 to -35 mOhm")
            << "0.0,0.5,40.00,2.00\n1800.0,1.0,39.50,2.00,0.040\n2700.0,1.5,39.00,2.00\n" << false << 115.0 << true;
        QTest::newRow("no current at exactly 1.0 Ah")
            << "0.0,0.5,40.00,2.00\n1700.0,0.9,39.50,2.00\n1900.0,1.1,39.40,2.00\n" << true << 0.0 << false;
        QTest::newRow("0 A")
            << "0.0,0.5,40.00,2.00\n1800.0,1.0,39.50,0.00,0.040\n2700.0,1.5,39.00,2.00\n" << false << 0.0 << false;
    }

    void error_bars()
    {
        QFETCH(QString, lines);
        QFETCH(bool, extra_ir_point);
        QFETCH(double, include_max);
        QFETCH(bool, bar);
        load(fixture_log({{QStringLiteral("2020-04-16 14:00:00"), lines}}), logs());
        if (extra_ir_point)
            station->cycles.at(0)->ir_series.add_point(1.0, 40);
        QCOMPARE(station->cycles.at(0)->ir_series.points, QVector<QPointF>({{1.0, 40.0}}));
        generate();
        QCOMPARE(answerer->seen(), 0);
        // The window's chart keeps its own include range.
        QCOMPARE(ir_chart.left_axis.include_max, saved_include_max);
        const QPair<Axis, Axis> axes = report_ir_axes({&station->cycles.at(0)->ir_series}, include_max,
                                                      dir.filePath(QStringLiteral("layout.pdf")));
        const Axis &y = axes.second;
        QVERIFY(std::isfinite(y.min) && std::isfinite(y.max));
        QVERIFY(y.min <= 40 && y.max >= include_max);
        QVERIFY(y.max < 1000);

        const QImage page = render_page(report_file(), dir.filePath(QStringLiteral("page")));
        QVERIFY(!page.isNull());
        const int x = page_x(axes.first.to_pixel(1.0));
        // The dot lies where that layout puts it: the report stretched its
        // axis to include_max, no more and no less (a dot on the frame shows
        // below it only).
        const int dot_row = page_y(y.to_pixel(40));
        QVERIFY(near(page, x, dot_row - 1, is_red) || near(page, x, dot_row, is_red)
                || near(page, x, dot_row + 1, is_red));
        const int dot_top = page_y(y.to_pixel(40) - report_dpi / 64) - 1;
        const int dot_bottom = page_y(y.to_pixel(40) + report_dpi / 64) + 1;
        const int plot_top = page_y(y.to_pixel(y.max)) + 2;
        const int plot_bottom = page_y(y.to_pixel(y.min)) - 2;
        if (bar) {
            // Black from the top of the bar at 115 mOhm down to the dot.
            for (int row = page_y(y.to_pixel(115)) + 1; row < dot_top; ++row)
                QVERIFY2(black_near(page, x, row), qPrintable(QStringLiteral("row %1").arg(row)));
            for (int row = dot_bottom; row < plot_bottom; ++row)
                QVERIFY2(black_near(page, x, row), qPrintable(QStringLiteral("row %1").arg(row)));
        } else {
            for (int row = plot_top; row < plot_bottom; ++row) {
                if (row >= dot_top && row <= dot_bottom)
                    continue;
                QVERIFY2(!is_black(page.pixel(x, row)), qPrintable(QStringLiteral("row %1").arg(row)));
            }
        }
    }

    void logs_are_copied_next_to_the_report_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("log_folder");  // "reports-link" is a symbolic link to "reports"
        QTest::addColumn<int>("boxes");
        QTest::newRow("copied") << true << "logs" << 0;
        QTest::newRow("option off") << false << "logs" << 0;
        QTest::newRow("log directory is the PDF directory") << true << "reports" << 2;
        QTest::newRow("log directory is the PDF directory, linked") << true << "reports-link" << 2;
    }

    void logs_are_copied_next_to_the_report()
    {
        QFETCH(bool, copy);
        QFETCH(QString, log_folder);
        QFETCH(int, boxes);
        Settings::set_copy_logs_when_pdf_generated(copy);
        QVERIFY(QFile::link(reports(), dir.filePath(QStringLiteral("reports-link"))));
        load(four_cycle_log(), dir.filePath(log_folder));
        const QString csv_log = station->data_log->fileName();
        const QString txt_log = station->event_log->fileName();
        const QByteArray csv = test_file_content(csv_log);
        const QByteArray txt = test_file_content(txt_log);
        generate();
        QCOMPARE(answerer->seen(), boxes);
        QCOMPARE(opened, QList<QUrl>{report_url()});
        QVERIFY(QFile::exists(report_file()));
        const QString csv_copy = QDir(reports()).filePath(QStringLiteral("Pack_001.csv"));
        const QString txt_copy = QDir(reports()).filePath(QStringLiteral("Pack_001.txt"));
        if (log_folder != QLatin1String("logs")) {
            const QString text = QStringLiteral("Could not copy file to PDF directory.\nSource: %1\nTarget: %2");
            QCOMPARE(answerer->texts, QStringList({text.arg(csv_log, csv_copy), text.arg(txt_log, txt_copy)}));
            QCOMPARE(answerer->titles, QStringList({QStringLiteral("Error"), QStringLiteral("Error")}));
            // A refused copy leaves the logs as they were, and the station
            // writes on into them.
            QCOMPARE(test_file_content(csv_copy), csv);
            QCOMPARE(test_file_content(txt_copy), txt);
            station->log_event(QStringLiteral("after the report"));
            QVERIFY(test_file_content(txt_copy).startsWith(txt));
            QVERIFY(test_file_content(txt_copy).endsWith(" after the report\n"));
        } else if (copy) {
            QCOMPARE(test_file_content(csv_copy), csv);
            QCOMPARE(test_file_content(txt_copy), txt);
        } else {
            QVERIFY(!QFile::exists(csv_copy));
            QVERIFY(!QFile::exists(txt_copy));
        }
    }

    // A second report with log copies on replaces the copies left by an
    // earlier report, or older files of those names, without a box.
    void later_reports_replace_the_log_copies_data()
    {
        QTest::addColumn<bool>("older_files");
        QTest::newRow("copies of an earlier report") << false;
        QTest::newRow("older files of those names") << true;
    }

    void later_reports_replace_the_log_copies()
    {
        QFETCH(bool, older_files);
        Settings::set_copy_logs_when_pdf_generated(true);
        load(four_cycle_log(), logs());
        const QString csv_copy = QDir(reports()).filePath(QStringLiteral("Pack_001.csv"));
        const QString txt_copy = QDir(reports()).filePath(QStringLiteral("Pack_001.txt"));
        if (older_files) {
            QVERIFY(write_test_file(csv_copy, QByteArrayLiteral("an older data log")));
            QVERIFY(write_test_file(txt_copy, QByteArrayLiteral("an older event log")));
        } else {
            generate();
            QCOMPARE(answerer->seen(), 0);
            QVERIFY(QFile::exists(csv_copy) && QFile::exists(txt_copy));
        }
        // The logs grow between the reports, so the copies must change.
        QVERIFY(station->event_log->write("2020-04-16 15:00:00  another event\n") > 0);
        QVERIFY(station->event_log->flush());
        QVERIFY(station->data_log->seek(station->data_log->size()));
        QVERIFY(station->data_log->write("3600.0,1.6,38.50,2.00\n") > 0);
        QVERIFY(station->data_log->flush());
        generate();
        QCOMPARE(answerer->texts, QStringList());
        QCOMPARE(opened.size(), older_files ? 1 : 2);
        QCOMPARE(test_file_content(csv_copy), test_file_content(station->data_log->fileName()));
        QCOMPARE(test_file_content(txt_copy), test_file_content(station->event_log->fileName()));
        QVERIFY(test_file_content(txt_copy).contains("another event"));
    }

    // A log that a test holds open in the PDF folder (another station's,
    // here or in another copy of the program) is never removed to make way
    // for a copy.
    void a_copy_never_replaces_a_live_log()
    {
        Settings::set_copy_logs_when_pdf_generated(true);
        load(four_cycle_log(), logs());
        TestStation other(nullptr, nullptr);
        const QString live = QDir(reports()).filePath(QStringLiteral("Pack_001.csv"));
        QVERIFY(write_test_file(live, "Kelvane Log\n"));
        other.data_log = new QFile(live);
        other.event_log = new QFile(QDir(reports()).filePath(QStringLiteral("Other.txt")));
        QVERIFY(other.open_log_files());
        generate();
        QCOMPARE(answerer->texts,
                 QStringList{QStringLiteral("Could not copy file to PDF directory.\nSource: %1\nTarget: %2")
                                 .arg(station->data_log->fileName(), live)});
        QCOMPARE(test_file_content(live), QByteArray("Kelvane Log\n"));
        QCOMPARE(test_file_content(QDir(reports()).filePath(QStringLiteral("Pack_001.txt"))),
                 test_file_content(station->event_log->fileName()));
    }

    // Names holding "%1", "%2" or "%3" reach the file names and the page as
    // they are.
    void names_holding_percent_signs_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("serial");
        QTest::newRow("SN%2") << "Pack" << "SN%2";
        QTest::newRow("SN%1") << "Pack" << "SN%1";
        QTest::newRow("all three") << "P%1 %3" << "LOT%3%2";
    }

    void names_holding_percent_signs()
    {
        QFETCH(QString, profile);
        QFETCH(QString, serial);
        Settings::set_copy_logs_when_pdf_generated(true);
        load_fixture();
        station->profile_name = profile;
        station->serial_number = serial;
        generate();
        QCOMPARE(answerer->texts, QStringList());
        const QString pdf = QDir(reports()).filePath(profile + QLatin1Char('_') + serial + QStringLiteral(".pdf"));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        const QString text = pdf_text(pdf);
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        QVERIFY2(!line_with(text, profile + QStringLiteral(" SN: ") + serial).isEmpty(), qPrintable(text));
    }

    // The voltage chart averages windows of 0.2 Ah: a voltage that steps
    // between two values every 0.1 Ah draws as a flat line in the middle of
    // the chart, where unsmoothed (or in windows of 0.1 Ah) it would fill the
    // swing.
    void voltage_chart_is_smoothed()
    {
        QString lines;
        for (int k = 0; k < 100; ++k)
            lines += QStringLiteral("%1,%2,%3,2.00\n")
                         .arg(k * 36)
                         .arg(0.005 + k * 0.01, 0, 'f', 3)
                         .arg(k / 10 % 2 ? 40.0 : 30.0, 0, 'f', 2);
        load(fixture_log({{QStringLiteral("2020-04-16 14:00:00"), lines}}), logs());
        QCOMPARE(station->cycles.size(), 1);
        QCOMPARE(station->cycles.at(0)->voltage_series.points.size(), 100);
        generate();
        QCOMPARE(answerer->seen(), 0);
        const QImage page = render_page(report_file(), dir.filePath(QStringLiteral("page")));
        QVERIFY(!page.isNull());

        const QRect chart = page_chart(0);
        const auto red_rows = [&](int left, int right) {
            int top = -1;
            int bottom = -1;
            for (int y = chart.top(); y <= chart.bottom(); ++y)
                for (int x = left; x <= right; ++x) {
                    const QRgb pixel = page.pixel(x, y);
                    if (is_red(pixel)) {
                        if (top < 0)
                            top = y;
                        bottom = y;
                    }
                }
            return top < 0 ? 0 : bottom - top + 1;
        };
        // The whole line reaches both ends of the swing at its first point.
        const int swing = red_rows(chart.left(), chart.right());
        QVERIFY2(swing > chart.height() / 4, qPrintable(QString::number(swing)));
        const int middle = red_rows(chart.left() + chart.width() * 2 / 5, chart.left() + chart.width() * 3 / 5);
        QVERIFY2(middle > 0 && middle < swing / 4,
                 qPrintable(QStringLiteral("middle %1, whole %2").arg(middle).arg(swing)));
    }

    // A header that is missing, or there but no image the report can read,
    // is named; the report goes on without it.
    void an_unusable_header_image_is_named_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("not an image") << "text";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("cut-short image") << "cut";
        QTest::newRow("a folder") << "folder";
    }

    void an_unusable_header_image_is_named()
    {
        QFETCH(QString, kind);
        const QString header = dir.filePath(QStringLiteral("header image.png"));
        if (kind == QLatin1String("text")) {
            QVERIFY(write_test_file(header, "not a picture\n"));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(write_test_file(header, QByteArray()));
        } else if (kind == QLatin1String("cut")) {
            QImage image(400, 40, QImage::Format_RGB32);
            image.fill(QColor(0, 0, 255));
            QVERIFY(image.save(header));
            QVERIFY(write_test_file(header, test_file_content(header).left(30)));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(header));
        }
        Settings::set_header_image_filename(header);
        load_fixture();
        generate();
        QCOMPARE(answerer->texts, QStringList{QStringLiteral("PDF header file (%1) does not exist.").arg(header)});
        QVERIFY(pdf_text(report_file()).contains(QStringLiteral("Battery Discharge Test Results")));
        QCOMPARE(opened.size(), 1);
    }

    // A report that cannot be written says so and why; no log is copied and
    // nothing is opened.
    void an_unwritable_report_is_reported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("folder read-only") << "read-only";
        QTest::newRow("a folder holds the name") << "folder";
    }

    void an_unwritable_report_is_reported()
    {
        QFETCH(QString, kind);
        load_fixture();
        Settings::set_copy_logs_when_pdf_generated(true);
        QString pdf_directory = reports();
        std::unique_ptr<ReadOnlyPath> lock;
        if (kind == QLatin1String("missing")) {
            pdf_directory = dir.filePath(QStringLiteral("gone/reports"));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(report_file()));
        } else {
            lock = std::make_unique<ReadOnlyPath>(reports());
            if (!lock->ok())
                QSKIP("cannot make the folder read-only here");
        }
        Settings::set_pdf_directory(pdf_directory);
        const QString pdf = QDir(pdf_directory).filePath(QStringLiteral("Pack_001.pdf"));
        generate();
        lock.reset();

        QCOMPARE(answerer->titles, QStringList{QStringLiteral("Error")});
        const QString prefix = QStringLiteral("Could not create PDF file.\nFile: %1\nReason: ").arg(pdf);
        QVERIFY2(answerer->texts.value(0).startsWith(prefix), qPrintable(answerer->texts.value(0)));
        QVERIFY(answerer->texts.value(0).size() > prefix.size());
        QVERIFY(opened.isEmpty());
        QVERIFY(!QFileInfo(pdf).isFile());
        QVERIFY(!QFile::exists(QDir(pdf_directory).filePath(QStringLiteral("Pack_001.csv"))));
        if (kind == QLatin1String("missing"))
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("gone"))));
    }

    void report_names_must_be_file_name_parts_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("serial");
        QTest::newRow("path in the name") << "../Pack" << "001";
        QTest::newRow("dots for a serial number") << "Pack" << "..";
        QTest::newRow("empty serial number") << "Pack" << "";
    }

    void report_names_must_be_file_name_parts()
    {
        QFETCH(QString, profile);
        QFETCH(QString, serial);
        load_fixture();
        station->profile_name = profile;
        station->serial_number = serial;
        generate();
        QCOMPARE(answerer->titles, QStringList{QStringLiteral("Error")});
        QVERIFY(answerer->texts.value(0).startsWith(QStringLiteral("Could not create PDF file.")));
        QVERIFY(opened.isEmpty());
        QCOMPARE(QDir(reports()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
