/*
 * Defines the shared charts and zoom pairs; both zooms start null (unzoomed).
 */
#include "processcharts.h"

LineChart voltage_chart;
LineChart current_chart;
LineChart ir_chart;

std::unique_ptr<Interval[]> voltage_zoom;
std::unique_ptr<Interval[]> current_zoom;
