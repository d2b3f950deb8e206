#include "charts/paintbox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSignalSpy>
#include <QtTest>

namespace {

void send_mouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Records whether a mouse press ever reaches the parent.
class PressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

} // namespace

Q_DECLARE_METATYPE(QRect)

class TestPaintBox : public QObject
{
    Q_OBJECT

private slots:
    void size_hints()
    {
        PaintBox box;
        QCOMPARE(box.sizeHint(), QSize(200, 200));
        QCOMPARE(box.minimumSizeHint(), QSize(100, 100));
        QVERIFY(!box.rubber_band_enabled);
        QVERIFY(!box.band);
    }

    void paint_reports_canvas_rect()
    {
        PaintBox box;
        box.resize(300, 200);
        int calls = 0;
        QRect seen;
        bool active = false;
        connect(&box, &PaintBox::sig_paint, [&](QPainter *painter, QRect bounds) {
            ++calls;
            seen = bounds;
            active = painter->isActive();
            painter->fillRect(bounds, Qt::red);
        });
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        box.render(&image);
        QCOMPARE(calls, 1);
        QVERIFY(active);
        QCOMPARE(seen, QRect(QPoint(0, 0), QPoint(299, 199)));
        QCOMPARE(image.pixelColor(299, 199), QColor(Qt::red));
    }

    void drag_rectangle_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("up-right drag") << QPoint(50, 40) << QPoint(10, 90)
                                       << QRect(QPoint(10, 40), QPoint(49, 89));
        QTest::newRow("down-right drag") << QPoint(10, 20) << QPoint(60, 80)
                                         << QRect(QPoint(10, 20), QPoint(59, 79));
        QTest::newRow("click") << QPoint(30, 30) << QPoint(30, 30)
                               << QRect(QPoint(30, 30), QPoint(29, 29));
    }

    void drag_rectangle()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(QRect, expected);
        PaintBox box;
        box.resize(200, 200);
        box.rubber_band_enabled = true;
        QSignalSpy spy(&box, &PaintBox::sig_rubberband);

        send_mouse(&box, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(box.band);
        QCOMPARE(box.band->parentWidget(), &box);
        QCOMPARE(box.band->geometry(), QRect(press, QSize(1, 1)));
        send_mouse(&box, QEvent::MouseMove, release, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(box.band->geometry(), expected);
        send_mouse(&box, QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);

        QVERIFY(!box.band);
        QVERIFY(box.findChildren<QRubberBand *>().isEmpty());
        QCOMPARE(spy.count(), 1);
        const QRect rect = spy.at(0).at(0).value<QRect>();
        QCOMPARE(rect, expected);
        if (press == release) {
            QCOMPARE(rect.width(), 0);
            QCOMPARE(rect.height(), 0);
        }
    }

    void disabled_canvas_emits_nothing()
    {
        PressCounter parent;
        PaintBox *box = new PaintBox(&parent);
        box->resize(100, 100);
        QSignalSpy spy(box, &PaintBox::sig_rubberband);
        send_mouse(box, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        send_mouse(box, QEvent::MouseMove, QPoint(50, 50), Qt::NoButton, Qt::LeftButton);
        send_mouse(box, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!box->band);
        QCOMPARE(parent.presses, 0);
    }

    void second_button_during_drag()
    {
        PressCounter parent;
        PaintBox *box = new PaintBox(&parent);
        box->resize(100, 100);
        box->rubber_band_enabled = true;
        QSignalSpy spy(box, &PaintBox::sig_rubberband);
        send_mouse(box, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
        QRubberBand *first = box->band;
        send_mouse(box, QEvent::MouseButtonPress, QPoint(40, 40), Qt::RightButton,
                   Qt::LeftButton | Qt::RightButton);
        QCOMPARE(box->band, first);
        QCOMPARE(box->press_point, QPoint(10, 10));
        // Turning the band off mid-drag does not end the drag.
        box->rubber_band_enabled = false;
        send_mouse(box, QEvent::MouseButtonRelease, QPoint(40, 40), Qt::RightButton, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QRect>(), QRect(QPoint(10, 10), QPoint(39, 39)));
        send_mouse(box, QEvent::MouseButtonRelease, QPoint(40, 40), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(parent.presses, 0);
    }
};

QTEST_MAIN(TestPaintBox)
#include "tst_paintbox.moc"
