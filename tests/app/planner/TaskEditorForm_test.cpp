#include "planner/TaskEditorForm.h"

#include "TodoTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QDate today(2026, 12, 13);

TodoItem scheduledTodo()
{
    TodoItem item = makeTodo(QStringLiteral("보고서 쓰기"));
    item.scheduledDate = QStringLiteral("2026-12-14");
    item.startMinute = 615;
    item.deadlineDate = QStringLiteral("2026-12-20");
    item.project = QStringLiteral("회사");
    item.notes = QStringLiteral("초안만");
    item.priority = TodoPriority::high;
    item.category = TodoCategory::life;
    item.durationMinutes = 45;
    item.failedCount = 2;
    item.extraFields.insert(QStringLiteral("menuBarDotTone"), TodoJSONValue(QStringLiteral("mint")));
    return item;
}

TEST(TaskEditorFormTest, FormStartsFromTheTodo)
{
    // Given a scheduled todo, the form shows its texts, days and exact start; absent values give empty texts and today.
    const TaskEditorForm form = TaskEditorForm::from(scheduledTodo(), today);
    EXPECT_EQ(form.title, QStringLiteral("보고서 쓰기"));
    EXPECT_EQ(form.project, QStringLiteral("회사"));
    EXPECT_TRUE(form.hasSchedule);
    EXPECT_EQ(form.scheduledDate, QDate(2026, 12, 14));
    EXPECT_EQ(form.startMinute, 615);
    EXPECT_EQ(form.dayPeriod(), DayPeriod::morning);
    EXPECT_TRUE(form.hasDeadline);
    EXPECT_EQ(form.deadlineDate, QDate(2026, 12, 20));
    EXPECT_EQ(form.priority, TodoPriority::high);

    TodoItem bare = makeTodo(QStringLiteral("메모 없는 할 일"));
    bare.scheduledDate = QStringLiteral("not a day");
    const TaskEditorForm empty = TaskEditorForm::from(bare, today);
    EXPECT_EQ(empty.project, QString());
    EXPECT_EQ(empty.notes, QString());
    EXPECT_TRUE(empty.hasSchedule);
    EXPECT_EQ(empty.scheduledDate, today);
    EXPECT_FALSE(empty.hasDeadline);
    EXPECT_EQ(empty.deadlineDate, today);
    EXPECT_EQ(empty.startMinute, 540);
    EXPECT_EQ(empty.dayPeriod(), DayPeriod::morning);

    TodoItem evening = bare;
    evening.startMinute = 1200;
    EXPECT_EQ(TaskEditorForm::from(evening, today).dayPeriod(), DayPeriod::evening);
}

