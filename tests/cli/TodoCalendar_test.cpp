#include "TodoCalendarExport.h"
#include "TodoCalendarImport.h"
#include "TodoDateCoding.h"
#include "TodoState.h"
#include "TodoTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The local zone for every conversion. Times from other zones are moved into it; for example,
// 09:00 in New York in July (UTC−4) becomes 15:00 here (UTC+2).
const QTimeZone berlin("Europe/Berlin");
// Has a fractional part. Imports run at exportedAt plus an offset, so the import time never equals
// the export time.
const Instant exportedAt = 800'000'000.25;

// Every field set somewhere, the awkward cases included: times on both
// sides of a daylight-saving change, a start without a day, a duration
// beside a deadline, day texts that are not days, text that needs escaping
// and folding, extra fields of every JSON kind.
QList<TodoItem> everyShape()
{
    // The colon, commas and semicolon need escaping. The Korean title, at three UTF-8 bytes per
    // character, runs past RFC 5545's 75-octet line limit and has to be folded.
    TodoItem summer = makeTodoWithID("11111111-1111-4111-8111-111111111111",
                                     QStringLiteral("여름 회의: 분기 보고서, 예산; 인원 계획까지 정리하는 아주 긴 제목입니다 정말로"));
    summer.scheduledDate = QStringLiteral("2026-03-29");
    // Berlin's clocks jump from 02:00 to 03:00 on this day, so 03:30 is already at +02:00, as the
    // Python expectation shows.
    summer.startMinute = 3 * 60 + 30; // just after clocks went forward
    // With no deadline, this becomes a DURATION of 95×60 seconds.
    summer.durationMinutes = 95;
    // A newline, comma, semicolon and backslash all need escaping in an iCalendar TEXT value.
    summer.notes = QStringLiteral("첫 줄\n둘째 줄, 쉼표; 세미콜론 \\ 역슬래시");
    summer.project = QStringLiteral("회사");
    summer.priority = TodoPriority::critical;
    // The microseconds must survive the round trip, because the first test compares the items
    // exactly.
    summer.createdAt = 790'000'000.123456;
    summer.updatedAt = 790'000'100.987654;
    TodoItem winter = makeTodoWithID("22222222-2222-4222-8222-222222222222", QStringLiteral("겨울 일정"));
    winter.scheduledDate = QStringLiteral("2026-12-31");
    // 23:45 on 31 December is at +01:00. With a deadline set, the 45 minutes go to
    // X-ZEDAZUR-DURATION-MINUTES, since RFC 5545 does not allow DURATION beside DUE.
    winter.startMinute = 23 * 60 + 45;
    winter.deadlineDate = QStringLiteral("2027-01-02");
    winter.durationMinutes = 45;
    winter.priority = TodoPriority::high;
    winter.isPinned = true;
    TodoItem allDay = makeTodoWithID("33333333-3333-4333-8333-333333333333", QStringLiteral("하루 종일"));
    // A day without a start time becomes a DTSTART with VALUE=DATE.
    allDay.scheduledDate = QStringLiteral("2027-02-28");
    allDay.priority = TodoPriority::low;
    allDay.category = TodoCategory::life;
    // An empty string rather than no project; either way the export must carry no CATEGORIES.
    allDay.project = QString();
    TodoItem timeOnly = makeTodoWithID("44444444-4444-4444-8444-444444444444", QStringLiteral("시각만"));
    timeOnly.startMinute = 600;
    // Texts that are not valid dates. The Python reader sees no DTSTART or DUE here, yet importing
    // the export must give these texts back unchanged.
    timeOnly.scheduledDate = QStringLiteral("언젠가");
    timeOnly.deadlineDate = QStringLiteral("2026-13-40");
    timeOnly.failedCount = 3;
    timeOnly.lastFailedAt = 795'000'000.5;
    timeOnly.origin = TodoOrigin::assistant();
    // Extra fields covering a string, an object, an array, a number, a boolean and a null.
    timeOnly.extraFields = {{QStringLiteral("menuBarDotTone"), QStringLiteral("pink")},
                            {QStringLiteral("nested"), TodoJSONValue::Object{{QStringLiteral("a"), TodoJSONValue::Array{1.5, true, TodoJSONValue()}}}}};
    TodoItem archived = makeTodoWithID("55555555-5555-4555-8555-555555555555", QStringLiteral("보관함"));
    archived.archivedAt = 796'000'000.75;
    archived.category = TodoCategory::urgent;
    TodoItem done = makeTodoWithID("66666666-6666-4666-8666-666666666666", QStringLiteral("끝난 일"));
    done.isCompleted = true;
    done.deadlineDate = QStringLiteral("2026-11-30");
    done.category = TodoCategory::today;
    return TodoState({summer, winter, allDay, timeOnly, archived, done}).items;
}

