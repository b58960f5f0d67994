#include "ui/RoundedFont.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

QFont roundedFont(double pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("NanumSquareRound"), QStringLiteral("Noto Sans CJK KR")});
    font.setWeight(weight);
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return font;
}
