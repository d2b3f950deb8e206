#pragma once

#include <QString>

// A family of two faces made from the bundled chart font, regular and one of
// weight Medium (Qt's 57, between regular and bold) drawn with the bold
// glyphs, so that text in weight 57 is measurably wider than in 50 on every
// machine. Returns the family, or an empty string when it cannot be added.
QString family_with_medium_face();
