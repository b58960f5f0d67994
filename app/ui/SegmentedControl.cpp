#include "ui/SegmentedControl.h"

#include "ui/StyleSheet.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

SegmentedControl::SegmentedControl(const QStringList &labels, const QString &accessibleName, QWidget *parent,
                                   Selection selection)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_layout(new QHBoxLayout(this))
{
    setAccessibleName(accessibleName);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    for (int index = 0; index < labels.size(); ++index) {
        auto *segment = new QPushButton(labels[index], this);
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setAccessibleName(labels[index]);
        segment->setAccessibleDescription(accessibleName);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setObjectName(index == 0 ? QStringLiteral("first")
                                          : index == labels.size() - 1 ? QStringLiteral("last") : QStringLiteral("middle"));
        segment->installEventFilter(this);
        m_group->addButton(segment, index);
        m_layout->addWidget(segment, 1);
    }
    if (selection == Selection::multiple) {
        m_group->setExclusive(false);
        connect(m_group, &QButtonGroup::idClicked, this, [this] { Q_EMIT checkedIndexesChanged(); });
        return;
    }
    m_group->setExclusive(true);
    setCurrentIndex(0);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            Q_EMIT currentIndexChanged(id);
    });
}

QList<int> SegmentedControl::checkedIndexes() const
{
    QList<int> indexes;
    for (QAbstractButton *button : m_group->buttons()) {
        if (button->isChecked())
            indexes.append(m_group->id(button));
    }
    return indexes;
}

void SegmentedControl::setCheckedIndexes(const QList<int> &indexes)
{
    for (QAbstractButton *button : m_group->buttons())
        button->setChecked(indexes.contains(m_group->id(button)));
}

int SegmentedControl::currentIndex() const
{
    return m_group->checkedId();
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (QAbstractButton *segment = m_group->button(index))
        segment->setChecked(true);
}

QList<QWidget *> SegmentedControl::segments() const
{
    QList<QWidget *> result;
    for (QAbstractButton *button : m_group->buttons())
        result.append(button);
    return result;
}

void SegmentedControl::setPlannerStyle(const PlannerStyle &style)
{
    const ThemePalette &palette = style.palette;
    const int radius = style.pxRounded(7);
    const QString sheet = QStringLiteral(
        "QPushButton { border: 1px solid %1; background: %2; color: %3; padding: %4px 0px; margin: 0px; font-weight: 600; }"
        "QPushButton#first { border-top-left-radius: %5px; border-bottom-left-radius: %5px; }"
        "QPushButton#last { border-top-right-radius: %5px; border-bottom-right-radius: %5px; }"
        "QPushButton#middle, QPushButton#last { border-left: none; }"
        "QPushButton:checked { background: %6; color: white; border-color: %6; }"
        "QPushButton:focus { border-color: %6; }")
        .arg(StyleSheet::color(palette.separator), StyleSheet::color(style.entryFill()),
             StyleSheet::color(palette.primaryText))
        .arg(style.pxRounded(4))
        .arg(radius)
        .arg(StyleSheet::color(palette.accent));
    setStyleSheet(sheet);
    for (QAbstractButton *button : m_group->buttons())
        button->setFont(style.font(12, QFont::DemiBold));
}

bool SegmentedControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            const int from = m_group->exclusive() ? currentIndex() : m_group->id(static_cast<QAbstractButton *>(watched));
            const int next = std::clamp(from + (key == Qt::Key_Left ? -1 : 1), 0, int(m_group->buttons().size()) - 1);
            if (m_group->exclusive())
                setCurrentIndex(next);
            m_group->button(next)->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
