#include "app/mainwindow.h"
#include "charts/paintbox.h"
#include "device/portnames.h"
#include "station/testcycle.h"
#include "station/teststation.h"

#include "support/stationenvironment.h"
#include "support/windowdriver.h"
#include "support/windowstations.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>
#include <memory>

namespace {

// The labels shown on the legend canvas, by text, in no particular order.
QStringList legend_labels(const QWidget *legend)
{
    QStringList texts;
    for (const QLabel *label : legend->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (!label->isHidden())
            texts << label->text();
    texts.sort();
    return texts;
}

const QLabel *legend_label(const QWidget *legend, const QString &text)
{
    for (const QLabel *label : legend->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (label->text() == text)
            return label;
    return nullptr;
}

} // namespace

class TestMainWindowLegend : public QObject
{
    Q_OBJECT

private:
    StationEnvironment environment;
    std::unique_ptr<MainWindow> window;

    TestStation *station_with_cycles(int count, const QString &serial)
    {
        TestStation *station = add_station(*window, nullptr);
        if (!station)
            qFatal("no preview station");
        station->serial_number_label.setText(serial);
        for (int i = 0; i < count; ++i)
            add_cycle(*station, {{0.0, 12.0}, {1.0, 11.0}});
        return station;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(environment.ok());
        window = new_chart_window(environment);
        QVERIFY(window);
    }

    void cleanupTestCase()
    {
        window.reset();
        set_port_names_source(nullptr);
    }

    void cleanup() { close_all_stations(*window); }

    void no_station_shows_the_header_only()
    {
        const QWidget *legend = window->legend_canvas;
        QCOMPARE(legend_labels(legend), (QStringList{"All", "Serial Number"}));
        const QLabel *all = legend_label(legend, "All");
        const QLabel *serial = legend_label(legend, "Serial Number");
        QVERIFY(all->x() < serial->x());
        const int row = std::max(all->minimumSizeHint().height(), serial->minimumSizeHint().height());
        const int gap = QLabel(QStringLiteral(" ")).minimumSizeHint().width();
        QCOMPARE(legend->minimumHeight(), std::max(67, row + gap));
        QCOMPARE(legend->maximumHeight(), legend->minimumHeight());
        // Column 0 is empty: it adds the gap alone.
        QCOMPARE(window->legend_width, 3 * gap + all->width() + serial->width());
    }

    // A station without cycles beside one with three: cycle columns 1 to 3,
    // the serial numbers in one last column; the numbers are reused labels.
    void uneven_cycle_counts()
    {
        TestStation *none = station_with_cycles(0, QStringLiteral("SN-NONE"));
        TestStation *three = station_with_cycles(3, QStringLiteral("SN-THREE"));
        const QWidget *legend = window->legend_canvas;
        const QLabel *first_header = legend_label(legend, "1");
        for (int i = 0; i < 12; ++i)
            window->refresh_legend_grid();
        QCOMPARE(legend_labels(legend), (QStringList{"1", "2", "3", "All", "SN-NONE", "SN-THREE", "Serial Number"}));
        QCOMPARE(legend->findChildren<QLabel *>(QStringLiteral("")).size(), 7);
        QCOMPARE(legend_label(legend, "1"), first_header);
        QCOMPARE(none->serial_number_label.x(), three->serial_number_label.x());
        QCOMPARE(none->serial_number_label.x(), legend_label(legend, "Serial Number")->x());
        QVERIFY(none->serial_number_label.y() != three->serial_number_label.y());
        // Each cycle box under its number, centred alike.
        for (int k = 0; k < 3; ++k) {
            const QCheckBox &box = three->cycles.at(k)->checkbox;
            const QLabel *header = legend_label(legend, QString::number(k + 1));
            QCOMPARE(box.parentWidget(), legend);
            QVERIFY(box.isVisible());
            QCOMPARE(box.minimumSize(), box.minimumSizeHint());
            QCOMPARE(box.maximumSize(), box.minimumSizeHint());
            QVERIFY(std::abs(box.geometry().center().x() - header->geometry().center().x()) <= 1);
        }
        QCOMPARE(none->color_combo.parentWidget(), legend);
        QCOMPARE(none->color_combo.x(), 0);
        const int width = window->legend_width;

        // The station with the most cycles goes: the grid narrows and the
        // numbers of the vanished columns leave the canvas.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_close_request", Q_ARG(TestStation *, three)));
        QCOMPARE(test_stations.size(), 1);
        QCOMPARE(legend_labels(legend), (QStringList{"All", "SN-NONE", "Serial Number"}));
        QVERIFY(window->legend_width < width);

        // A log of two cycles later: the same labels come back.
        add_cycle(*none, {});
        add_cycle(*none, {});
        QCOMPARE(legend_labels(legend), (QStringList{"1", "2", "All", "SN-NONE", "Serial Number"}));
        QCOMPARE(legend_label(legend, "1"), first_header);
    }

    // The colour selector keeps its own size (the station fixes its width
    // only); the grid fixes the size of the legend's other widgets.
    void colour_selector_keeps_its_size()
    {
        TestStation *station = station_with_cycles(1, QStringLiteral("SN-1"));
        QComboBox &combo = station->color_combo;
        const int width = combo.minimumWidth();
        QCOMPARE(combo.maximumWidth(), width);
        const QSize own(width, combo.minimumSizeHint().height() + 5);
        combo.resize(own);
        window->refresh_legend_grid();
        QCOMPARE(combo.parentWidget(), window->legend_canvas);
        QCOMPARE(combo.size(), own);
        QCOMPARE(combo.minimumSize(), QSize(width, 0));
        QCOMPARE(combo.maximumSize(), QSize(width, QWIDGETSIZE_MAX));
        const QCheckBox &box = station->cycles.first()->checkbox;
        QCOMPARE(box.maximumSize(), box.minimumSizeHint());
    }

    // However often the legend is rebuilt, a click on a cycle box refreshes
    // the charts once.
    void one_refresh_per_click()
    {
        TestStation *station = station_with_cycles(2, QStringLiteral("SN-1"));
        for (int i = 0; i < 10; ++i)
            QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_refresh_chart_cycle_list"));
        // Each refresh sets the all-cycles box from the cycle boxes; put back
        // to unchecked after every change, it counts the refreshes.
        int refreshes = 0;
        QCheckBox &all = station->all_cycles_checkbox;
        all.setCheckState(Qt::Unchecked);
        connect(&all, &QCheckBox::stateChanged, this, [&](int state) {
            if (state == Qt::Unchecked)
                return;
            ++refreshes;
            const QSignalBlocker blocker(&all);
            all.setCheckState(Qt::Unchecked);
        });
        QCheckBox &box = station->cycles.first()->checkbox;
        QTest::mouseClick(&box, Qt::LeftButton);
        QVERIFY(!box.isChecked());
        QCOMPARE(refreshes, 1);
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(refreshes, 2);
        QCOMPARE(all.checkState(), Qt::Unchecked);
    }
};

QTEST_MAIN(TestMainWindowLegend)
#include "tst_mainwindowlegend.moc"
