#pragma once

#include "axis.h"

#include <QPointF>
#include <QRect>
#include <QVector>
#include <vector>

// The pixel vertices a series last drew, with the key they were drawn under:
// both axes' mappings, the mode, the smoothing window and the area where
// repeated vertices may be left out (which follows the painter: its device,
// clip, transform and pen). Under an unchanged key only the points appended
// since are mapped, continuing from the last vertex kept; any other change
// rebuilds from the first point. Either way the vertices are exactly those a
// build from scratch gives.
class VertexCache
{
public:
    // The centroid of the points added so far, summed in the order added.
    struct Mean
    {
        double sum_x = 0;
        double sum_y = 0;
        int count = 0;

        void add(QPointF p)
        {
            sum_x += p.x();
            sum_y += p.y();
            ++count;
        }
        // A sum divided by 1 is the sum itself; most windows of a long log hold one point.
        QPointF value() const
        {
            return count == 1 ? QPointF(sum_x, sum_y) : QPointF(sum_x / count, sum_y / count);
        }
    };

    // Brings the vertices up to date with the points: the line's vertices
    // (see Series::draw) with repeats inside skip_area left out, or in
    // points_mode one centre per point.
    void update(const QVector<QPointF> &points, const Axis *x_axis, const Axis *y_axis,
                bool points_mode, double smoothing_window, const QRect &skip_area);

    // Whether the vertices still belong to these points and axes as they are now.
    bool matches(const QVector<QPointF> &points, const Axis *x_axis, const Axis *y_axis) const;

    const QPointF *vertices() const { return pixels.data(); }
    const int *point_indexes() const { return indexes.data(); }
    int count() const { return drawn; }
    // True when every vertex is the pixel of one point (no window averaged two or more).
    bool vertices_are_points() const;

private:
    struct Key
    {
        const Axis *x_axis = nullptr;
        const Axis *y_axis = nullptr;
        Axis::PixelMap map_x{0, 0, 0};
        Axis::PixelMap map_y{0, 0, 0};
        bool points_mode = false;
        bool plain = false; // lines through every point: the window lies beyond the last x
        double smoothing_window = 0;
        QRect skip_area;
    };
    static bool same_key(const Key &a, const Key &b);

    void reset(const Key &key);
    void make_room(int more);
    void add_lines(const QVector<QPointF> &points, int end);
    void add_dots(const QVector<QPointF> &points, int end);

    bool valid = false;
    Key key;
    // Points the vertices were drawn from, and the first and last of them,
    // by which a series emptied and filled again is told from one appended to.
    int seen = 0;
    QPointF first_point;
    QPointF last_point;

    // The vertices of closed windows (the body) and, after them, those the
    // last drawing added for the open window and the last point (the tail).
    std::vector<QPointF> pixels;
    std::vector<int> indexes; // the point each vertex stands for
    int body = 0;
    int drawn = 0;
    int consumed = 0; // points the body holds
    int last_x = 0;   // the last vertex added to the body, kept or left out
    int last_y = 0;
    bool all_single = true; // no closed window held more than one point

    // The smoothing state after the body: the next window edge and the open window.
    double edge = 0;
    Mean window;
    int window_index = 0; // the first point of the open window
};
