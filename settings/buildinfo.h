#pragma once

#include <QString>

// The build this application reports in the window title, the About box, the
// data log's charge section headers and the PDF report footer.
extern const QString build_id;    // "58751da"
extern const QString build_date;  // "Apr 16 2020"
