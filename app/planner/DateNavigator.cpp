#include "planner/DateNavigator.h"

#include "ui/ElidedTextButton.h"
#include "ui/SymbolButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DateNavigator::DateNavigator(const QString &subtitle, const QString &previousName, const QString &nextName,
                             QWidget *parent)
    : QWidget(parent),
      m_title(new QLabel(this)),
      m_subtitle(new QLabel(subtitle, this)),
      m_previous(new SymbolButton(Symbol::chevronLeft, previousName, this)),
      m_today(new ElidedTextButton(this)),
      m_next(new SymbolButton(Symbol::chevronRight, nextName, this))
{
    m_previous->setToolTip(previousName);
    m_next->setToolTip(nextName);
    m_today->setFullText(QStringLiteral("오늘"));
    m_today->setTextAlignment(Qt::AlignCenter);
    m_today->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle->setTextFormat(Qt::PlainText);

    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(0);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(m_previous);
    row->addWidget(m_today);
    row->addWidget(m_next);

    connect(m_previous, &QAbstractButton::clicked, this, &DateNavigator::previousRequested);
    connect(m_today, &QAbstractButton::clicked, this, &DateNavigator::todayRequested);
    connect(m_next, &QAbstractButton::clicked, this, &DateNavigator::nextRequested);
}

void DateNavigator::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setAccessibleName(title);
}

QString DateNavigator::title() const
{
    return m_title->text();
}

QString DateNavigator::subtitle() const
{
    return m_subtitle->text();
}

void DateNavigator::setPlannerStyle(const PlannerStyle &style)
{
    const ThemePalette &palette = style.palette;
    m_title->setFont(style.font(16, QFont::Black));
    m_subtitle->setFont(style.font(9, QFont::Bold));
    QPalette colours = m_title->palette();
    colours.setColor(QPalette::WindowText, palette.primaryText);
    m_title->setPalette(colours);
    colours.setColor(QPalette::WindowText, palette.accent);
    m_subtitle->setPalette(colours);
    for (SymbolButton *arrow : {m_previous, m_next}) {
        arrow->setColor(palette.accent);
        arrow->setSymbolSize(style.px(11), style.px(5));
        arrow->setBold(true);
    }
    m_today->setLook(style.font(10, QFont::DemiBold), palette.accent);
    m_today->setMinimumHeight(m_previous->sizeHint().height());
    layout()->setSpacing(style.pxRounded(2));
}
