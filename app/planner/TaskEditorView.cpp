#include "TaskEditorView.h"

#include "AppResources.h"
#include "DateText.h"
#include "RoundedCard.h"
#include "SegmentedControl.h"
#include "Symbol.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QToolButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QStringList labels(auto values)
{
    QStringList result;
    for (auto value : values)
        result.append(label(value));
    return result;
}

} // namespace

TaskEditorView::TaskEditorView(const TodoItem &item, const QString &editorTitle, const PlannerStyle &style,
                               SaveAction onSave, std::function<void()> onCancel, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_item(item),
      m_initialForm(TaskEditorForm::from(item, QDate::currentDate())),
      m_style(style),
      m_onSave(std::move(onSave)),
      m_onCancel(std::move(onCancel))
{
    registerAppResources(); // the check and arrow of its controls
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(editorTitle);
    setAccessibleName(editorTitle);
    build(editorTitle);
    showForm(m_initialForm);
    applyStyle();
    updateVisibility();
}

TaskEditorView::~TaskEditorView() = default;

QDateEdit *TaskEditorView::makeDatePicker(const QString &accessibleName)
{
    auto *picker = new QDateEdit(this);
    picker->setAccessibleName(accessibleName);
    picker->setCalendarPopup(true);
    const QLocale locale = DateText::userLocale();
    picker->setLocale(locale);
    picker->calendarWidget()->setLocale(locale);
    picker->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    picker->calendarWidget()->setGridVisible(false);
    picker->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    picker->setDisplayFormat(locale.language() == QLocale::Korean ? QStringLiteral("yyyy년 M월 d일 (ddd)")
                                                                   : locale.dateFormat(QLocale::ShortFormat));
    return picker;
}

QWidget *TaskEditorView::makeDetails(const QList<std::pair<QString, QWidget *>> &rows)
{
    auto *details = new QWidget(this);
    auto *form = new QFormLayout(details);
    form->setContentsMargins(0, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const auto &[text, field] : rows) {
        auto *fieldLabel = new QLabel(text, details);
        m_fieldLabels.append(fieldLabel);
        field->setParent(details);
        form->addRow(fieldLabel, field);
    }
    return details;
}

void TaskEditorView::build(const QString &editorTitle)
{
    auto *layout = new QVBoxLayout(this);
    m_heading = new QLabel(editorTitle, this);
    layout->addWidget(m_heading);

    m_title = new QLineEdit(this);
    m_title->setPlaceholderText(QStringLiteral("할 일"));
    m_title->setAccessibleName(QStringLiteral("할 일"));
    m_project = new QLineEdit(this);
    m_project->setPlaceholderText(QStringLiteral("프로젝트 (선택)"));
    m_project->setAccessibleName(QStringLiteral("프로젝트"));
    layout->addWidget(m_title);
    layout->addWidget(m_project);

    m_priorityLabel = new QLabel(QStringLiteral("우선순위"), this);
    m_priority = new SegmentedControl(labels(allTodoPriorities), QStringLiteral("우선순위"), this);
    layout->addWidget(m_priorityLabel);
    layout->addWidget(m_priority);

    m_hasSchedule = new QCheckBox(QStringLiteral("날짜 배치"), this);
    m_scheduledDate = makeDatePicker(QStringLiteral("날짜"));
    m_period = new SegmentedControl(labels(allDayPeriods), QStringLiteral("시간대"), this);
    m_startTime = new QTimeEdit(this);
    m_startTime->setAccessibleName(QStringLiteral("시작 시각"));
    m_startTime->setLocale(DateText::userLocale());
    m_startTime->setDisplayFormat(DateText::userLocale().language() == QLocale::Korean ? QStringLiteral("AP h:mm")
                                                                                        : QStringLiteral("h:mm AP"));
    m_startTime->setWrapping(true);
    m_scheduleDetails = makeDetails({{QStringLiteral("날짜"), m_scheduledDate},
                                     {QStringLiteral("시간대"), m_period},
                                     {QStringLiteral("시각"), m_startTime}});
    layout->addWidget(m_hasSchedule);
    layout->addWidget(m_scheduleDetails);

    m_hasDeadline = new QCheckBox(QStringLiteral("마감"), this);
    m_deadlineDate = makeDatePicker(QStringLiteral("마감일"));
    m_deadlineDetails = makeDetails({{QStringLiteral("마감일"), m_deadlineDate}});
    layout->addWidget(m_hasDeadline);
    layout->addWidget(m_deadlineDetails);

    m_isPinned = new QCheckBox(QStringLiteral("자동 이동 금지"), this);
    layout->addWidget(m_isPinned);

    m_notesLabel = new QLabel(QStringLiteral("메모"), this);
    m_notes = new QPlainTextEdit(this);
    m_notes->setAccessibleName(QStringLiteral("메모"));
    m_notes->setTabChangesFocus(true);
    m_notes->setPlaceholderText(QStringLiteral("메모"));
    layout->addWidget(m_notesLabel);
    layout->addWidget(m_notes);

    m_cancel = new QPushButton(QStringLiteral("취소"), this);
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("저장"), this);
    m_save->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    m_fieldLabels.append({m_priorityLabel, m_notesLabel});

    connect(m_title, &QLineEdit::textChanged, this, [this] { m_save->setEnabled(this->form().canSave()); });
    connect(m_hasSchedule, &QCheckBox::toggled, this, &TaskEditorView::updateVisibility);
    connect(m_hasDeadline, &QCheckBox::toggled, this, &TaskEditorView::updateVisibility);
    connect(m_notes, &QPlainTextEdit::textChanged, this, &TaskEditorView::fitNotesHeight);
    connect(m_save, &QPushButton::clicked, this, &TaskEditorView::save);
    connect(m_cancel, &QPushButton::clicked, this, &TaskEditorView::reject);
    // A part of the day picked moves the time there; a time typed shows
    // its part of the day.
    connect(m_period, &SegmentedControl::currentIndexChanged, this, [this](int index) {
        TaskEditorForm shown = form();
        shown.choosePeriod(allDayPeriods[std::max(0, index)]);
        const QSignalBlocker blocker(m_startTime);
        m_startTime->setTime(QTime(0, 0).addSecs(shown.startMinute * 60));
    });
    connect(m_startTime, &QTimeEdit::timeChanged, this, [this] {
        const QSignalBlocker blocker(m_period);
        m_period->setCurrentIndex(int(form().dayPeriod()));
    });
    m_title->setFocus(Qt::OtherFocusReason);
}

