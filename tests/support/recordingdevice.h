#pragma once

#include <QBrush>
#include <QFont>
#include <QPaintDevice>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>
#include <memory>

// One drawing call as the paint engine received it, with the painter state
// that applied to it. Coordinates are logical; transform maps them to the
// device.
struct PaintRecord
{
    enum Kind { Polyline, Polygon, Lines, Rects, Ellipse, Text, Path, Pixmap };

    Kind kind = Polyline;
    QPolygonF points; // polyline or polygon vertices; line ends in pairs
    QVector<QRectF> rects; // rectangles, ellipse box, pixmap target
    QString text;
    QPointF position; // baseline start of a text
    QTransform transform;
    QPen pen;
    QBrush brush;
    QFont font;
    bool clipping = false;
    QRectF clip; // bounding rectangle of the clip, when clipping
};

class RecordingEngine;

// A paint device that draws nothing and records every call, so tests can check
// the exact geometry a painter was given (vertices, text anchors, pens).
class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QSize size = QSize(1000, 800), int dpi = 96);
    ~RecordingDevice() override;

    QPaintEngine *paintEngine() const override;

    QVector<PaintRecord> records;
    QVector<PaintRecord> of_kind(PaintRecord::Kind kind) const;
    QStringList texts() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize size;
    int dpi;
    std::unique_ptr<RecordingEngine> engine;
};