TEST(TaskEditorFormTest, SaveCases)
{
    // Given edits in the form, saving gives the todo with exactly those fields changed.
    const TodoItem original = scheduledTodo();
    struct Row {
        const char *name;
        std::function<void(TaskEditorForm &)> edit;
        std::function<void(TodoItem &)> expected;
    };
    const Row rows[] = {
        {"unchanged_changes_nothing", [](TaskEditorForm &) {}, [](TodoItem &) {}},
        {"title_is_trimmed", [](TaskEditorForm &form) { form.title = QStringLiteral("  새 제목\n"); },
         [](TodoItem &item) { item.title = QStringLiteral("새 제목"); }},
        {"schedule_off_removes_day_and_time", [](TaskEditorForm &form) { form.hasSchedule = false; },
         [](TodoItem &item) {
             item.scheduledDate.reset();
             item.startMinute.reset();
         }},
        {"deadline_off_removes_it", [](TaskEditorForm &form) { form.hasDeadline = false; },
         [](TodoItem &item) { item.deadlineDate.reset(); }},
        {"blank_project_and_notes_are_absent",
         [](TaskEditorForm &form) {
             form.project = QStringLiteral("   ");
             form.notes = QStringLiteral(" \n\t ");
         },
         [](TodoItem &item) {
             item.project.reset();
             item.notes.reset();
         }},
        {"project_and_notes_trimmed",
         [](TaskEditorForm &form) {
             form.project = QStringLiteral("  집 ");
             form.notes = QStringLiteral("\n첫 줄\n둘째 줄\n");
         },
         [](TodoItem &item) {
             item.project = QStringLiteral("집");
             item.notes = QStringLiteral("첫 줄\n둘째 줄");
         }},
        {"another_day_keeps_the_exact_start",
         [](TaskEditorForm &form) { form.scheduledDate = QDate(2027, 1, 5); },
         [](TodoItem &item) { item.scheduledDate = QStringLiteral("2027-01-05"); }},
        {"evening_chosen_starts_at_19",
         [](TaskEditorForm &form) { form.choosePeriod(DayPeriod::evening); },
         [](TodoItem &item) { item.startMinute = 1140; }},
        {"the_same_period_chosen_keeps_the_exact_start",
         [](TaskEditorForm &form) { form.choosePeriod(DayPeriod::morning); },
         [](TodoItem &) {}},
        {"an_exact_time_set",
         [](TaskEditorForm &form) { form.startMinute = 19 * 60 + 30; },
         [](TodoItem &item) { item.startMinute = 1170; }},
        {"priority_and_pin",
         [](TaskEditorForm &form) {
             form.priority = TodoPriority::critical;
             form.isPinned = true;
         },
         [](TodoItem &item) {
             item.priority = TodoPriority::critical;
             item.isPinned = true;
         }},
    };
    for (const Row &row : rows) {
        const TaskEditorForm initial = TaskEditorForm::from(original, today);
        TaskEditorForm form = initial;
        row.edit(form);
        TodoItem expected = original;
        row.expected(expected);
        EXPECT_EQ(form.applied(original, initial), expected) << row.name;
    }
}

TEST(TaskEditorFormTest, UnchangedSavesKeepExactStarts)
{
    // Given todos at 19:30, 12:40 and 07:15 (from the tool or a phone), saving them unchanged keeps each start; the form shows it.
    for (const int start : {1170, 760, 435}) {
        TodoItem item = scheduledTodo();
        item.startMinute = start;
        const TaskEditorForm form = TaskEditorForm::from(item, today);
        EXPECT_EQ(form.startMinute, start);
        EXPECT_EQ(form.applied(item, form), item) << start;
    }
}

TEST(TaskEditorFormTest, ScheduleTurnedOnTakesTheShownDayAndStart)
{
    // Given a todo without a day, turning the schedule on stores the chosen day with the shown start.
    const TodoItem item = makeTodo(QStringLiteral("언젠가"));
    const TaskEditorForm initial = TaskEditorForm::from(item, today);
    TaskEditorForm form = initial;
    form.hasSchedule = true;
    form.scheduledDate = QDate(2026, 2, 3);
    form.choosePeriod(DayPeriod::afternoon);
    const TodoItem saved = form.applied(item, initial);
    EXPECT_EQ(saved.scheduledDate, QStringLiteral("2026-02-03"));
    EXPECT_EQ(saved.startMinute, 840);
}

TEST(TaskEditorFormTest, RebaseShowsTheStoredTodoWhereThePersonChangedNothing)
{
    // Given an open editor where the priority was changed, a stored change of notes and title shows; the priority stays the person's.
    const TodoItem original = scheduledTodo();
    const TaskEditorForm initial = TaskEditorForm::from(original, today);
    TaskEditorForm shown = initial;
    shown.priority = TodoPriority::critical;
    shown.title = QStringLiteral("내 제목");
    TodoItem stored = original;
    stored.notes = QStringLiteral("예약 번호 1234");
    stored.title = QStringLiteral("남의 제목");
    stored.priority = TodoPriority::low;

    const TaskEditorForm rebased = shown.rebased(initial, TaskEditorForm::from(stored, today));
    EXPECT_EQ(rebased.notes, QStringLiteral("예약 번호 1234"));
    EXPECT_EQ(rebased.title, QStringLiteral("내 제목"));
    EXPECT_EQ(rebased.priority, TodoPriority::critical);
    EXPECT_EQ(rebased.startMinute, 615);
}

