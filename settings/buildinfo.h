#pragma once

#include <QString>

// The build this application reports in the window title, the About box, the
// data log's charge section headers and the PDF report footer. Taken when it
// is built: build_id is the checkout's short commit hash, with a "+" when the
// tracked files differ from that commit, or "58751da" without version
// control; build_date is the build's day in the form "Apr 6 2020".
extern const QString build_id;
extern const QString build_date;
