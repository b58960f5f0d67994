#include "week/TrayWeekItemRow.h"

#include "TodoReminders.h"
#include "TodoRepeat.h"
#include "ui/RoundedFont.h"
#include "ui/Symbol.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double padding = 6;
constexpr double cornerRadius = 9;
constexpr double dotSide = 7;
constexpr double dotBackdropSide = 13;
constexpr double titleSize = 10.5;
constexpr double deleteSymbolSide = 7.5;
constexpr double deleteSide = 16;
constexpr double markSide = 10;
constexpr double markSpacing = 2;
// A coming occurrence is drawn at this opacity.
constexpr double comingOpacity = 0.45;

// The row's "xmark": drawn with the delete gradient, faded by the row.
class DeleteButton : public QAbstractButton
{
public:
    explicit DeleteButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("일정 바로 삭제"));
        setFixedSize(int(deleteSide), int(deleteSide));
    }

    double opacity = 0;
    QColor focusColor = Qt::black;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        const QRectF bounds(rect());
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, isDown() ? 30 : 16));
            painter.drawEllipse(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        if (hasFocus()) {
            painter.setPen(QPen(focusColor, 1.25));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(bounds.adjusted(0.75, 0.75, -0.75, -0.75));
        }
        // The symbol as a mask, filled with the gradient.
        const double ratio = devicePixelRatioF();
        QImage layer((bounds.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            QPainter mask(&layer);
            mask.setRenderHint(QPainter::Antialiasing);
            QRectF box(0, 0, deleteSymbolSide, deleteSymbolSide);
            box.moveCenter(bounds.center());
            paintSymbol(mask, Symbol::xmark, box, Qt::black, true);
            mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QLinearGradient gradient(box.topLeft(), box.bottomRight());
            gradient.setColorAt(0, QColor(0xE0, 0x7B, 0xC4));
            gradient.setColorAt(1, QColor(0x8E, 0x7B, 0xDB));
            mask.fillRect(bounds, gradient);
        }
        painter.drawImage(QPointF(0, 0), layer);
    }
};

} // namespace

TrayWeekItemRow::TrayWeekItemRow(Callbacks callbacks, QWidget *parent)
    : QAbstractButton(parent), m_callbacks(std::move(callbacks))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_delete = new DeleteButton(this);
    m_delete->hide();
    m_delete->installEventFilter(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onEdit)
            m_callbacks.onEdit(m_item);
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onDelete)
            m_callbacks.onDelete(m_item);
    });
    m_fade.setDuration(int(fadeDuration.count()));
    m_fade.setEasingCurve(QEasingCurve::OutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setDeleteOpacity(value.toDouble()); });
}

void TrayWeekItemRow::setItem(const TodoItem &item, TrayWeekDotTone tone, bool isComing)
{
    if (m_item == item && m_tone == tone && m_isComing == isComing)
        return;
    m_item = item;
    m_tone = tone;
    m_isComing = isComing;
    m_showsBell = !TodoReminders::of(item).isEmpty();
    m_showsRepeat = TodoRepeat::of(item).has_value();
    const QString title = item.title;
    setAccessibleName(isComing ? title + QStringLiteral(" (반복 예정)") : title);
    QStringList marks;
    if (m_showsBell)
        marks.append(QStringLiteral("알림"));
    if (m_showsRepeat)
        marks.append(QStringLiteral("반복"));
    setAccessibleDescription(marks.join(QStringLiteral(", ")));
    setToolTip(title + QStringLiteral("\n클릭하여 수정"));
    m_delete->setAccessibleName(title + QStringLiteral(" 삭제"));
    updateDeleteButton();
    update();
}

void TrayWeekItemRow::setPalette(const ThemePalette &palette)
{
    m_palette = palette;
    static_cast<DeleteButton *>(m_delete)->focusColor = palette.accent;
    update();
}

bool TrayWeekItemRow::showsDeleteButton() const
{
    return !m_isComing && (m_hovering || hasFocus() || m_delete->hasFocus());
}

QSize TrayWeekItemRow::sizeHint() const
{
    const double line = QFontMetricsF(roundedFont(titleSize, QFont::DemiBold)).height();
    return {80, int(std::ceil(std::max(minimumHeight, line + 2 * padding)))};
}

QSize TrayWeekItemRow::minimumSizeHint() const
{
    return {40, sizeHint().height()};
}

void TrayWeekItemRow::updateDeleteButton()
{
    const double target = showsDeleteButton() ? 1 : 0;
    if (target > 0)
        m_delete->show();
    const double current = m_fade.state() == QAbstractAnimation::Running ? m_fade.currentValue().toDouble() : m_deleteOpacity;
    if (std::abs(m_fade.endValue().toDouble() - target) < 1e-9 && m_fade.state() == QAbstractAnimation::Running)
        return;
    m_fade.stop();
    if (std::abs(current - target) < 1e-9) {
        setDeleteOpacity(target);
        return;
    }
    m_fade.setStartValue(current);
    m_fade.setEndValue(target);
    m_fade.start();
}

