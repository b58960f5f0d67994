#include "planner/RepeatEditor.h"

#include "TimeText.h"
#include "planner/PlannerDatePicker.h"
#include "ui/SegmentedControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

using Kind = RepeatChoice::Kind;
using End = RepeatChoice::End;

const QList<Kind> kinds{Kind::none,    Kind::daily,          Kind::weekdays, Kind::weekly,
                        Kind::monthly, Kind::monthlyLastDay, Kind::yearly,   Kind::other};
const QStringList weekdayLabels{QStringLiteral("월"), QStringLiteral("화"), QStringLiteral("수"), QStringLiteral("목"),
                                QStringLiteral("금"), QStringLiteral("토"), QStringLiteral("일")};

bool hasInterval(Kind kind)
{
    return kind == Kind::daily || kind == Kind::weekly || kind == Kind::monthly || kind == Kind::monthlyLastDay ||
           kind == Kind::yearly;
}

QString intervalSuffix(Kind kind)
{
    switch (kind) {
    case Kind::daily: return QStringLiteral("일마다");
    case Kind::weekly: return QStringLiteral("주마다");
    case Kind::monthly:
    case Kind::monthlyLastDay: return QStringLiteral("개월마다");
    case Kind::yearly: return QStringLiteral("년마다");
    default: return {};
    }
}

} // namespace

RepeatEditor::RepeatEditor(const RepeatChoice &choice, QDate seriesDay, QWidget *parent)
    : QWidget(parent),
      m_choice(choice),
      m_seriesDay(seriesDay),
      m_form(new QFormLayout(this)),
      m_kind(new QComboBox(this)),
      m_interval(new QSpinBox(this)),
      m_weekdays(new SegmentedControl(weekdayLabels, QStringLiteral("요일"), this, SegmentedControl::Selection::multiple)),
      m_endRow(new QWidget(this)),
      m_end(new QComboBox(m_endRow)),
      m_until(makePlannerDatePicker(choice.untilDay.isValid() ? choice.untilDay : QDate::currentDate(),
                                    QStringLiteral("반복 끝 날짜"), m_endRow)),
      m_count(new QSpinBox(m_endRow)),
      m_fromCompletion(new QCheckBox(QStringLiteral("완료한 날부터 세기"), this))
{
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_kind->setAccessibleName(QStringLiteral("반복"));
    m_interval->setAccessibleName(QStringLiteral("간격"));
    m_interval->setRange(1, 99);
    m_end->setAccessibleName(QStringLiteral("끝"));
    m_end->addItems({QStringLiteral("없음"), QStringLiteral("날짜까지"), QStringLiteral("횟수")});
    m_count->setAccessibleName(QStringLiteral("반복 횟수"));
    m_count->setRange(1, 999);
    m_count->setSuffix(QStringLiteral("번"));
    auto *endLayout = new QHBoxLayout(m_endRow);
    endLayout->setContentsMargins(0, 0, 0, 0);
    endLayout->addWidget(m_end);
    endLayout->addWidget(m_until, 1);
    endLayout->addWidget(m_count, 1);
    m_fromCompletion->setToolTip(QStringLiteral("다음 일정을 정해진 날이 아니라 완료한 날부터 셉니다."));

    addRow(QStringLiteral("반복"), m_kind);
    addRow(QStringLiteral("간격"), m_interval);
    addRow(QStringLiteral("요일"), m_weekdays);
    addRow(QStringLiteral("끝"), m_endRow);
    m_form->addRow(m_fromCompletion);
    setChoice(choice);

    const auto edited = [this] {
        if (m_showing)
            return;
        refreshRows();
        Q_EMIT changed();
    };
    connect(m_kind, &QComboBox::currentIndexChanged, this, edited);
    connect(m_interval, &QSpinBox::valueChanged, this, edited);
    connect(m_weekdays, &SegmentedControl::checkedIndexesChanged, this, [this, edited] {
        if (m_showing)
            return;
        m_choice.weekdaysFollowDay = false;
        edited();
    });
    connect(m_end, &QComboBox::currentIndexChanged, this, edited);
    connect(m_until, &QDateEdit::dateChanged, this, edited);
    connect(m_count, &QSpinBox::valueChanged, this, edited);
    connect(m_fromCompletion, &QCheckBox::toggled, this, edited);
}

