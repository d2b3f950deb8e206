#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class QPainter;
class QRubberBand;

// A canvas that draws nothing itself: each paint event hands a painter on the
// canvas to whoever listens to sig_paint. With rubber_band_enabled a mouse drag
// shows a rubber band and reports the dragged rectangle on release.
class PaintBox : public QWidget
{
    Q_OBJECT

public:
    explicit PaintBox(QWidget *parent = nullptr);

    QPoint press_point;
    QRubberBand *band = nullptr; // a child of the canvas while dragging
    bool rubber_band_enabled = false;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The painter lives only during the emission; receivers draw at once.
    void sig_paint(QPainter *painter, QRect bounds);
    void sig_rubberband(QRect rect);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Normalised, with right and bottom one pixel inside the larger coordinate.
    QRect band_rect(const QPoint &p) const;
};
