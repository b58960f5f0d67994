#pragma once

#include "model/TodoAppearanceStore.h"
#include "model/TodoCharacterState.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// The character's picture in one pose, first match wins: the user's own
// picture for the pose, the built-in picture of that name, the drawn
// placeholder face. Every variant gets a soft drop shadow. A value; any
// thread (the built-in pictures are read once, on first use, into a shared
// table).
class CharacterImage
{
public:
    enum class Source { custom, builtIn, placeholder };

    // Shadow: black at opacity 0.18, blur radius 8, moved 5 points down.
    static constexpr double shadowOpacity = 0.18;
    static constexpr double shadowRadius = 8;
    static constexpr double shadowOffsetY = 5;

    // `devicePixelRatio` picks the resolution of a built-in picture.
    CharacterImage(TodoCharacterState state, const TodoAppearanceStore::CharacterImages &customImages,
                   double devicePixelRatio = 1);

    TodoCharacterState state() const { return m_state; }
    Source source() const { return m_source; }
    // "사용자가 선택한 Todo 캐릭터" for the user's picture, else "Todo character".
    QString accessibleLabel() const;
    // Identifies the pixels render() would produce for the same size and
    // scale, so a caller can keep the result until this changes.
    qint64 cacheKey() const;

    // The picture scaled to fit a square of `side` points, with its shadow,
    // at `devicePixelRatio` (the image carries that ratio). It is larger
    // than the square by margin() on every side: draw it at the square's top
    // left minus margin() in both axes.
    QImage render(double side, double devicePixelRatio) const;
    static double margin();

    // The built-in picture of a pose, drawn for 172 points: the 1x file for
    // a pixel ratio up to 1, else the 2x one (each falling back to the
    // other), or a null image when the program carries none that reads.
    static QImage builtInPicture(TodoCharacterState state, double devicePixelRatio);
    // The round face used when there is no picture at all; independent of
    // the pose.
    static void paintPlaceholder(QPainter &painter, const QRectF &square);

private:
    void paintPicture(QPainter &painter, const QRectF &square, double devicePixelRatio) const;

    TodoCharacterState m_state;
    Source m_source;
    QImage m_picture;
};