void TrayWeekItemRow::setDeleteOpacity(double opacity)
{
    m_deleteOpacity = opacity;
    auto *button = static_cast<DeleteButton *>(m_delete);
    button->opacity = opacity;
    // Hidden once faded out, so a click there edits and Tab skips it.
    if (opacity <= 0 && !showsDeleteButton())
        button->hide();
    button->update();
}

bool TrayWeekItemRow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        m_hovering = true;
        updateDeleteButton();
        update();
        break;
    case QEvent::HoverLeave:
        m_hovering = false;
        updateDeleteButton();
        update();
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // After the base class has moved the focus.
        QMetaObject::invokeMethod(this, &TrayWeekItemRow::updateDeleteButton, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

bool TrayWeekItemRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_delete && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QMetaObject::invokeMethod(this, &TrayWeekItemRow::updateDeleteButton, Qt::QueuedConnection);
    return QAbstractButton::eventFilter(watched, event);
}

void TrayWeekItemRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TrayWeekItemRow::resizeEvent(QResizeEvent *)
{
    m_delete->move(width() - int(padding) - m_delete->width() + 3, (height() - m_delete->height()) / 2);
}

void TrayWeekItemRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_isComing)
        painter.setOpacity(comingOpacity);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double fillOpacity = m_item.isCompleted ? 0.54 : (m_hovering ? 0.98 : 0.88);
    painter.setPen(m_hovering ? QPen(QColor(0, 0, 0, int(0.07 * 255)), 1) : Qt::NoPen);
    painter.setBrush(m_palette.cardFill(fillOpacity * (m_palette.isDark ? 0.94 : 1)));
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
    if (hasFocus()) {
        painter.setPen(QPen(m_palette.accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    }

    const QColor toneColor = TrayWeekDotTones::color(m_tone);
    QRectF backdrop(0, 0, dotBackdropSide, dotBackdropSide);
    backdrop.moveCenter(QPointF(padding + dotBackdropSide / 2, card.center().y()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemePalette::withOpacity(toneColor, 0.22));
    painter.drawEllipse(backdrop);
    QRectF dot(0, 0, dotSide, dotSide);
    dot.moveCenter(backdrop.center());
    painter.setBrush(toneColor);
    painter.drawEllipse(dot);

    const double titleLeft = backdrop.right() + 5;
    const double markCount = (m_showsBell ? 1 : 0) + (m_showsRepeat ? 1 : 0);
    const double marksWidth = markCount * (markSide + markSpacing);
    const double titleRight = width() - padding - marksWidth -
                              (showsDeleteButton() || m_deleteOpacity > 0 ? deleteSide - 2 : 0);
    const QStaticText &title = titleText(std::max(0.0, titleRight - titleLeft));
    painter.setFont(titleFont());
    painter.setPen(m_item.isCompleted ? m_palette.secondaryText : m_palette.primaryText);
    const QPointF origin(titleLeft, (height() - title.size().height()) / 2);
    painter.drawStaticText(origin, title);
    if (m_item.isCompleted) {
        // Laid-out text carries no decorations: the strike line is drawn.
        const QFontMetricsF metrics(painter.font());
        const double y = origin.y() + metrics.ascent() - metrics.strikeOutPos();
        painter.setPen(QPen(m_palette.secondaryText, std::max(1.0, metrics.lineWidth())));
        painter.drawLine(QPointF(origin.x(), y), QPointF(origin.x() + title.size().width(), y));
    }
    QRectF mark(origin.x() + title.size().width() + markSpacing + 1, card.center().y() - markSide / 2, markSide, markSide);
    for (const auto &[shown, symbol] : {std::pair{m_showsBell, Symbol::bell}, std::pair{m_showsRepeat, Symbol::repeat}}) {
        if (!shown)
            continue;
        paintSymbol(painter, symbol, mark, m_palette.secondaryText);
        mark.translate(markSide + markSpacing, 0);
    }
}

QFont TrayWeekItemRow::titleFont() const
{
    return roundedFont(titleSize, QFont::DemiBold);
}

const QStaticText &TrayWeekItemRow::titleText(double width)
{
    // Laid out once per title and width: a popover full of rows repaints
    // without shaping its Korean text again.
    if (m_titleWidth != width || m_titleSource != m_item.title) {
        const QFont font = titleFont();
        m_titleText.setText(QFontMetricsF(font).elidedText(m_item.title, Qt::ElideRight, width));
        m_titleText.setTextFormat(Qt::PlainText);
        m_titleText.prepare(QTransform(), font);
        m_titleWidth = width;
        m_titleSource = m_item.title;
    }
    return m_titleText;
}
