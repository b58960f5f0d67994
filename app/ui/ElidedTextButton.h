#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>


// A borderless text button on one line: a todo's title on the day, week and
// month screens, the navigator's "오늘". Text that does not fit is cut with
// "…" and then shown whole in the tooltip (otherwise the tooltip is the one
// set with setToolTip). It can be struck through and lead with a small dot.
// Its accessible name is its whole text. It takes keyboard focus (a ring
// shows it); Space and Return click it; the pointer tints it.
class ElidedTextButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ElidedTextButton(QWidget *parent = nullptr);

    void setLook(const QFont &font, const QColor &color);
    // A line through the text in `color`; an invalid colour draws none.
    void setStrikeColor(const QColor &color);
    // A dot before the text; an invalid colour draws none.
    void setDotColor(const QColor &color);
    void setTextAlignment(Qt::Alignment alignment);
    // Sets the text and, with it, the accessible name.
    void setFullText(const QString &text);

    // True when the text is cut at the current width.
    bool isElided() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF textRect() const;
    double dotSpace() const;

    QFont m_font;
    QColor m_color = Qt::black;
    QColor m_strikeColor;
    QColor m_dotColor;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