QList<TodoItem> imported(const QByteArray &document, const QTimeZone &zone = berlin)
{
    const TodoCalendarImport::Reading reading = TodoCalendarImport::read(document, exportedAt + 1000, zone);
    return TodoCalendarImport::merge({}, reading.todos, exportedAt + 1000).items;
}

TEST(TodoCalendarTest, ExportThenImportIntoAnEmptyListGivesTheSameTodos)
{
    const QList<TodoItem> original = everyShape();
    const QByteArray document = TodoCalendarExport::document(original, exportedAt, berlin);
    const QList<TodoItem> back = imported(document);
    // Items are compared one at a time, so a failure names the title.
    ASSERT_EQ(back.size(), original.size());
    for (qsizetype i = 0; i < original.size(); ++i)
        EXPECT_EQ(back[i], original[i]) << original[i].title.toStdString();
    // A folded line continues after CRLF with a single space.
    EXPECT_TRUE(document.contains("\r\n ")) << "long lines are folded";
    // A timed start is written as local time under its TZID, not converted to UTC.
    EXPECT_TRUE(document.contains("DTSTART;TZID=Europe/Berlin:20260329T033000\r\n"));
    EXPECT_TRUE(document.contains("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"));
    EXPECT_TRUE(document.contains("DTSTART;VALUE=DATE:20270228\r\n"));
    EXPECT_TRUE(document.contains("X-ZEDAZUR-DURATION-MINUTES:45\r\n")) << "no DURATION beside DUE";
}

TEST(TodoCalendarTest, ImportingTheSameFileAgainChangesNothing)
{
    const QList<TodoItem> original = everyShape();
    const QByteArray document = TodoCalendarExport::document(original, exportedAt, berlin);
    const TodoCalendarImport::Reading reading = TodoCalendarImport::read(document, exportedAt + 5000, berlin);
    const TodoCalendarImport::Merge again = TodoCalendarImport::merge(original, reading.todos, exportedAt + 5000);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.changed, 0);
    EXPECT_EQ(again.unchanged, original.size());
    EXPECT_EQ(again.items, original);
}

