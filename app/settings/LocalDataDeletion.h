#pragma once

#include <QSettings>
#include <QString>

#include <functional>
#include <optional>

class CalendarServerSync;
class PhoneSync;
class TodoAppearanceStore;
class TodoStore;

// The settings' "모든 로컬 데이터 삭제", in this order: the todos (with the
// backups), the appearance (pictures, the kept first speech bubbles and
// choices), the phone pairing (token and settings), the calendar-server
// account (its password; its state file goes with the todos) and the
// planner's remembered section. It stops at the first step that fails and
// leaves every later one untouched; the sync steps cannot fail.
namespace LocalDataDeletion {

inline const QString completionText =
    QStringLiteral("할 일, 복구 이력, 캐릭터 이미지, 화면 설정과 연결 정보를 삭제했습니다.");

// Each step throws what its store throws (what() is the text to show).
struct Steps {
    std::function<void()> deleteTodos;
    std::function<void()> deleteAppearance;
    std::function<void()> deleteMobileSync;
    std::function<void()> deleteCalendarServerAccount;
    std::function<void()> forgetPlannerSection;
};

// What the settings window shows afterwards: the failed step's own
// description, or the completion text.
struct Outcome {
    std::optional<QString> errorMessage;
    std::optional<QString> completionMessage;
};

// The program's steps; without phone sync (calendar-server sync) its step
// does nothing. The planner's section lives in the appearance store's
// settings.
Steps stepsFor(TodoStore &store, TodoAppearanceStore &appearance, PhoneSync *mobileSync,
               CalendarServerSync *calendarSync);

Outcome run(const Steps &steps);

} // namespace LocalDataDeletion
