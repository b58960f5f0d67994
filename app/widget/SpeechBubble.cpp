#include "widget/SpeechBubble.h"

#include "ui/RoundedFont.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

constexpr double horizontalPadding = 14;
constexpr double textFrameHeight = 44.88;
constexpr double textTopPadding = 3.3;
constexpr int maximumLines = 2;
const QColor strokeColor = QColor::fromRgbF(0, 0, 0, 0.86f);
constexpr double strokeWidth = 1.3;
const QString ellipsis = QStringLiteral("…");

QPen outlinePen()
{
    QPen pen(strokeColor, strokeWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

SpeechBubble::SpeechBubble(TodoBubbleMessage message, QColor accentColor)
    : m_message(std::move(message)), m_accentColor(accentColor), m_width(widthFor(characterCount(m_message)))
{
    layOut();
}

SpeechBubble::~SpeechBubble() = default;

qsizetype SpeechBubble::characterCount(const TodoBubbleMessage &message)
{
    const QString text = message.text();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

double SpeechBubble::widthFor(qsizetype characterCount)
{
    return std::clamp(14.0 * double(characterCount) + 60, 148.0, 228.0);
}

QPainterPath SpeechBubble::tailPath(const QRectF &rect)
{
    QPainterPath path;
    path.moveTo(rect.left(), rect.top());
    path.lineTo(rect.right(), rect.top());
    path.lineTo(rect.center().x(), rect.bottom());
    path.closeSubpath();
    return path;
}

QRectF SpeechBubble::textFrame() const
{
    return {horizontalPadding, textTopPadding, m_width - 2 * horizontalPadding, textFrameHeight};
}

qsizetype SpeechBubble::lineCount() const
{
    return m_layout->lineCount();
}

QString SpeechBubble::shownText() const
{
    return m_layout->text();
}

void SpeechBubble::layOut()
{
    // Shrinks a whole pixel at a time: font sizes are whole pixels.
    const QString text = m_message.text();
    const int smallest = int(std::ceil(fontPixelSize * minimumScale));
    for (int pixelSize = int(fontPixelSize); pixelSize >= smallest; --pixelSize) {
        m_textScale = pixelSize / fontPixelSize;
        if (layOutText(text, m_textScale))
            return;
    }
    // Too long even at the smallest size: cut the end and mark the cut, as
    // few characters as need to go.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype end = text.size();
    while (end > 0) {
        end = finder.toPreviousBoundary();
        if (end <= 0 || layOutText(text.left(end).trimmed() + ellipsis, m_textScale))
            return;
    }
}

bool SpeechBubble::layOutText(const QString &text, double scale)
{
    const double regularSize = fontPixelSize * scale;
    m_layout = std::make_unique<QTextLayout>(text, roundedFont(regularSize));

    QTextCharFormat emphasis;
    emphasis.setFont(roundedFont(regularSize, QFont::Black));
    emphasis.setForeground(m_accentColor);
    const qsizetype emphasisStart = m_message.leading.size();
    const qsizetype emphasisEnd = std::min(emphasisStart + m_message.emphasis.size(), text.size());
    if (emphasisStart < emphasisEnd)
        m_layout->setFormats({{int(emphasisStart), int(emphasisEnd - emphasisStart), emphasis}});

    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);

    const QRectF frame = textFrame();
    double height = 0;
    bool fits = true;
    m_layout->beginLayout();
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(frame.width());
        if (m_layout->lineCount() > maximumLines)
            fits = false;
        line.setPosition({0, height});
        height += line.height();
    }
    m_layout->endLayout();
    fits = fits && height <= frame.height();

    // Centre the block of lines in the frame.
    const double top = (frame.height() - height) / 2;
    for (int index = 0; index < m_layout->lineCount(); ++index) {
        QTextLine line = m_layout->lineAt(index);
        line.setPosition(line.position() + QPointF(0, top));
    }
    return fits;
}

void SpeechBubble::paint(QPainter &painter, QPointF topLeft) const
{
    painter.save();
    painter.translate(topLeft);
    paintPicture(painter);
    painter.setPen(Qt::black);
    m_layout->draw(&painter, textFrame().topLeft());
    painter.restore();
}

QImage SpeechBubble::picture(const TodoBubbleMessage &message, QColor accentColor, double devicePixelRatio)
{
    const SpeechBubble bubble(message, accentColor);
    const QSizeF size(bubble.width() + 2 * pictureMargin, height + 2 * pictureMargin);
    QImage image((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    bubble.paint(painter, QPointF(pictureMargin, pictureMargin));
    painter.end();
    return image;
}

void SpeechBubble::paintPicture(QPainter &painter) const
{
    painter.setPen(outlinePen());
    painter.setBrush(Qt::white);
    const QRectF tail((m_width - tailSize.width()) / 2, tailTop, tailSize.width(), tailSize.height());
    painter.drawPath(tailPath(tail));
    painter.drawRoundedRect(QRectF(0, 0, m_width, rectangleHeight), cornerRadius, cornerRadius);
}
