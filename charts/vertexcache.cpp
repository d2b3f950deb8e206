#include "vertexcache.h"

#include <algorithm>
#include <cstring>

namespace {

// Keys compare bit for bit: equal bits map to equal pixels, and a value that
// is not a number still equals itself.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_point(QPointF a, QPointF b)
{
    return same_bits(a.x(), b.x()) && same_bits(a.y(), b.y());
}

bool same_map(const Axis::PixelMap &a, const Axis::PixelMap &b)
{
    return same_bits(a.scale, b.scale) && same_bits(a.min, b.min) && same_bits(a.origin, b.origin);
}

// Points mapped between two checks for room, so that the buffers grow with
// the vertices kept rather than with the points.
constexpr int chunk = 4096;

// Maps a block of points to whole pixels, one axis at a time, in loops that
// vectorise; on processors with AVX2 four values at a time. AVX2 alone
// brings no fused multiply-add, so every pixel is rounded as before.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void map_block(const Axis::PixelMap &map_x, const Axis::PixelMap &map_y, const QPointF *points,
               int count, int *xs, int *ys)
{
    for (int k = 0; k < count; ++k)
        xs[k] = map_x(points[k].x());
    for (int k = 0; k < count; ++k)
        ys[k] = map_y(points[k].y());
}

// How many of the points, from the first, lie above x = 0: tested a few
// dozen at a time in a loop without an exit, which vectorises.
int leading_positive(const QPointF *points, int count)
{
    constexpr int step = 32;
    int i = 0;
    while (i + step <= count) {
        int all = 1;
        for (int k = 0; k < step; ++k)
            all &= points[i + k].x() > 0;
        if (!all)
            break;
        i += step;
    }
    while (i < count && points[i].x() > 0)
        ++i;
    return i;
}

// Writes vertices with the index of the point each stands for. Given an area,
// a vertex equal to the last one added is left out inside it, except the
// first two and the last (see repeat_safe_area in series.cpp).
class VertexSink
{
public:
    VertexSink(QPointF *pixels, int *indexes, int count, int last_x, int last_y, const QRect &area)
        : skipping(!area.isEmpty()),
          left(area.left()),
          top(area.top()),
          width(unsigned(area.width() - 1)),
          height(unsigned(area.height() - 1)),
          pixels(pixels),
          indexes(indexes),
          out(count),
          last_x(last_x),
          last_y(last_y)
    {
    }

    // Written without branches: which vertices repeat follows the data, and a
    // mispredicted branch per vertex would cost more than the comparisons.
    void add(int x, int y, int index)
    {
        const bool repeat = (out >= 2) & repeats(x, y, last_x, last_y);
        pixels[out] = QPointF(x, y);
        indexes[out] = index;
        out += !repeat;
        last_x = x; // a repeat equals them anyway
        last_y = y;
    }
    // Adds a block of mapped points as add() does one by one. Once two
    // vertices are out, whether a vertex repeats no longer depends on what
    // was kept, so the tests run as a loop of their own that vectorises and
    // the copying loop only stores and advances.
    void add_block(const int *xs, const int *ys, int from, int count)
    {
        int k = 0;
        for (; k < count && out < 2; ++k)
            add(xs[k], ys[k], from + k);
        if (k == count)
            return;
        unsigned char keep[chunk];
        const int start = k;
        keep[start] = !repeats(xs[start], ys[start], last_x, last_y);
        for (int j = start + 1; j < count; ++j)
            keep[j] = !repeats(xs[j], ys[j], xs[j - 1], ys[j - 1]);
        for (int j = start; j < count; ++j) {
            pixels[out] = QPointF(xs[j], ys[j]);
            indexes[out] = from + j;
            out += keep[j];
        }
        last_x = xs[count - 1];
        last_y = ys[count - 1];
    }
    void add_last(int x, int y, int index)
    {
        pixels[out] = QPointF(x, y);
        indexes[out++] = index;
    }

    bool repeats(int x, int y, int previous_x, int previous_y) const
    {
        return skipping & (x == previous_x) & (y == previous_y) & (unsigned(x - left) <= width)
               & (unsigned(y - top) <= height);
    }

    const bool skipping;
    const int left;
    const int top;
    const unsigned width;
    const unsigned height;
    QPointF *const pixels;
    int *const indexes;
    int out;
    int last_x;
    int last_y;
};

} // namespace

bool VertexCache::same_key(const Key &a, const Key &b)
{
    return a.x_axis == b.x_axis && a.y_axis == b.y_axis && same_map(a.map_x, b.map_x)
           && same_map(a.map_y, b.map_y) && a.points_mode == b.points_mode && a.plain == b.plain
           && same_bits(a.smoothing_window, b.smoothing_window) && a.skip_area == b.skip_area;
}

bool VertexCache::matches(const QVector<QPointF> &points, const Axis *x_axis, const Axis *y_axis) const
{
    return valid && x_axis == key.x_axis && y_axis == key.y_axis
           && same_map(x_axis->pixel_map(), key.map_x) && same_map(y_axis->pixel_map(), key.map_y)
           && points.size() == seen && same_point(points.first(), first_point)
           && same_point(points.last(), last_point);
}

