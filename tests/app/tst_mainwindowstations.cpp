#include "app/mainwindow.h"
#include "charts/paintbox.h"
#include "charts/processcharts.h"
#include "device/kelvane.h"
#include "device/portnames.h"
#include "settings/clock.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_mainwindow.h"
#include "ui_teststation.h"

#include "support/modalanswerer.h"
#include "support/simulatedtester.h"
#include "support/stationenvironment.h"
#include "support/testerline.h"
#include "support/waitbound.h"
#include "support/windowdriver.h"
#include "support/windowstations.h"

#include <QCursor>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <map>
#include <memory>
#include <new>

// The main window's stations as they come and go: closing them from their
// own buttons while the legend shows them, closing the window over running
// tests, and what the legend and the charts show afterwards.
class TestMainWindowStations : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StationEnvironment> environment;
    std::map<QString, std::unique_ptr<SimulatedTester>> testers;  // by port name
    QStringList ports;
    std::unique_ptr<MainWindow> window;

    SimulatedTester &add_tester(const QString &port, const QString &id)
    {
        return add_linked_tester(testers, *environment, port, id);
    }

    void make_window()
    {
        window = new_main_window();
        window->refresh_timer.stop();
        window->blink_timer.stop();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), wait_bound_ms));
    }

    // New Station on the given port (empty: Preview Only).
    TestStation *add_station(const QString &port = QString())
    {
        ports = port.isEmpty() ? QStringList() : QStringList{port};
        return ::add_station(*window, port.isEmpty() ? nullptr : testers.at(port).get());
    }

    // A station on a new simulated tester with the given number of cycles,
    // in the phase.
    TestStation *running_station(const QString &port, int phase, int cycles)
    {
        SimulatedTester &sim = add_tester(port, port.mid(3));
        TestStation *station = add_station(environment->path(port));
        if (!station)
            return nullptr;
        for (int i = 0; i < cycles; ++i)
            add_cycle(*station, {{0.0, 12.0}, {1.0, 11.0}});
        if (phase != TestStation::ConfigureTest) {
            station->switch_phase(phase, QStringLiteral("test"));
            if (!send_tester_line(sim, *station->tester, 1000))
                return nullptr;
        }
        return station;
    }

    SimulatedTester &sim_of(const QString &port) { return *testers.at(environment->path(port)); }

    static QList<QWidget *> legend_widgets(TestStation *station)
    {
        QList<QWidget *> widgets{&station->color_combo, &station->all_cycles_checkbox, &station->serial_number_label};
        for (TestCycle *cycle : station->cycles)
            widgets << &cycle->checkbox;
        return widgets;
    }

    // Draws the canvas as its paint event would.
    static void paint(PaintBox *canvas)
    {
        QImage image(canvas->size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        emit canvas->sig_paint(&painter, canvas->rect());
    }

    static void put_cursor(QWidget *canvas, QPoint at) { QCursor::setPos(canvas->mapToGlobal(at)); }

private slots:
    void init()
    {
        environment = std::make_unique<StationEnvironment>();
        QVERIFY(environment->ok());
        QVERIFY(set_directories(*environment));
        ports.clear();
        set_port_names_source([this] { return ports; });
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
        preview_station_count = 0;
    }

    void cleanup()
    {
        {
            // A window left with a running test asks before it goes.
            ModalAnswerer answerer;
            window.reset();
        }
        QVERIFY(test_stations.isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
        testers.clear();
        set_port_names_source(nullptr);
        environment.reset();
        Clock::reset();
    }

    // From its own Close button, in every phase, with its cycles in the
    // legend: the station leaves the list, the column and the legend at
    // once, is deleted when the event loop has it again, and says nothing
    // while it dies.
    void closing_from_its_own_button_data()
    {
        QTest::addColumn<int>("phase");
        for (int phase = TestStation::ConfigureTest; phase <= TestStation::Done; ++phase)
            QTest::newRow(qPrintable(QStringLiteral("phase %1").arg(phase))) << phase;
    }
    void closing_from_its_own_button()
    {
        QFETCH(int, phase);
        make_window();
        TestStation *other = add_station();
        TestStation *station = running_station(QStringLiteral("COM5"), phase, 2);
        QVERIFY(other && station);
        QCOMPARE(station->phase(), phase);
        PaintBox *legend = window->legend_canvas;
        QList<QPointer<QWidget>> widgets;
        for (QWidget *widget : legend_widgets(station)) {
            QCOMPARE(widget->parentWidget(), static_cast<QWidget *>(legend));
            QVERIFY(widget->isVisible());
            widgets << widget;
        }
        QPointer<TestStation> guard(station);
        QSignalSpy cycle_changes(station, &TestStation::sig_max_cycle_change);
        QSignalSpy repaints(station, &TestStation::sig_repaint_chart_request);
        QSignalSpy id_changes(station, &TestStation::sig_id_change);

        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        QTest::mouseClick(station->ui->pbClose, Qt::LeftButton);
        const bool running = phase != TestStation::ConfigureTest && phase != TestStation::Done;
        QCOMPARE(answerer.seen(), running ? 1 : 0);

        QVERIFY2(guard, "deleted inside its own button's signal");
        QVERIFY(!test_stations.contains(station));
        QCOMPARE(test_stations, QList<TestStation *>{other});
        QCOMPARE(window->ui->verticalLayout->indexOf(station), -1);
        QVERIFY(station->isHidden());
        for (const QPointer<QWidget> &widget : widgets) {
            QVERIFY(widget);
            QCOMPARE(widget->parentWidget(), nullptr);
        }
        QVERIFY(legend->isAncestorOf(&other->color_combo));

        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        for (const QPointer<QWidget> &widget : widgets)
            QVERIFY(!widget);
        QCOMPARE(cycle_changes.count(), 0);
        QCOMPARE(repaints.count(), 0);
        QCOMPARE(id_changes.count(), 0);
        QVERIFY(QTest::qWaitFor([&] { return sim_of(QStringLiteral("COM5")).state_letter == 'O'; }, wait_bound_ms));
        // The legend and the charts go on with the station that is left.
        window->refresh_legend_grid();
        QVERIFY(legend->isAncestorOf(&other->serial_number_label));
        paint(window->voltage_canvas);
    }

    // The abort question runs the event loop. Meanwhile the station's Close
    // is pressed again and answered OK, and the loop deletes the station;
    // whatever the first question's answer, it then finds nothing to close.
    void station_gone_while_the_question_is_open_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(QMessageBox::Ok);
        QTest::newRow("Cancel") << int(QMessageBox::Cancel);
    }
    void station_gone_while_the_question_is_open()
    {
        QFETCH(int, answer);
        make_window();
        TestStation *other = add_station();
        TestStation *station = running_station(QStringLiteral("COM5"), TestStation::Discharging, 2);
        QVERIFY(other && station);
        QPointer<TestStation> guard(station);
        QList<QPointer<QWidget>> widgets;
        for (QWidget *widget : legend_widgets(station))
            widgets << widget;
        QVBoxLayout *column = window->ui->verticalLayout;
        const int column_items = column->count();

        ModalAnswerer answerer;
        answerer.answer(QMessageBox::StandardButton(answer));
        int second_questions = -1;
        bool deleted_meanwhile = false;
        answerer.box_inspector = [&](QMessageBox *) {
            if (second_questions >= 0)
                return;
            {
                // This answerer is busy with the first question.
                ModalAnswerer second;
                second.answer(QMessageBox::Ok);
                station->ui->pbClose->click();
                second_questions = second.seen();
            }
            deleted_meanwhile = QTest::qWaitFor([&] { return !guard; }, wait_bound_ms);
        };
        QTest::mouseClick(station->ui->pbClose, Qt::LeftButton);
        QCOMPARE(answerer.seen(), 1);
        QCOMPARE(second_questions, 1);
        QVERIFY(deleted_meanwhile);

        QCOMPARE(test_stations, QList<TestStation *>{other});
        QCOMPARE(column->count(), column_items - 1);
        QCOMPARE(column->itemAt(0)->widget(), static_cast<QWidget *>(other));
        QCOMPARE(column->itemAt(1)->widget(), static_cast<QWidget *>(window->ui->frNewStation));
        for (const QPointer<QWidget> &widget : widgets)
            QVERIFY(!widget);
        QVERIFY(window->legend_canvas->isAncestorOf(&other->color_combo));
        QVERIFY(QTest::qWaitFor([&] { return sim_of(QStringLiteral("COM5")).state_letter == 'O'; }, wait_bound_ms));
        window->refresh_legend_grid();
        QVERIFY(window->legend_canvas->isAncestorOf(&other->serial_number_label));
        paint(window->voltage_canvas);
    }

    // The window goes while the closes it was asked for wait for the event
    // loop: every station goes with it and every tester is switched off.
    void closing_the_window_with_closes_pending()
    {
        make_window();
        TestStation *a = running_station(QStringLiteral("COM5"), TestStation::Discharging, 2);
        TestStation *b = running_station(QStringLiteral("COM6"), TestStation::ConfigureTest, 1);
        TestStation *preview = add_station();
        QVERIFY(a && b && preview);
        add_cycle(*preview, {{0.0, 12.0}, {1.0, 11.0}});
        QPointer<TestStation> guard_a(a);
        QPointer<TestStation> guard_b(b);
        QPointer<TestStation> guard_preview(preview);
        {
            ModalAnswerer answerer;
            answerer.answer(QMessageBox::Ok);
            QTest::mouseClick(a->ui->pbClose, Qt::LeftButton);
            QTest::mouseClick(b->ui->pbClose, Qt::LeftButton);
            QCOMPARE(answerer.seen(), 1);
        }
        QCOMPARE(test_stations, QList<TestStation *>{preview});
        QVERIFY(guard_a && guard_b);
        // Nothing was commanded yet: a line from the running tester comes
        // back with it still discharging.
        SimulatedTester &running = sim_of(QStringLiteral("COM5"));
        QVERIFY(send_tester_line(running, *a->tester, 1000));
        QVERIFY(guard_a);
        QCOMPARE(running.state_letter, 'D');
        const int offs = running.command_count('O');
        window->close();
        window.reset();
        QVERIFY(!guard_a && !guard_b && !guard_preview);
        QVERIFY(test_stations.isEmpty());
        QVERIFY(QTest::qWaitFor([&] {
            return running.state_letter == 'O' && sim_of(QStringLiteral("COM6")).state_letter == 'O';
        }, wait_bound_ms));
        QCOMPARE(running.command_count('O'), offs + 1);
    }

    // Closing the window over running tests asks once, as a station's own
    // Close button does; anything but OK keeps the window and every test.
    void closing_the_window_data()
    {
        QTest::addColumn<QList<int>>("phases");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("no station") << QList<int>{} << int(QMessageBox::Cancel) << false << true;
        QTest::newRow("idle and done") << QList<int>{TestStation::ConfigureTest, TestStation::Done}
                                       << int(QMessageBox::Cancel) << false << true;
        QTest::newRow("charging, Cancel") << QList<int>{TestStation::Charging}
                                          << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("discharging, Cancel") << QList<int>{TestStation::Discharging}
                                             << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("two running, Cancel")
            << QList<int>{TestStation::Charging, TestStation::ConfigureTest, TestStation::Discharging}
            << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("two running, OK") << QList<int>{TestStation::Charging, TestStation::Discharging}
                                         << int(QMessageBox::Ok) << true << true;
    }
    void closing_the_window()
    {
        QFETCH(QList<int>, phases);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        make_window();
        QList<TestStation *> stations;
        std::map<TestStation *, char> letters;
        for (int i = 0; i < phases.size(); ++i) {
            const QString port = QStringLiteral("COM%1").arg(5 + i);
            TestStation *station = running_station(port, phases.at(i), 1);
            QVERIFY(station);
            stations << station;
            letters[station] = sim_of(port).state_letter;
        }
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::StandardButton(answer));
        QCOMPARE(window->close(), closed);
        QCOMPARE(answerer.seen(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(answerer.titles.first(), QStringLiteral("Are you sure?"));
            QCOMPARE(answerer.texts.first(), QStringLiteral("This will abort the test in progress."));
        }
        QCOMPARE(window->isVisible(), !closed);
        QCOMPARE(test_stations.size(), phases.size());
        QTest::qWait(50);  // time for a stray command to arrive
        for (int i = 0; i < stations.size(); ++i) {
            QCOMPARE(stations.at(i)->phase(), phases.at(i));
            QCOMPARE(sim_of(QStringLiteral("COM%1").arg(5 + i)).state_letter, letters[stations.at(i)]);
        }
    }

    // Typing a serial number shows all of it in the legend, longer or
    // shorter than the one the legend was laid out with.
    void typed_serial_number_fits_its_label_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::newRow("from empty") << "" << "SN-12345";
        QTest::newRow("longer") << "A1" << "A1-LONGER-SERIAL";
        QTest::newRow("shorter") << "LONG-SERIAL-NUMBER" << "S1";
    }
    void typed_serial_number_fits_its_label()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        make_window();
        TestStation *station = running_station(QStringLiteral("COM5"), TestStation::ConfigureTest, 1);
        QVERIFY(station);
        if (!before.isEmpty())
            type_into(station->ui->leSerialNumber, before);
        window->refresh_legend_grid();
        QLabel &label = station->serial_number_label;
        QCOMPARE(label.text(), before);

        type_into(station->ui->leSerialNumber, typed);
        QCOMPARE(label.text(), typed);
        QCOMPARE(label.parentWidget(), static_cast<QWidget *>(window->legend_canvas));
        QLabel alone(typed);
        alone.setFont(label.font());
        QCOMPARE(label.width(), alone.minimumSizeHint().width());
        QVERIFY(label.width() >= QFontMetrics(label.font()).horizontalAdvance(typed));
        // A rebuild would not place it otherwise (give or take the rounding
        // of its vertical centre).
        const QRect typed_geometry = label.geometry();
        window->refresh_legend_grid();
        QCOMPARE(label.x(), typed_geometry.x());
        QCOMPARE(label.size(), typed_geometry.size());
        QVERIFY(std::abs(label.y() - typed_geometry.y()) <= 1);
    }

    // A new series where a closed station's used to be: the hover names the
    // new series' own point, not one at the old one's pixels. Both lines are
    // smoothed (several points to a window), start and end alike and span
    // the same ranges, so only the points between tell them apart.
    void hover_after_a_series_takes_a_closed_ones_place()
    {
        make_window();
        window->ui->cbSmoothVoltageChart->setChecked(true);
        PaintBox *canvas = window->voltage_canvas;
        // Old: 0 Ah, then 2.01 to 3 Ah with a peak at 2.5 Ah. New: 0 to 3 Ah
        // evenly with a peak at 0.09 Ah.
        QVector<QPointF> old_points{{0.0, 10.0}};
        QVector<QPointF> new_points;
        for (int i = 1; i <= 100; ++i)
            old_points << QPointF(2.0 + 0.01 * i, i == 50 ? 30.0 : 10.0);
        for (int i = 0; i <= 100; ++i)
            new_points << QPointF(0.03 * i, i == 3 ? 30.0 : 10.0);
        TestStation *closing = add_station();
        QVERIFY(closing);
        TestCycle *cycle = add_cycle(*closing, old_points);
        paint(canvas);
        put_cursor(canvas, cycle->voltage_series.to_pixel(old_points.at(50).x(), 30.0));
        paint(canvas);
        QVERIFY(canvas->toolTip().endsWith(QStringLiteral("2.5 Ah, 30 V")));

        // The cycle record outlives its station, so that the new series lies
        // where the old one did.
        put_cursor(canvas, QPoint(-50, -50));
        closing->cycles.removeOne(cycle);
        closing->current_cycle = nullptr;
        closing->ui->pbClose->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(test_stations.isEmpty());
        paint(canvas);

        TestStation *station = add_station();
        QVERIFY(station);
        Series &series = cycle->voltage_series;
        series.~Series();
        new (&series) Series;
        series.set_axes(&voltage_chart.bottom_axis, &voltage_chart.left_axis);
        for (const QPointF &p : new_points)
            series.add_point(p.x(), p.y());
        station->cycles.append(cycle);
        station->serial_number_label.setText(QStringLiteral("SN-NEW"));
        window->refresh_legend_grid();
        paint(canvas);
        put_cursor(canvas, series.to_pixel(new_points.at(3).x(), 30.0));
        paint(canvas);
        QCOMPARE(canvas->toolTip(), station->name() + QStringLiteral(":1\nSN-NEW\n0.09 Ah, 30 V"));
    }
};

QTEST_MAIN(TestMainWindowStations)
#include "tst_mainwindowstations.moc"