void TaskEditorView::showForm(const TaskEditorForm &form)
{
    // Only what differs: a field set to its own text would lose its cursor.
    if (m_title->text() != form.title)
        m_title->setText(form.title);
    if (m_project->text() != form.project)
        m_project->setText(form.project);
    m_priority->setCurrentIndex(int(std::find(allTodoPriorities.begin(), allTodoPriorities.end(), form.priority) -
                                    allTodoPriorities.begin()));
    m_hasSchedule->setChecked(form.hasSchedule);
    m_scheduledDate->setDate(form.scheduledDate);
    m_startTime->setTime(QTime(0, 0).addSecs(form.startMinute * 60));
    {
        const QSignalBlocker blocker(m_period);
        m_period->setCurrentIndex(int(form.dayPeriod()));
    }
    m_hasDeadline->setChecked(form.hasDeadline);
    m_deadlineDate->setDate(form.deadlineDate);
    m_isPinned->setChecked(form.isPinned);
    if (m_notes->toPlainText() != form.notes)
        m_notes->setPlainText(form.notes);
    m_save->setEnabled(form.canSave());
}

void TaskEditorView::rebase(const TodoItem &stored)
{
    if (m_finished || stored == m_item)
        return;
    const TaskEditorForm storedForm = TaskEditorForm::from(stored, QDate::currentDate());
    const TaskEditorForm rebased = form().rebased(m_initialForm, storedForm);
    m_item = stored;
    m_initialForm = storedForm;
    if (rebased != form())
        showForm(rebased);
}

TaskEditorForm TaskEditorView::form() const
{
    return TaskEditorForm{
        .title = m_title->text(),
        .project = m_project->text(),
        .notes = m_notes->toPlainText(),
        .priority = allTodoPriorities[std::max(0, m_priority->currentIndex())],
        .hasSchedule = m_hasSchedule->isChecked(),
        .scheduledDate = m_scheduledDate->date(),
        .startMinute = m_startTime->time().hour() * 60 + m_startTime->time().minute(),
        .hasDeadline = m_hasDeadline->isChecked(),
        .deadlineDate = m_deadlineDate->date(),
        .isPinned = m_isPinned->isChecked(),
    };
}

void TaskEditorView::save()
{
    const TaskEditorForm current = form();
    if (m_finished || !current.canSave())
        return;
    m_finished = true;
    if (m_onSave)
        m_onSave(m_item, current.applied(m_item, m_initialForm));
    accept();
}