bool VertexCache::vertices_are_points() const
{
    return key.points_mode || key.plain || (all_single && window.count == 1);
}

void VertexCache::reset(const Key &new_key)
{
    key = new_key;
    body = 0;
    drawn = 0;
    consumed = 0;
    last_x = 0;
    last_y = 0;
    all_single = true;
    edge = key.smoothing_window;
    window = Mean();
    window_index = 0;
}

void VertexCache::make_room(int more)
{
    const size_t needed = size_t(body) + size_t(more);
    if (pixels.size() >= needed)
        return;
    const size_t size = std::max(needed, pixels.size() + pixels.size() / 2);
    pixels.resize(size);
    indexes.resize(size);
}

void VertexCache::update(const QVector<QPointF> &points, const Axis *x_axis, const Axis *y_axis,
                         bool points_mode, double smoothing_window, const QRect &skip_area)
{
    if (points.isEmpty()) {
        valid = false;
        drawn = 0;
        return;
    }
    Key wanted;
    wanted.x_axis = x_axis;
    wanted.y_axis = y_axis;
    wanted.map_x = x_axis->pixel_map();
    wanted.map_y = y_axis->pixel_map();
    wanted.points_mode = points_mode;
    if (!points_mode) {
        wanted.plain = smoothing_window > points.last().x();
        wanted.smoothing_window = smoothing_window;
        wanted.skip_area = skip_area;
    }
    const bool appended = valid && same_key(wanted, key) && points.size() >= seen
                          && same_point(points.first(), first_point)
                          && same_point(points.at(seen - 1), last_point);
    if (!appended)
        reset(wanted);
    if (points_mode)
        add_dots(points, points.size());
    else
        add_lines(points, points.size());
    seen = points.size();
    first_point = points.first();
    last_point = points.last();
    valid = true;
}

void VertexCache::add_dots(const QVector<QPointF> &points, int end)
{
    make_room(end - consumed);
    const Axis::PixelMap map_x = key.map_x;
    const Axis::PixelMap map_y = key.map_y;
    for (int i = consumed; i < end; ++i) {
        pixels[size_t(i)] = QPointF(map_x(points[i].x()), map_y(points[i].y()));
        indexes[size_t(i)] = i;
    }
    body = drawn = consumed = end;
}

void VertexCache::add_lines(const QVector<QPointF> &points, int end)
{
    const Axis::PixelMap map_x = key.map_x;
    const Axis::PixelMap map_y = key.map_y;
    const QPointF *const data = points.constData();
    // Plain lines pass through every point: the body takes all but the last,
    // which the tail adds as the line's end.
    const int body_end = key.plain ? end - 1 : end;
    const double step = key.smoothing_window;
    // With no smoothing each point above 0 closes the window that its
    // predecessor holds alone, which gives the predecessor's own pixel: one
    // plain loop maps them.
    const bool direct = !key.plain && step == 0;

    // The smoothing state lives in locals while the loops run: kept in
    // registers, not reloaded after every store of a vertex.
    Mean open = window;
    int open_index = window_index;
    double next_edge = edge;
    bool single = all_single;
    int xs[chunk];
    int ys[chunk];
    while (true) {
        const int stop = std::min(body_end, consumed + chunk);
        make_room(stop - consumed + 3);
        VertexSink sink(pixels.data(), indexes.data(), body, last_x, last_y, key.skip_area);
        const auto add = [&](QPointF p, int index) { sink.add(map_x(p.x()), map_y(p.y()), index); };
        int i = consumed;
        if (i == 0 && !key.plain && i < stop)
            add(data[0], 0);
        // Maps points [from, from + count) and adds them as vertices.
        const auto add_block = [&](int from, int count) {
            map_block(map_x, map_y, data + from, count, xs, ys);
            sink.add_block(xs, ys, from, count);
        };
        if (key.plain) {
            add_block(i, stop - i);
            i = stop;
        } else {
            while (i < stop) {
                if (direct && open.count == 1) {
                    const int run_end = i + leading_positive(data + i, stop - i);
                    add_block(i - 1, run_end - i);
                    i = run_end;
                    open = Mean();
                    open.add(data[i - 1]);
                    open_index = i - 1;
                    if (i == stop)
                        break;
                }
                // The window edge is an absolute x that advances one window per
                // point crossing it, so after a wide gap single points close
                // windows until the edge catches up with the data.
                const QPointF p = data[i];
                if (p.x() > next_edge) {
                    if (open.count > 0) {
                        single &= open.count == 1;
                        add(open.value(), open_index);
                    }
                    open = Mean();
                    open_index = i;
                    next_edge += step;
                }
                open.add(p);
                ++i;
            }
        }
        consumed = i;
        body = sink.out;
        last_x = sink.last_x;
        last_y = sink.last_y;
        window = open;
        window_index = open_index;
        edge = next_edge;
        all_single = single;
        if (consumed < body_end)
            continue;

        // The tail goes after the body and is written afresh by every drawing.
        if (!key.plain)
            add(open.value(), open_index);
        const QPointF p = data[end - 1];
        sink.add_last(map_x(p.x()), map_y(p.y()), end - 1);
        drawn = sink.out;
        return;
    }
}
