/*
 * Records painting instead of drawing it. RecordingDevice gives QPainter a RecordingEngine, which
 * follows pen, brush, font, transform and clip through state updates. Each draw call appends one
 * PaintRecord, stamped with that state, to the device's records. Integer overloads convert to
 * their floating-point forms, and metric reports the given size and dpi, so layout against the
 * device matches a real one of that size.
 */
#include "recordingdevice.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>

class RecordingEngine : public QPaintEngine
{
public:
    // With all features claimed, QPainter passes primitives straight to this engine instead of
    // emulating them through other calls.
    explicit RecordingEngine(RecordingDevice *device)
        : QPaintEngine(QPaintEngine::AllFeatures), device(device)
    {
    }

    // begin and end keep no state of their own; each draw appends to the device directly.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        const QPaintEngine::DirtyFlags flags = state.state();
        // Only the dirty parts are copied, so current keeps the latest value of each piece of
        // state across updates.
        if (flags & DirtyPen)
            current.pen = state.pen();
        if (flags & DirtyBrush)
            current.brush = state.brush();
        if (flags & DirtyFont)
            current.font = state.font();
        if (flags & DirtyTransform)
            current.transform = state.transform();
        if (flags & DirtyClipEnabled)
            current.clipping = state.isClipEnabled();
        if (flags & DirtyClipRegion) {
            current.clipping = state.clipOperation() != Qt::NoClip;
            // A clip is kept as a bounding rectangle after mapping by the transform in the same
            // state, so a rotated clip gives its enclosing box.
            current.clip = state.transform().mapRect(QRectF(state.clipRegion().boundingRect()));
        }
        if (flags & DirtyClipPath) {
            current.clipping = state.clipOperation() != Qt::NoClip;
            current.clip = state.transform().map(state.clipPath()).boundingRect();
        }
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        // PolylineMode marks an open outline; every other mode is recorded as a closed polygon.
        PaintRecord r = start(mode == PolylineMode ? PaintRecord::Polyline : PaintRecord::Polygon);
        for (int i = 0; i < count; ++i)
            r.points.append(points[i]);
        device->records.append(r);
    }

    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        QPolygonF converted;
        for (int i = 0; i < count; ++i)
            converted.append(points[i]);
        drawPolygon(converted.constData(), count, mode);
    }

    void drawLines(const QLineF *lines, int count) override
    {
        PaintRecord r = start(PaintRecord::Lines);
        for (int i = 0; i < count; ++i)
            r.points << lines[i].p1() << lines[i].p2();
        device->records.append(r);
    }

    void drawLines(const QLine *lines, int count) override
    {
        PaintRecord r = start(PaintRecord::Lines);
        for (int i = 0; i < count; ++i)
            r.points << QPointF(lines[i].p1()) << QPointF(lines[i].p2());
        device->records.append(r);
    }

    void drawRects(const QRectF *rects, int count) override
    {
        PaintRecord r = start(PaintRecord::Rects);
        for (int i = 0; i < count; ++i)
            r.rects.append(rects[i]);
        device->records.append(r);
    }

    void drawRects(const QRect *rects, int count) override
    {
        PaintRecord r = start(PaintRecord::Rects);
        for (int i = 0; i < count; ++i)
            r.rects.append(QRectF(rects[i]));
        device->records.append(r);
    }

    void drawEllipse(const QRectF &rect) override
    {
        PaintRecord r = start(PaintRecord::Ellipse);
        r.rects.append(rect);
        device->records.append(r);
    }

    void drawEllipse(const QRect &rect) override { drawEllipse(QRectF(rect)); }

    void drawPath(const QPainterPath &path) override
    {
        PaintRecord r = start(PaintRecord::Path);
        // The path is flattened to its fill polygon, so curves become straight segments and all
        // subpaths share one point list.
        r.points = path.toFillPolygon();
        device->records.append(r);
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        PaintRecord r = start(PaintRecord::Text);
        r.text = item.text();
        r.position = p;
        r.font = item.font();
        device->records.append(r);
    }

    // Only the target rectangle is kept; the pixmap and its source rectangle are dropped.
    void drawPixmap(const QRectF &target, const QPixmap &, const QRectF &) override
    {
        PaintRecord r = start(PaintRecord::Pixmap);
        r.rects.append(target);
        device->records.append(r);
    }

private:
    PaintRecord start(PaintRecord::Kind kind) const
    {
        // Copying current stamps the record with the state in force at the draw call.
        PaintRecord r = current;
        r.kind = kind;
        return r;
    }

    RecordingDevice *device;
    PaintRecord current;
};

RecordingDevice::RecordingDevice(QSize size, int dpi)
    : size(size), dpi(dpi), engine(std::make_unique<RecordingEngine>(this))
{
}

RecordingDevice::~RecordingDevice() = default;

QPaintEngine *RecordingDevice::paintEngine() const
{
    return engine.get();
}

QVector<PaintRecord> RecordingDevice::of_kind(PaintRecord::Kind kind) const
{
    QVector<PaintRecord> found;
    for (const PaintRecord &r : records)
        if (r.kind == kind)
            found.append(r);
    return found;
}

QStringList RecordingDevice::texts() const
{
    QStringList found;
    for (const PaintRecord &r : records)
        if (r.kind == PaintRecord::Text)
            found.append(r.text);
    return found;
}

int RecordingDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return size.width();
    case PdmHeight:
        return size.height();
    case PdmWidthMM:
        // Millimetres from pixels at dpi: for example, 960 px at 96 dpi gives 960 × 25.4 / 96 =
        // 254 mm.
        return qRound(size.width() * 25.4 / dpi);
    case PdmHeightMM:
        return qRound(size.height() * 25.4 / dpi);
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt's fixed scale for the scaled ratio, which matches the plain ratio of 1.
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    // Any other metric reads as 0.
    return 0;
}