void RepeatEditor::setChoice(const RepeatChoice &choice)
{
    m_showing = true;
    m_choice = choice;
    m_kind->clear();
    // "기타" is offered only for the rule it names.
    for (Kind offered : kinds) {
        if (offered != Kind::other || choice.kind == Kind::other)
            m_kind->addItem(QString(), int(offered));
    }
    m_kind->setCurrentIndex(m_kind->findData(int(choice.kind)));
    m_interval->setValue(choice.interval);
    QList<int> indexes;
    for (int day : choice.weekdays)
        indexes.append(day - 1);
    m_weekdays->setCheckedIndexes(indexes);
    m_end->setCurrentIndex(int(choice.end));
    m_until->setDate(choice.untilDay.isValid() ? choice.untilDay : QDate::currentDate());
    m_count->setValue(choice.count);
    m_fromCompletion->setChecked(choice.fromCompletion);
    refreshKindNames();
    refreshRows();
    m_showing = false;
}

QLabel *RepeatEditor::addRow(const QString &label, QWidget *field)
{
    auto *fieldLabel = new QLabel(label, this);
    // Named before the editor's sheet first styles it.
    fieldLabel->setObjectName(QStringLiteral("fieldLabel"));
    m_labels.append(fieldLabel);
    m_form->addRow(fieldLabel, field);
    return fieldLabel;
}

RepeatChoice::Kind RepeatEditor::kind() const
{
    return Kind(m_kind->currentData().toInt());
}

RepeatChoice RepeatEditor::choice() const
{
    RepeatChoice choice = m_choice;
    choice.kind = kind();
    if (choice.kind == Kind::none)
        return choice;
    if (choice.kind != Kind::other) {
        choice.interval = m_interval->value();
        choice.weekdays.clear();
        for (int index : m_weekdays->checkedIndexes())
            choice.weekdays.append(index + 1);
        if (choice.weekdays.isEmpty() && m_seriesDay.isValid())
            choice.weekdays = {m_seriesDay.dayOfWeek()};
        if (choice.weekdaysFollowDay && m_seriesDay.isValid())
            choice.weekdays = {m_seriesDay.dayOfWeek()};
    }
    choice.end = End(m_end->currentIndex());
    choice.untilDay = m_until->date();
    choice.count = m_count->value();
    choice.fromCompletion = m_fromCompletion->isChecked();
    return choice;
}

void RepeatEditor::setSeriesDay(QDate day)
{
    m_seriesDay = day;
    if (m_choice.weekdaysFollowDay && day.isValid())
        m_weekdays->setCheckedIndexes({day.dayOfWeek() - 1});
    refreshKindNames();
}

void RepeatEditor::refreshKindNames()
{
    const QDate day = m_seriesDay.isValid() ? m_seriesDay : QDate::currentDate();
    for (int index = 0; index < m_kind->count(); ++index) {
        QString name;
        switch (Kind(m_kind->itemData(index).toInt())) {
        case Kind::none: name = QStringLiteral("안 함"); break;
        case Kind::daily: name = QStringLiteral("매일"); break;
        case Kind::weekdays: name = QStringLiteral("평일"); break;
        case Kind::weekly: name = QStringLiteral("매주"); break;
        case Kind::monthly: name = QStringLiteral("매월 %1일").arg(day.day()); break;
        case Kind::monthlyLastDay: name = QStringLiteral("매월 말일"); break;
        case Kind::yearly: name = QStringLiteral("매년 %1월 %2일").arg(day.month()).arg(day.day()); break;
        case Kind::other:
            name = m_choice.original ? QStringLiteral("기타: ") + TimeText::repeat(*m_choice.original, day, day).section(QStringLiteral(" · "), 0, 0)
                                     : QString();
            break;
        }
        m_kind->setItemText(index, name);
    }
}

void RepeatEditor::refreshRows()
{
    const Kind current = kind();
    const bool repeats = current != Kind::none;
    m_form->setRowVisible(m_interval, hasInterval(current));
    m_interval->setSuffix(intervalSuffix(current));
    m_form->setRowVisible(m_weekdays, current == Kind::weekly);
    m_form->setRowVisible(m_endRow, repeats);
    m_form->setRowVisible(m_fromCompletion, repeats);
    m_until->setVisible(m_end->currentIndex() == int(End::until));
    m_count->setVisible(m_end->currentIndex() == int(End::count));
}

void RepeatEditor::setPlannerStyle(const PlannerStyle &style)
{
    for (QWidget *field : std::initializer_list<QWidget *>{m_kind, m_interval, m_end, m_until, m_count})
        field->setFont(style.font(13));
    // The spin boxes' own text fields were polished (and given the sheet's
    // font) while their rows were laid out: they take the font themselves.
    for (QLineEdit *text : findChildren<QLineEdit *>())
        text->setFont(style.font(13));
    m_fromCompletion->setFont(style.font(13, QFont::DemiBold));
    m_weekdays->setPlannerStyle(style);
    for (QLabel *label : std::as_const(m_labels))
        label->setFont(style.font(11, QFont::Bold));
}