TEST(TodoCalendarTest, AnIndependentParserReadsTheExport)
{
    const QList<TodoItem> original = everyShape();
    TestFolder folder;
    const QString file = folder.path(QStringLiteral("todos.ics"));
    // The export goes to a real file, because the script opens its path from argv.
    writeFile(file, TodoCalendarExport::document(original, exportedAt, berlin));
    // Debian's python3 with python3-icalendar, not a Python of its own.
    const char *script = R"(
import json, sys, icalendar
calendar = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
out = []
for todo in calendar.walk('VTODO'):
    def text(name):
        value = todo.get(name)
        return None if value is None else str(value)
    def when(name):
        value = todo.get(name)
        return None if value is None else value.dt.isoformat()
    categories = todo.get('CATEGORIES')
    out.append({'uid': text('UID'), 'summary': text('SUMMARY'), 'description': text('DESCRIPTION'),
                'dtstart': when('DTSTART'), 'due': when('DUE'), 'priority': int(todo.get('PRIORITY')),
                'status': text('STATUS'), 'completed': when('COMPLETED'),
                'duration': todo.get('DURATION').dt.total_seconds() if todo.get('DURATION') else None,
                'categories': [str(c) for c in categories.cats] if categories else []})
print(json.dumps(out))
)";
    // Runs the system Python, which needs the icalendar module installed. A nonzero exit fails the
    // test and shows the script's stderr.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    // Allows up to 60 seconds for the script to finish.
    ASSERT_TRUE(python.waitForFinished(60'000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray todos = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(todos.size(), original.size());

    struct Expected {
        const char *dtstart, *due;
        int priority;
        const char *status;
        double duration;
    };
    // One row per item, in everyShape order. Export priorities are critical 1, high 3, normal 5
    // and low 9. A duration of −1 means no DURATION property is expected.
    const Expected expected[] = {
        {"2026-03-29T03:30:00+02:00", nullptr, 1, "NEEDS-ACTION", 95 * 60},
        {"2026-12-31T23:45:00+01:00", "2027-01-02", 3, "NEEDS-ACTION", -1},
        {"2027-02-28", nullptr, 9, "NEEDS-ACTION", 30 * 60},
        {nullptr, nullptr, 5, "NEEDS-ACTION", -1},
        {nullptr, nullptr, 5, "CANCELLED", -1},
        {nullptr, "2026-11-30", 5, "COMPLETED", -1},
    };
    // Turns a null expectation into a JSON null, which is how the script reports a missing
    // property.
    const auto orNull = [](const char *text) { return text ? QJsonValue(QString::fromUtf8(text)) : QJsonValue(QJsonValue::Null); };
    for (qsizetype i = 0; i < original.size(); ++i) {
        const QJsonObject todo = todos[i].toObject();
        const TodoItem &item = original[i];
        SCOPED_TRACE(item.title.toStdString());
        EXPECT_EQ(todo[QStringLiteral("uid")].toString(), item.id.toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(todo[QStringLiteral("summary")].toString(), item.title);
        EXPECT_EQ(todo[QStringLiteral("description")], item.notes ? QJsonValue(*item.notes) : QJsonValue(QJsonValue::Null));
        EXPECT_EQ(todo[QStringLiteral("dtstart")], orNull(expected[i].dtstart));
        EXPECT_EQ(todo[QStringLiteral("due")], orNull(expected[i].due));
        EXPECT_EQ(todo[QStringLiteral("priority")].toInt(), expected[i].priority);
        EXPECT_EQ(todo[QStringLiteral("status")].toString(), QString::fromUtf8(expected[i].status));
        EXPECT_EQ(todo[QStringLiteral("completed")].isNull(), !item.isCompleted);
        EXPECT_EQ(todo[QStringLiteral("duration")], expected[i].duration < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(expected[i].duration));
        const QJsonArray categories = todo[QStringLiteral("categories")].toArray();
        // A non-empty project is expected as the only category. An empty or absent project gives
        // none.
        if (item.project && !item.project->isEmpty())
            EXPECT_EQ(categories, QJsonArray{*item.project});
        else
            EXPECT_TRUE(categories.isEmpty());
    }
}

// A file in the shapes other programs write: a zone with yearly rules, an
// all-day and a timed todo, UTC and date-time deadlines, a recurring todo
// and one of its exceptions, events and a journal mixed in, foreign X-
// properties and an alarm, a UID that is not a UUID, folded lines.
const char foreignCalendar[] = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Example Corp.//Other Tasks 1.0//EN
CALSCALE:GREGORIAN
X-WR-CALNAME:Tasks
BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:DAYLIGHT
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
TZNAME:EDT
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
TZNAME:EST
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
END:STANDARD
END:VTIMEZONE
BEGIN:VTODO
UID:20261201T101010Z-1234@tasks.example.com
DTSTAMP:20261201T101010Z
CREATED:20261201T101010Z
LAST-MODIFIED:20261202T080000Z
SUMMARY:Call the bank about the mortgage renewal and bring all of the paperwo
 rk that they asked for
DTSTART;TZID=America/New_York:20260710T090000
DUE;TZID=America/New_York:20260711T220000
PRIORITY:2
CATEGORIES:Finance,Home
X-APPLE-SORT-ORDER:12345
LOCATION:Main Street Branch
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Reminder
TRIGGER:-PT15M
END:VALARM
END:VTODO
BEGIN:VTODO
UID:6f9619ff-8b86-d011-b42d-00c04fc964ff
DTSTAMP:20261201T101010Z
SUMMARY:장보기
DTSTART;VALUE=DATE:20261224
DUE:20261224T150000Z
STATUS:COMPLETED
COMPLETED:20261224T160000Z
PRIORITY:9
END:VTODO
BEGIN:VTODO
UID:weekly-review@tasks.example.com
DTSTAMP:20261201T101010Z
SUMMARY:Weekly review
DTSTART:20261204T170000Z
RRULE:FREQ=WEEKLY;BYDAY=FR
END:VTODO
BEGIN:VTODO
UID:weekly-review@tasks.example.com
RECURRENCE-ID:20261211T170000Z
DTSTAMP:20261201T101010Z
SUMMARY:Weekly review (moved)
DTSTART:20261212T170000Z
END:VTODO
BEGIN:VEVENT
UID:event-1@example.com
DTSTAMP:20261201T101010Z
DTSTART:20261215T100000Z
SUMMARY:Meeting
END:VEVENT
BEGIN:VEVENT
UID:event-2@example.com
DTSTAMP:20261201T101010Z
DTSTART:20261216T100000Z
SUMMARY:Lunch
END:VEVENT
BEGIN:VJOURNAL
UID:journal-1@example.com
DTSTAMP:20261201T101010Z
SUMMARY:Notes
END:VJOURNAL
END:VCALENDAR
)";

// The raw text uses LF, so passing "\r\n" turns every line end into CRLF.
QByteArray withLineEnds(const char *text, const char *lineEnd)
{
    return QByteArray(text).replace("\n", lineEnd);
}

TEST(TodoCalendarTest, ImportsTheShapesOtherProgramsWrite)
{
    // Both line-ending styles must give the same reading.
    for (const char *lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CRLF" : "LF");
        const TodoCalendarImport::Reading reading = TodoCalendarImport::read(withLineEnds(foreignCalendar, lineEnd), exportedAt, berlin);
        ASSERT_EQ(reading.todos.size(), 3);

        const TodoItem &bank = reading.todos[0].item;
        EXPECT_EQ(bank.title, QStringLiteral("Call the bank about the mortgage renewal and bring all of the paperwork that they asked for"));
        EXPECT_EQ(bank.scheduledDate, QStringLiteral("2026-07-10")) << "09:00 in New York is 15:00 in Berlin";
        EXPECT_EQ(bank.startMinute, 15 * 60);
        // 22:00 at UTC−4 is 02:00 UTC, which is 04:00 on the 12th at Berlin's UTC+2.
        EXPECT_EQ(bank.deadlineDate, QStringLiteral("2026-07-12")) << "22:00 in New York is past midnight in Berlin";
        // PRIORITY 2 is read as high.
        EXPECT_EQ(bank.priority, TodoPriority::high);
        // The first category becomes the project, and the remaining Home is kept as a CATEGORIES
        // property for export.
        EXPECT_EQ(bank.project, QStringLiteral("Finance"));
        EXPECT_FALSE(bank.isCompleted);
        EXPECT_EQ(bank.createdAt, InstantClock::fromUnixSeconds(QDateTime(QDate(2026, 12, 1), QTime(10, 10, 10), QTimeZone::utc()).toSecsSinceEpoch()));
        EXPECT_TRUE(reading.todos[0].hasModified);
        // A UID that is not a UUID is kept under icalUID.
        EXPECT_EQ(bank.extraFields.value(QStringLiteral("icalUID")), TodoJSONValue(QStringLiteral("20261201T101010Z-1234@tasks.example.com")));
        const TodoJSONValue keptProperties = bank.extraFields.value(QStringLiteral("icalProperties"));
        const TodoJSONValue::Array *kept = keptProperties.array();
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->contains(TodoJSONValue(QStringLiteral("X-APPLE-SORT-ORDER:12345"))));
        EXPECT_TRUE(kept->contains(TodoJSONValue(QStringLiteral("LOCATION:Main Street Branch"))));
        EXPECT_TRUE(kept->contains(TodoJSONValue(QStringLiteral("CATEGORIES:Home"))));
        // The one nested component kept is the VALARM.
        EXPECT_EQ(bank.extraFields.value(QStringLiteral("icalComponents")).array()->size(), 1) << "the alarm";

        const TodoItem &shopping = reading.todos[1].item;
        EXPECT_EQ(shopping.id, QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
        EXPECT_FALSE(shopping.extraFields.contains(QStringLiteral("icalUID")));
        EXPECT_EQ(shopping.scheduledDate, QStringLiteral("2026-12-24"));
        EXPECT_FALSE(shopping.startMinute);
        // 15:00 UTC is 16:00 in Berlin in winter (UTC+1), still 24 December.
        EXPECT_EQ(shopping.deadlineDate, QStringLiteral("2026-12-24"));
        EXPECT_TRUE(shopping.isCompleted);
        EXPECT_EQ(shopping.priority, TodoPriority::low);
        // Without CREATED, createdAt is the time passed to read.
        EXPECT_EQ(shopping.createdAt, exportedAt) << "no CREATED: the import's time";

        const TodoItem &review = reading.todos[2].item;
        EXPECT_EQ(review.scheduledDate, QStringLiteral("2026-12-04"));
        // 17:00 UTC is 18:00 in Berlin in December.
        EXPECT_EQ(review.startMinute, 18 * 60);
        EXPECT_TRUE(review.extraFields.value(QStringLiteral("icalProperties")).array()->contains(
            TodoJSONValue(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=FR"))));

        // The skipped notes come in a fixed order: exceptions, events, journals, then the note
        // about the kept recurrence rule.
        EXPECT_EQ(reading.skipped,
                  (QStringList{QStringLiteral("건너뜀: 반복 할 일의 예외(RECURRENCE-ID) 1개 — 반복을 옮길 수 없어요"),
                               QStringLiteral("건너뜀: 일정(VEVENT) 2개 — 할 일이 아니에요"),
                               QStringLiteral("건너뜀: 일지(VJOURNAL) 1개 — 할 일이 아니에요"),
                               QStringLiteral("반복 규칙(RRULE)이 있는 할 일 1개는 첫 날짜로만 가져왔어요 — 규칙은 보관해 두었다가 내보낼 때 다시 써요")}));
    }
}

TEST(TodoCalendarTest, ForeignTodosSurviveAnotherRoundAndASecondImport)
{
    // The second import happens one day after the first.
    const Instant first = exportedAt, later = exportedAt + 86'400;
    const TodoCalendarImport::Reading reading = TodoCalendarImport::read(foreignCalendar, first, berlin);
    const QList<TodoItem> once = TodoCalendarImport::merge({}, reading.todos, first).items;
    const TodoCalendarImport::Merge twice =
        TodoCalendarImport::merge(once, TodoCalendarImport::read(foreignCalendar, later, berlin).todos, later);
    EXPECT_EQ(twice.added, 0);
    EXPECT_EQ(twice.changed, 0);
    EXPECT_EQ(twice.items, once) << "a todo without CREATED or LAST-MODIFIED is not touched again";

    const QByteArray exported = TodoCalendarExport::document(once, later, berlin);
    // The foreign UID, the unknown properties, the RRULE, the alarm and the extra category must
    // all be written back out.
    for (const char *kept : {"UID:20261201T101010Z-1234@tasks.example.com", "X-APPLE-SORT-ORDER:12345", "RRULE:FREQ=WEEKLY;BYDAY=FR",
                             "BEGIN:VALARM", "TRIGGER:-PT15M", "LOCATION:Main Street Branch", "CATEGORIES:Home"})
        EXPECT_TRUE(exported.contains(kept)) << kept;
    // Importing that export again gives back the same items.
    EXPECT_EQ(imported(exported), once);
}

TEST(TodoCalendarTest, AnEditInTheFileReplacesAnOlderTodoAndLosesToANewerOne)
{
    const QList<TodoItem> original = everyShape();
    TodoItem edited = original[0];
    edited.title = QStringLiteral("다른 곳에서 고친 제목");
    // The file's copy is 10 seconds newer than the one in the list.
    edited.updatedAt = original[0].updatedAt + 10;
    const QByteArray document = TodoCalendarExport::document({edited}, exportedAt, berlin);
    const auto reading = TodoCalendarImport::read(document, exportedAt, berlin);

    // The newer copy from the file replaces the list's item and is counted as changed.
    const TodoCalendarImport::Merge newer = TodoCalendarImport::merge(original, reading.todos, exportedAt);
    EXPECT_EQ(newer.changed, 1);
    EXPECT_EQ(newer.items[0], edited);

    QList<TodoItem> editedHereLater = original;
    // Here the list's copy is 10 seconds newer than the file's, so the merge keeps it and leaves
    // the list as it was.
    editedHereLater[0].updatedAt = edited.updatedAt + 10;
    const TodoCalendarImport::Merge older = TodoCalendarImport::merge(editedHereLater, reading.todos, exportedAt);
    EXPECT_EQ(older.keptNewer, 1);
    EXPECT_EQ(older.items, editedHereLater);
}

TEST(TodoCalendarTest, PriorityScaleBothWays)
{
    // iCalendar priorities as read. 0 and the out-of-range 12 give normal, 1 gives critical, 2 and
    // 4 give high, 5 gives normal, and 6 and 9 give low.
    const QList<std::pair<int, TodoPriority>> reading{
        {0, TodoPriority::normal}, {1, TodoPriority::critical}, {2, TodoPriority::high}, {4, TodoPriority::high},
        {5, TodoPriority::normal}, {6, TodoPriority::low},      {9, TodoPriority::low},  {12, TodoPriority::normal}};
    for (const auto &[number, priority] : reading) {
        const QByteArray document = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nUID:p\nSUMMARY:p\nPRIORITY:" + QByteArray::number(number)
                                  + "\nEND:VTODO\nEND:VCALENDAR\n";
        EXPECT_EQ(imported(document).value(0).priority, priority) << number;
    }
}

TEST(TodoCalendarTest, UnreadableDocumentsAreRefusedWithAKoreanReason)
{
    // Empty input, plain text and a VTODO without an enclosing VCALENDAR are each refused.
    for (const QByteArray &document : {QByteArray(), QByteArray("hello"), QByteArray("BEGIN:VTODO\nSUMMARY:x\nEND:VTODO\n")}) {
        try {
            TodoCalendarImport::read(document, exportedAt, berlin);
            // Reached only when read returns instead of throwing.
            ADD_FAILURE() << document.toStdString();
        } catch (const TodoCalendarImport::ReadError &error) {
            // All three inputs give the same Korean reason.
            EXPECT_STREQ(error.what(), "iCalendar(VCALENDAR) 문서가 아니에요");
        }
    }
}

} // namespace