TEST(TaskEditorFormTest, BlankTitlesCannotBeSaved)
{
    // Given titles of only white space, the form refuses to save; any visible character allows it.
    struct Row {
        QString title;
        bool canSave;
    };
    const Row rows[] = {{QString(), false}, {QStringLiteral("   "), false}, {QStringLiteral("\n\t "), false},
                        {QStringLiteral("\u3000"), false}, {QStringLiteral(" 가 "), true}, {QStringLiteral("0"), true}};
    for (const Row &row : rows) {
        TaskEditorForm form;
        form.title = row.title;
        EXPECT_EQ(form.canSave(), row.canSave) << row.title.toStdString();
    }
}

TEST(TaskEditorFormTest, UnscheduledTodoStaysUnscheduled)
{
    // Given a todo without a day, the form proposes today but saving without turning the schedule on stores no day.
    TodoItem item = makeTodo(QStringLiteral("언젠가"));
    const TaskEditorForm form = TaskEditorForm::from(item, today);
    EXPECT_FALSE(form.hasSchedule);
    EXPECT_EQ(form.scheduledDate, today);
    const TodoItem saved = form.applied(item, form);
    EXPECT_FALSE(saved.scheduledDate.has_value());
    EXPECT_FALSE(saved.startMinute.has_value());
    EXPECT_EQ(saved, item);
}

} // namespace

