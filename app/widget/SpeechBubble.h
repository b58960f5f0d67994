#pragma once

#include "model/TodoBubbleMessage.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QTextLayout>

#include <memory>

class QPainter;

// The speech bubble above the character: a white rounded rectangle with a
// tail pointing down, and the message in at most two centred lines, its
// emphasised part in heavy weight and the theme's accent colour. The text is
// laid out once at construction; painting only draws. Main thread only.
class SpeechBubble
{
public:
    static constexpr double height = 66;
    static constexpr double rectangleHeight = 52;
    static constexpr double cornerRadius = 18;
    static constexpr double fontPixelSize = 13;
    static constexpr double minimumScale = 0.75;
    static constexpr QSizeF tailSize{28, 18};
    static constexpr double tailTop = 46;

    SpeechBubble(TodoBubbleMessage message, QColor accentColor);
    SpeechBubble(const SpeechBubble &) = delete;
    SpeechBubble &operator=(const SpeechBubble &) = delete;
    ~SpeechBubble();

    // User-perceived characters (grapheme clusters) of the whole message.
    static qsizetype characterCount(const TodoBubbleMessage &message);
    // min(max(14 × n + 60, 148), 228) for n characters.
    static double widthFor(qsizetype characterCount);
    // A triangle pointing down: the top corners of `rect` and the middle of
    // its bottom edge.
    static QPainterPath tailPath(const QRectF &rect);

    const TodoBubbleMessage &message() const { return m_message; }
    QColor accentColor() const { return m_accentColor; }
    double width() const { return m_width; }
    // Where the text is framed, relative to the bubble's top left.
    QRectF textFrame() const;
    // The factor the text was shrunk by to fit two lines (1 when it fit;
    // never below minimumScale).
    double textScale() const { return m_textScale; }
    qsizetype lineCount() const;
    // The text as laid out: the message, shortened with "…" when it does
    // not fit two lines even at the smallest size.
    QString shownText() const;

    // Draws the bubble with its top left at `topLeft`.
    void paint(QPainter &painter, QPointF topLeft) const;

    // The bubble drawn into a picture at `devicePixelRatio` (which the
    // picture carries), larger than the bubble by `pictureMargin` on every
    // side for its outline. Any thread: the first one is drawn on a pool
    // thread while the window is made.
    static QImage picture(const TodoBubbleMessage &message, QColor accentColor, double devicePixelRatio);
    static constexpr double pictureMargin = 1;

private:
    void layOut();
    // Lays `text` out with the message's formats cut to its length; true when
    // it fits two lines of the text frame.
    bool layOutText(const QString &text, double scale);
    void paintPicture(QPainter &painter) const;

    TodoBubbleMessage m_message;
    QColor m_accentColor;
    double m_width;
    double m_textScale = 1;
    std::unique_ptr<QTextLayout> m_layout;
};
