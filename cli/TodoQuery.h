#pragma once

#include "TodoItem.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <optional>

// Which todos a listing shows and in what order: a view (the stored list,
// today, this week, overdue), which completion state, and filters by
// project, priority and search words. Works on the loaded list without
// copying it; the groups point into it.
struct TodoQuery {
    enum class View { list, today, week, overdue };
    enum class Completion { open, done, all };

    View view = View::list;
    Completion completion = Completion::open;
    std::optional<QString> project;
    std::optional<TodoPriority> priority;
    // Every word must occur in the title, the notes or the project, ignoring
    // case and Unicode composition; a word of Hangul initial consonants
    // only ("ㅇㅇ") matches the initials of the title's syllables ("우유").
    QStringList words;

    struct Group {
        enum class Kind { all, overdue, day };
        Kind kind = Kind::all;
        QDate day; // for Kind::day
        QList<const TodoItem *> items;
    };

    // The list view is one group in stored order; today puts overdue
    // deadlines first, then days left behind, then today by start time;
    // week is an overdue group and then one group per day, Monday first,
    // for the days that have todos; overdue is sorted by deadline.
    QList<Group> run(const QList<TodoItem> &items, QDate today) const;

    static bool matchesWords(const TodoItem &item, const QStringList &words);
    // An open todo whose deadline day is before today.
    static bool isOverdue(const TodoItem &item, QDate today);
};
