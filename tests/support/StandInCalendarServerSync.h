#pragma once

// A calendar-server sync that asks no server: it shows the status it is
// given and records the todo lists it is told of. Header-only: for tests and
// the screenshot tools.

#include "model/CalendarServerSync.h"

class StandInCalendarServerSync final : public CalendarServerSync
{
public:
    explicit StandInCalendarServerSync(CalDAVStatus status = {}) : m_status(std::move(status)) {}

    const CalDAVStatus &status() const override { return m_status; }
    void connectAccount(const QString &, const QString &, const QString &, bool, const QString &) override {}
    void chooseList(const CalDAVState::List &) override {}
    void createList() override {}
    void syncNow() override {}
    void disconnectAccount() override {}
    void noteLocalTodos(const QList<TodoItem> &items) override { noted.append(items); }
    void observeChanges(QObject *, std::function<void()>, Qt::ConnectionType) override {}

    // Every list noteLocalTodos was given, in order.
    QList<QList<TodoItem>> noted;

private:
    CalDAVStatus m_status;
};