void TaskEditorView::reject()
{
    if (!m_finished) {
        m_finished = true;
        if (m_onCancel)
            m_onCancel();
    }
    QDialog::reject();
}

void TaskEditorView::updateVisibility()
{
    m_scheduleDetails->setVisible(m_hasSchedule->isChecked());
    m_deadlineDetails->setVisible(m_hasDeadline->isChecked());
    fitNotesHeight();
    adjustSize();
    if (m_owner && isVisible())
        placeOver(*m_owner);
}

void TaskEditorView::fitNotesHeight()
{
    // Two lines at first, growing with the text up to four.
    const QFontMetricsF metrics(m_notes->font());
    int lines = 0;
    for (QTextBlock block = m_notes->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 2, 4);
    const int frame = 2 * (m_notes->frameWidth() + int(m_notes->document()->documentMargin())) + m_style.pxRounded(8);
    const int height = int(std::ceil(lines * metrics.lineSpacing())) + frame;
    if (m_notes->height() != height) {
        m_notes->setFixedHeight(height);
        if (isVisible())
            adjustSize();
        if (m_owner && isVisible())
            placeOver(*m_owner);
    }
}

void TaskEditorView::applyStyle()
{
    const PlannerStyle &s = m_style;
    const ThemePalette &palette = s.palette;
    setFixedWidth(s.pxRounded(width));
    const int padding = s.pxRounded(18);
    layout()->setContentsMargins(padding, padding, padding, padding);
    layout()->setSpacing(s.pxRounded(8));

    QPalette colours = this->palette();
    const QColor solidSurface = palette.isDark ? palette.surface : QColor(Qt::white);
    colours.setColor(QPalette::Window, solidSurface);
    colours.setColor(QPalette::WindowText, palette.primaryText);
    colours.setColor(QPalette::Base, palette.isDark ? palette.surface.lighter(130) : QColor(Qt::white));
    colours.setColor(QPalette::AlternateBase, solidSurface);
    colours.setColor(QPalette::Text, palette.primaryText);
    colours.setColor(QPalette::Button, solidSurface);
    colours.setColor(QPalette::ButtonText, palette.primaryText);
    colours.setColor(QPalette::Highlight, palette.accent);
    colours.setColor(QPalette::HighlightedText, Qt::white);
    colours.setColor(QPalette::PlaceholderText, palette.secondaryText);
    setPalette(colours);

    // Every colour is in the sheet's style: Qt's styles would otherwise draw
    // light fields and black labels under the night theme.
    const auto css = [](const QColor &color) { return color.name(QColor::HexArgb); };
    const QColor fieldFill = palette.isDark ? palette.surface.lighter(135) : QColor(Qt::white);
    const QString sheet = QStringLiteral(
        "QLabel, QCheckBox { color: %1; background: transparent; }"
        "QLabel#fieldLabel { color: %2; }"
        "QLineEdit, QPlainTextEdit, QDateEdit, QTimeEdit { border: 1px solid %3; border-radius: %4px; padding: %5px %6px;"
        " background: %7; color: %1; selection-background-color: %8; selection-color: white; }"
        "QLineEdit:focus, QPlainTextEdit:focus, QDateEdit:focus, QTimeEdit:focus { border-color: %8; }"
        "QTimeEdit::up-button, QTimeEdit::down-button { width: 0px; border: none; }"
        "QDateEdit::drop-down { border: none; width: %9px; }"
        "QDateEdit::down-arrow { image: url(:/icons/chevron-down.svg); width: %10px; height: %10px; }"
        "QCheckBox { spacing: %5px; }"
        "QCheckBox::indicator { width: %10px; height: %10px; border: 1px solid %3; border-radius: %11px; background: %7; }"
        "QCheckBox::indicator:checked { background: %8; border-color: %8; image: url(:/icons/check.svg); }"
        "QCheckBox:focus { color: %8; }"
        "QPushButton#save { background: %8; color: white; border: none; border-radius: %4px; padding: %5px %12px; }"
        "QPushButton#save:disabled { background: %13; }"
        "QPushButton#save:focus { border: 2px solid %1; }"
        "QPushButton#cancel { background: transparent; color: %1; border: 1px solid %3; border-radius: %4px; padding: %5px %12px; }"
        "QPushButton#cancel:focus { border-color: %8; }"
        // The date pickers' month, in a window of its own: solid and themed.
        "QCalendarWidget { border: 1px solid %3; }"
        "QCalendarWidget QWidget { background: %7; color: %1; alternate-background-color: %7; }"
        "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %7; }"
        "QCalendarWidget QToolButton { background: transparent; color: %1; border: none; padding: %5px; }"
        "QCalendarWidget QToolButton:hover { background: %13; border-radius: %11px; }"
        "QCalendarWidget QAbstractItemView { background: %7; color: %1; selection-background-color: %8;"
        " selection-color: white; outline: none; }"
        "QCalendarWidget QAbstractItemView:disabled { color: %2; }")
        .arg(css(palette.primaryText), css(palette.secondaryText), css(palette.separator))
        .arg(s.pxRounded(7))
        .arg(s.pxRounded(5))
        .arg(s.pxRounded(8))
        .arg(css(fieldFill), css(palette.accent))
        .arg(s.pxRounded(22))
        .arg(s.pxRounded(16))
        .arg(s.pxRounded(4))
        .arg(s.pxRounded(16))
        .arg(css(ThemePalette::withOpacity(palette.accent, 0.35)));
    // Named before the sheet applies, so its rules find them.
    m_save->setObjectName(QStringLiteral("save"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    setStyleSheet(sheet);

    m_heading->setFont(s.font(18, QFont::ExtraBold));
    for (QWidget *field :
         std::initializer_list<QWidget *>{m_title, m_project, m_scheduledDate, m_startTime, m_deadlineDate, m_notes})
        field->setFont(s.font(13));
    for (QWidget *toggle : std::initializer_list<QWidget *>{m_hasSchedule, m_hasDeadline, m_isPinned})
        toggle->setFont(s.font(13, QFont::DemiBold));
    for (QLabel *fieldLabel : m_fieldLabels) {
        fieldLabel->setObjectName(QStringLiteral("fieldLabel"));
        fieldLabel->setFont(s.font(11, QFont::Bold));
    }
    m_cancel->setFont(s.font(13, QFont::DemiBold));
    m_save->setFont(s.font(13, QFont::DemiBold));
    m_priority->setPlannerStyle(s);
    m_period->setPlannerStyle(s);
    for (QDateEdit *picker : {m_scheduledDate, m_deadlineDate}) {
        QCalendarWidget &calendar = *picker->calendarWidget();
        calendar.setFont(s.font(12));
        // The month's arrows and its weekends in the theme's accent, as on
        // the planner's own calendar.
        for (const auto &[name, symbol] : {std::pair{"qt_calendar_prevmonth", Symbol::chevronLeft},
                                           std::pair{"qt_calendar_nextmonth", Symbol::chevronRight}}) {
            if (auto *arrow = calendar.findChild<QToolButton *>(QLatin1String(name)))
                arrow->setIcon(symbolIcon(symbol, palette.accent, true));
        }
        QTextCharFormat weekend;
        weekend.setForeground(palette.accent);
        calendar.setWeekdayTextFormat(Qt::Saturday, weekend);
        calendar.setWeekdayTextFormat(Qt::Sunday, weekend);
        // Its pop-up window draws its own background, whatever the sheet's.
        if (QWidget *popup = calendar.window(); popup != this) {
            popup->setAttribute(Qt::WA_TranslucentBackground, false);
            popup->setAttribute(Qt::WA_NoSystemBackground, false);
            popup->setAutoFillBackground(true);
            popup->setPalette(colours);
        }
    }
}

void TaskEditorView::placeOver(const QWidget &owner)
{
    // Inside the panel's margins: no wider than the panel, from its top, and
    // when taller than the panel, up from its bottom margin instead.
    m_owner = &owner;
    const QRect ownerFrame = owner.frameGeometry();
    const int inset = m_style.pxRounded(sheetInset);
    setFixedWidth(std::min(m_style.pxRounded(width), ownerFrame.width() - 2 * inset));
    adjustSize();
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(ownerFrame.center());
    frame.moveTop(ownerFrame.top() + inset);
    if (frame.bottom() > ownerFrame.bottom() - inset)
        frame.moveBottom(ownerFrame.bottom() - inset);
    if (const QScreen *screen = owner.screen()) {
        const QRect available = screen->availableGeometry();
        frame.moveLeft(std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() - frame.height())));
    }
    move(frame.topLeft());
}

void TaskEditorView::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    shapeToRoundedCard(*this, m_style.px(16));
}

void TaskEditorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ThemePalette &palette = m_style.palette;
    const QColor fill = palette.isDark ? palette.surface : QColor(Qt::white);
    paintRoundedCard(painter, rect(), fill, palette.separator, m_style.px(16));
}
