/*
 * Qt Test cases for PaintBox that render it into an image and feed it synthetic mouse events. They
 * check the rectangle passed through sig_paint, the rubber band child and press_point the box
 * holds during a drag, and the rectangle sig_rubberband emits on release. The drag cases are
 * data-driven: each row gives a press point, a release point and the rectangle expected both as
 * band geometry after the move and as the emitted value. Two cases parent the box to a
 * PressCounter to show that its mouse presses are accepted rather than passed upward.
 */
#include "charts/paintbox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a mouse event at a widget-local position, with the global position mapped from it; button
// is the one that changed and held is the button state after the event.
void send_mouse(QWidget *widget, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                Qt::MouseButtons held)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos.toPoint()), button, held, Qt::NoModifier);
    // sendEvent delivers synchronously, so the box's handlers have run by the time this returns
    // and the test can inspect the box at once.
    QApplication::sendEvent(widget, &event);
}

// Records whether a mouse press ever reaches the parent.
class PressCounter : public QWidget
{
public:
    // Stays zero as long as the child accepts every press, because Qt hands only an ignored mouse
    // event on to the parent.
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
        // The painter and rect are checked inside the handler, because painting happens during
        // render.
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
        // QRect's right and bottom are inclusive, so (0,0)-(299,199) is the full 300x200 widget.
        QCOMPARE(seen, QRect(QPoint(0, 0), QPoint(299, 199)));
        // The bottom-right pixel turning red shows the painter covers the last row and column of
        // the image.
        QCOMPARE(image.pixelColor(299, 199), QColor(Qt::red));
    }

    void drag_rectangle_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("release");
        QTest::addColumn<QRect>("expected");
        // Each expected rect starts at the smaller rounded coordinates and is as wide and tall as
        // the rounded difference, so its right and bottom edges lie one pixel short of the larger
        // ones; here press (50,40) and release (10,90) give left 10, top 40, right 49, bottom 89.
        QTest::newRow("up-right drag") << QPointF(50, 40) << QPointF(10, 90)
                                       << QRect(QPoint(10, 40), QPoint(49, 89));
        QTest::newRow("down-right drag") << QPointF(10, 20) << QPointF(60, 80)
                                         << QRect(QPoint(10, 20), QPoint(59, 79));
        // A click gives an empty rect whose bottom-right sits one pixel above and left of its
        // top-left.
        QTest::newRow("click") << QPointF(30, 30) << QPointF(30, 30)
                               << QRect(QPoint(30, 30), QPoint(29, 29));
        // An upward drag takes its top from the release point.
        QTest::newRow("upward drag") << QPointF(20, 80) << QPointF(70, 30)
                                     << QRect(QPoint(20, 30), QPoint(69, 79));
        QTest::newRow("up-left drag") << QPointF(90, 70) << QPointF(40, 15)
                                      << QRect(QPoint(40, 15), QPoint(89, 69));
        // Positions are rounded to whole pixels, not truncated.
        QTest::newRow("fractional") << QPointF(10.6, 20.5) << QPointF(40.4, 60.7)
                                    << QRect(QPoint(11, 21), QPoint(39, 60));
        // Rounding gives press (31,81) and release (71,31), so the rect spans 31..70 across and
        // 31..80 down.
        QTest::newRow("fractional upward drag") << QPointF(30.5, 80.6) << QPointF(70.7, 30.5)
                                                << QRect(QPoint(31, 31), QPoint(70, 80));
    }

    void drag_rectangle()
    {
        QFETCH(QPointF, press);
        QFETCH(QPointF, release);
        QFETCH(QRect, expected);
        PaintBox box;
        box.resize(200, 200);
        box.rubber_band_enabled = true;
        QSignalSpy spy(&box, &PaintBox::sig_rubberband);

        // Mirrors the rounding the box is expected to apply to the press position.
        const QPoint press_pixel(qRound(press.x()), qRound(press.y()));
        send_mouse(&box, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(box.band);
        QCOMPARE(box.band->parentWidget(), &box);
        QCOMPARE(box.press_point, press_pixel);
        // While only pressed, the band shows a single pixel, even though a click reports an empty
        // rect.
        QCOMPARE(box.band->geometry(), QRect(press_pixel, QSize(1, 1)));
        send_mouse(&box, QEvent::MouseMove, release, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(box.band->geometry(), expected);
        send_mouse(&box, QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);

        QVERIFY(!box.band);
        // No rubber band child remains once the release has been handled, so the band leaves the
        // box's children during the release itself.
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
        // With the band disabled, nothing is emitted and no band is left, yet the press is still
        // accepted, as the parent's count shows.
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
        // A second button pressed mid-drag neither replaces the band nor moves the anchor.
        send_mouse(box, QEvent::MouseButtonPress, QPoint(40, 40), Qt::RightButton,
                   Qt::LeftButton | Qt::RightButton);
        QCOMPARE(box->band, first);
        QCOMPARE(box->press_point, QPoint(10, 10));
        // Turning the band off mid-drag does not end the drag.
        box->rubber_band_enabled = false;
        // The right-button release ends the drag and reports the rect up to its position, even
        // though the left button is still held.
        send_mouse(box, QEvent::MouseButtonRelease, QPoint(40, 40), Qt::RightButton, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QRect>(), QRect(QPoint(10, 10), QPoint(39, 39)));
        // The later left release finds no drag in progress and emits nothing more.
        send_mouse(box, QEvent::MouseButtonRelease, QPoint(40, 40), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(parent.presses, 0);
    }
};

// QTEST_MAIN supplies the QApplication that widget tests need.
QTEST_MAIN(TestPaintBox)
#include "tst_paintbox.moc"
