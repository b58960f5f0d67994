#include "settings/CharacterImageCard.h"

#include "settings/SettingsControls.h"
#include "ui/CharacterImage.h"
#include "ui/RoundedCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int padding = 12;

} // namespace

CharacterImageCard::CharacterImageCard(TodoCharacterState state, const TodoAppearanceStore &appearance, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_appearance(appearance),
      m_label(new QLabel(label(state), this)),
      m_select(settingsButton(QStringLiteral("이미지 선택"), this)),
      m_reset(settingsButton(QStringLiteral("기본"), this))
{
    setAccessibleName(QStringLiteral("%1 캐릭터").arg(label(state)));
    m_label->setAlignment(Qt::AlignHCenter);
    m_select->setAccessibleName(QStringLiteral("%1 캐릭터 이미지 선택").arg(label(state)));
    m_reset->setAccessibleName(QStringLiteral("%1 캐릭터를 기본 이미지로").arg(label(state)));
    connect(m_select, &QPushButton::clicked, this, [this] { Q_EMIT selectRequested(m_state); });
    connect(m_reset, &QPushButton::clicked, this, [this] { Q_EMIT resetRequested(m_state); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(8);
    // The picture is painted here, with room below for its shadow.
    layout->addSpacing(int(pictureSide) + 6);
    layout->addWidget(m_label);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(m_select, 1);
    buttons->addWidget(m_reset);
    layout->addLayout(buttons);
    refresh();
}

void CharacterImageCard::setPlannerStyle(const PlannerStyle &style)
{
    m_style = style;
    m_label->setFont(style.font(12, QFont::DemiBold));
    for (QPushButton *button : {m_select, m_reset})
        button->setFont(style.font(11, QFont::DemiBold));
    update();
}

void CharacterImageCard::refresh()
{
    m_select->setEnabled(!m_busy);
    m_reset->setEnabled(!m_busy && m_appearance.customCharacterImages().contains(m_state));
    update();
}

void CharacterImageCard::setBusy(bool busy)
{
    m_busy = busy;
    setAccessibleDescription(busy ? QStringLiteral("이미지를 불러오는 중") : QString());
    refresh();
}

QRectF CharacterImageCard::pictureRect() const
{
    return {(width() - pictureSide) / 2, double(padding), pictureSide, pictureSide};
}

void CharacterImageCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedCard(painter, QRectF(rect()), m_style.rowFill(), m_style.palette.separator, cornerRadius);

    const double ratio = devicePixelRatioF();
    const CharacterImage picture(m_state, m_appearance.customCharacterImages(), ratio);
    const QRectF square = pictureRect();
    const double margin = CharacterImage::margin();
    painter.setOpacity(m_busy ? 0.35 : 1);
    painter.drawImage(square.topLeft() - QPointF(margin, margin), picture.render(pictureSide, ratio));
    painter.setOpacity(1);
    if (m_busy) {
        painter.setPen(m_style.palette.primaryText);
        painter.setFont(m_style.font(11, QFont::DemiBold));
        painter.drawText(square, Qt::AlignCenter, QStringLiteral("불러오는 중…"));
    }
}
