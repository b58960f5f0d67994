#include "DayTimelineScreen.h"

#include "DateNavigator.h"
#include "DateText.h"
#include "DayPeriodCard.h"
#include "PlannerDays.h"
#include "SymbolButton.h"
#include "TodoStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

DayTimelineScreen::DayTimelineScreen(const PlannerScreenContext &context, QWidget *parent)
    : PlannerDateScreen(context, 1, [](QDate date, int direction) { return PlannerDays::adding(direction, date); },
                        parent),
      m_layout(new QVBoxLayout(this)),
      m_navigator(new DateNavigator(QStringLiteral("오전 · 오후 · 저녁"), QStringLiteral("이전 날"),
                                    QStringLiteral("다음 날"), this)),
      m_entryCard(new RoundedCard(this)),
      m_entry(new QLineEdit(m_entryCard)),
      m_add(new SymbolButton(Symbol::plus, QStringLiteral("이 날에 할 일 추가하기"), m_entryCard))
{
    setAccessibleName(QStringLiteral("하루 일정"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_navigator);

    m_entry->setPlaceholderText(QStringLiteral("이 날에 할 일 추가"));
    m_entry->setAccessibleName(QStringLiteral("이 날에 할 일 추가"));
    m_entry->setFrame(false);
    m_add->setToolTip(QStringLiteral("추가"));
    m_add->setBold(true);
    m_add->setEnabled(false);
    auto *entryRow = new QHBoxLayout(m_entryCard);
    entryRow->addWidget(m_entry, 1);
    entryRow->addWidget(m_add);
    m_layout->addWidget(m_entryCard);

    for (DayPeriod period : allDayPeriods) {
        auto *card = new DayPeriodCard(period, this);
        connect(card, &DayPeriodCard::editRequested, this, &DayTimelineScreen::edit);
        connect(card, &DayPeriodCard::deleteRequested, this, [this](const QUuid &id) { store().remove(id); });
        m_cards.insert(period, card);
        m_layout->addWidget(card, 1);
    }

    // The entry takes the focus the panel gives the screen: typing adds to
    // the shown day. Up and Down still page through the days from it.
    setFocusProxy(m_entry);
    connect(m_entry, &QLineEdit::returnPressed, this, [this] { addForDay(); });
    connect(m_add, &QAbstractButton::clicked, this, [this] { addForDay(); });
    connect(m_entry, &QLineEdit::textChanged, this, [this](const QString &text) { m_add->setEnabled(!text.isEmpty()); });
    connectNavigator(*m_navigator);
    start();
}

QList<TodoItem> DayTimelineScreen::items(const QList<TodoItem> &todos, const QString &dayKey)
{
    QList<TodoItem> day;
    for (const TodoItem &item : todos) {
        if (!item.isCompleted && !item.archivedAt && item.scheduledDate == dayKey)
            day.append(item);
    }
    std::stable_sort(day.begin(), day.end(), [](const TodoItem &a, const TodoItem &b) {
        const qint64 startA = a.startMinute.value_or(-1);
        const qint64 startB = b.startMinute.value_or(-1);
        if (startA != startB)
            return startA < startB;
        return rank(a.priority) > rank(b.priority);
    });
    return day;
}

QList<TodoItem> DayTimelineScreen::periodItems(const QList<TodoItem> &dayItems, DayPeriod period)
{
    QList<TodoItem> part;
    std::copy_if(dayItems.begin(), dayItems.end(), std::back_inserter(part),
                 [period](const TodoItem &item) { return dayPeriod(item.startMinute) == period; });
    return part;
}

QString DayTimelineScreen::dayTitle(QDate date)
{
    return DateText::monthDayWeekday(date);
}

void DayTimelineScreen::addForDay(const QDateTime &now)
{
    // The store refuses a title that is blank after trimming.
    store().add(m_entry->text(), TodoCategory::general, PlannerDays::key(date()), proposedStartMinute(date(), now), 30,
                TodoOrigin::manual());
    m_entry->clear();
    m_entry->setFocus(Qt::OtherFocusReason);
}

void DayTimelineScreen::refresh()
{
    m_navigator->setTitle(dayTitle(date()));
    const QList<TodoItem> day = items(store().state().items, PlannerDays::key(date()));
    for (DayPeriodCard *card : std::as_const(m_cards))
        card->setItems(periodItems(day, card->period()));
}

void DayTimelineScreen::applyStyle()
{
    const PlannerStyle &s = style();
    const ThemePalette &palette = s.palette;
    m_layout->setSpacing(s.pxRounded(8));
    m_navigator->setPlannerStyle(s);
    m_entryCard->setLook(s.entryFill(), ThemePalette::withOpacity(palette.accent, 0.2), s.px(11));
    m_entryCard->layout()->setContentsMargins(s.pxRounded(10), s.pxRounded(7), s.pxRounded(7), s.pxRounded(7));
    m_entry->setFont(s.font(12));
    m_entry->setPalette(s.entryFieldPalette(m_entry->palette()));
    m_add->setColor(palette.accent);
    m_add->setSymbolSize(s.px(10), s.px(4));
    for (DayPeriodCard *card : std::as_const(m_cards))
        card->setPlannerStyle(s);
}
