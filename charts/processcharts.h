#pragma once

#include "interval.h"
#include "linechart.h"

#include <memory>

// The three charts of the process, shared by the screen and the PDF report.
// Constructed before main in the order voltage, current, internal resistance.
extern LineChart voltage_chart;
extern LineChart current_chart;
extern LineChart ir_chart;

// Zoom of the voltage canvas and of the lower (current or internal-resistance)
// canvas: null while not zoomed, else two intervals, the x range first. Pass
// .get() to LineChart::draw; reset() with a new pair replaces the old one.
extern std::unique_ptr<Interval[]> voltage_zoom;
extern std::unique_ptr<Interval[]> current_zoom;
