#pragma once

#include "charts/axis.h"

#include <QFont>
#include <QImage>
#include <QRect>

// An axis with its range and pixel span set, as a chart drawing leaves it.
Axis make_axis(Axis::Position position, double min, double max, int origin, int length);

// Bounding box of every pixel darker than mid grey, within area (default: the
// whole image).
QRect ink_box(const QImage &image, QRect area = QRect());

// The charts' own bundled face at this size, so that measured text is the
// same on every machine.
QFont chart_font(int point_size);
