#pragma once

#include <QFont>

// The program's one typeface: NanumSquareRound, falling back to Noto Sans CJK
// KR where it is missing. Sizes are in logical pixels (a point on the
// screen at scale 1) and rounded to whole pixels, so text lines up with the
// pixel grid at every device pixel ratio.
QFont roundedFont(double pixelSize, QFont::Weight weight = QFont::Normal);
