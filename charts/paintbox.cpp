/*
 * Forwards each paint event's painter to sig_paint listeners. When rubber_band_enabled is set, a
 * press starts a rubber band, moves resize it, and the release deletes it and emits the dragged
 * rectangle; a non-null band marks a drag in progress.
 */
#include "charts/paintbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

namespace {

QPoint event_position(const QMouseEvent *event)
{
    const QPointF p = event->localPos();
    return QPoint(qRound(p.x()), qRound(p.y()));
}

} // namespace

PaintBox::PaintBox(QWidget *parent)
    : QWidget(parent)
{
}

QSize PaintBox::sizeHint() const
{
    return QSize(200, 200);
}

QSize PaintBox::minimumSizeHint() const
{
    return QSize(100, 100);
}

QRect PaintBox::band_rect(const QPoint &p) const
{
    // Example: a press at (10,20) and a release at (4,30) give corners (4,20) and (9,29), which is
    // a 6 by 10 rectangle.
    return QRect(QPoint(qMin(press_point.x(), p.x()), qMin(press_point.y(), p.y())),
                 QPoint(qMax(press_point.x(), p.x()) - 1, qMax(press_point.y(), p.y()) - 1));
}

// The handlers below never pass the event on: a press on a canvas must not
// reach its parent.
void PaintBox::mousePressEvent(QMouseEvent *event)
{
    // A second press during a drag is ignored, so only one band exists at a time.
    if (!rubber_band_enabled || band)
        return;
    press_point = event_position(event);
    band = new QRubberBand(QRubberBand::Rectangle, this);
    band->setGeometry(QRect(press_point, QSize(1, 1)));
    band->show();
}

void PaintBox::mouseMoveEvent(QMouseEvent *event)
{
    if (band)
        band->setGeometry(band_rect(event_position(event)));
}

void PaintBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (!band)
        return;
    QRubberBand *finished = band;
    // Cleared first, so any moves and presses that follow see no drag in progress.
    band = nullptr;
    delete finished;
    emit sig_rubberband(band_rect(event_position(event)));
}

void PaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    emit sig_paint(&painter, rect());
    painter.end();
}