namespace {

std::optional<TodoRepeat> repeatOf(const char *rule)
{
    TodoRepeat repeat;
    repeat.rule = *RecurrenceRule::parse(QString::fromLatin1(rule));
    return repeat;
}

TEST(RepeatChoiceTest, KindsAndTheRulesTheyWrite)
{
    // Given each choice of 반복 for a series on Monday 2026-12-14, the rule it writes; and a stored rule is read back
    // as the same choice.
    const QDate monday(2026, 12, 14);
    using Kind = RepeatChoice::Kind;
    const struct {
        const char *name;
        RepeatChoice choice;
        const char *rule; // null: no repeat
    } rows[] = {
        {"none", {}, nullptr},
        {"daily", {.kind = Kind::daily}, "FREQ=DAILY"},
        {"every third day", {.kind = Kind::daily, .interval = 3}, "FREQ=DAILY;INTERVAL=3"},
        {"weekdays", {.kind = Kind::weekdays}, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"},
        {"weekly on its own day", {.kind = Kind::weekly, .weekdays = {1}}, "FREQ=WEEKLY"},
        {"every other week on chosen days", {.kind = Kind::weekly, .interval = 2, .weekdays = {1, 3}, .weekdaysFollowDay = false},
         "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE"},
        {"monthly", {.kind = Kind::monthly}, "FREQ=MONTHLY"},
        {"last day of the month", {.kind = Kind::monthlyLastDay}, "FREQ=MONTHLY;BYMONTHDAY=-1"},
        {"yearly until a day", {.kind = Kind::yearly, .end = RepeatChoice::End::until, .untilDay = QDate(2030, 1, 1)},
         "FREQ=YEARLY;UNTIL=20300101"},
        {"five times", {.kind = Kind::daily, .end = RepeatChoice::End::count, .count = 5}, "FREQ=DAILY;COUNT=5"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<TodoRepeat> made = row.choice.repeat(monday);
        if (!row.rule) {
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(made->rule.text().toStdString(), row.rule);
        const RepeatChoice read = RepeatChoice::from(made, monday);
        EXPECT_EQ(read.kind, row.choice.kind);
        EXPECT_EQ(read.repeat(monday)->rule, made->rule);
    }
}

TEST(RepeatChoiceTest, AnUntouchedRepeatIsKeptExactlyAndAnotherRuleStaysOther)
{
    // Given stored rules that the choices would write differently, an untouched choice gives them back unchanged;
    // a rule no choice says reads as "other" and keeps its rule when only its counting changes.
    const QDate day(2026, 12, 15); // the 15th, a Tuesday
    for (const char *rule : {"FREQ=MONTHLY;BYMONTHDAY=15", "FREQ=WEEKLY;BYDAY=WE,MO", "FREQ=DAILY;UNTIL=20270101T000000Z"}) {
        SCOPED_TRACE(rule);
        std::optional<TodoRepeat> stored = repeatOf(rule);
        stored->next = QUuid::createUuid();
        EXPECT_EQ(RepeatChoice::from(stored, day).repeat(day), stored);
    }
    const std::optional<TodoRepeat> other = repeatOf("FREQ=MONTHLY;BYDAY=2TU");
    RepeatChoice choice = RepeatChoice::from(other, day);
    EXPECT_EQ(choice.kind, RepeatChoice::Kind::other);
    choice.fromCompletion = true;
    const std::optional<TodoRepeat> changed = choice.repeat(day);
    EXPECT_EQ(changed->rule, other->rule);
    EXPECT_TRUE(changed->fromCompletion);
}

TEST(RepeatChoiceTest, TheFormKeepsAFieldItCannotReadAndWritesOnlyWhatChanged)
{
    // Given a todo whose "repeat" is a rule of a later version and whose reminders are stored out of order, saving
    // the form unchanged leaves both fields exactly as they were.
    TodoItem item = scheduledTodo();
    item.extraFields.insert(TodoRepeat::extraFieldKey,
                            TodoJSONValue::Object{{QStringLiteral("rule"), QStringLiteral("FREQ=HOURLY")}});
    item.extraFields.insert(TodoReminders::extraFieldKey,
                            TodoJSONValue::Object{{QStringLiteral("minutesBefore"), TodoJSONValue::Array{10.0, 0.0}}});
    const TaskEditorForm form = TaskEditorForm::from(item, today);
    EXPECT_EQ(form.reminders.minutesBefore, (QList<int>{0, 10}));
    EXPECT_EQ(form.applied(item, form).extraFields, item.extraFields);

    TaskEditorForm changed = form;
    changed.repeat.kind = RepeatChoice::Kind::daily;
    changed.reminders.onDeadlineMorning = true;
    const TodoItem saved = changed.applied(item, form);
    EXPECT_EQ(TodoRepeat::of(saved)->rule.text(), QStringLiteral("FREQ=DAILY"));
    EXPECT_TRUE(TodoReminders::of(saved).onDeadlineMorning);
}

TEST(RepeatChoiceTest, TheFormAppliesOnlyTheRemindersOrRepeatThePersonChanged)
{
    // Given a todo whose reminders or repeat another program changed after the editor opened, the form applied onto
    // the todo as it is now carries the one field the person changed and keeps the other program's.
    const TodoItem opened = scheduledTodo();
    const TaskEditorForm initial = TaskEditorForm::from(opened, today);
    const TodoItem repeatedElsewhere = repeatOf("FREQ=WEEKLY")->appliedTo(opened);
    const TodoItem remindedElsewhere = TodoReminders{{30}, false, {}}.appliedTo(opened);

    TaskEditorForm reminded = initial;
    reminded.reminders.minutesBefore = {10};
    const TodoItem withReminder = reminded.applied(repeatedElsewhere, initial);
    EXPECT_EQ(TodoReminders::of(withReminder).minutesBefore, QList<int>{10});
    EXPECT_EQ(TodoRepeat::of(withReminder)->rule.text(), QStringLiteral("FREQ=WEEKLY"));

    TaskEditorForm repeated = initial;
    repeated.repeat.kind = RepeatChoice::Kind::daily;
    const TodoItem withRepeat = repeated.applied(remindedElsewhere, initial);
    EXPECT_EQ(TodoRepeat::of(withRepeat)->rule.text(), QStringLiteral("FREQ=DAILY"));
    EXPECT_EQ(TodoReminders::of(withRepeat).minutesBefore, QList<int>{30});

    // Rebased onto the todo as it is now, the form shows the other program's field beside the person's.
    const TaskEditorForm shown = reminded.rebased(initial, TaskEditorForm::from(repeatedElsewhere, today));
    EXPECT_EQ(shown.reminders.minutesBefore, QList<int>{10});
    EXPECT_EQ(shown.repeat.kind, RepeatChoice::Kind::weekly);
}

} // namespace
