#pragma once

#include "model/CalendarServerSync.h"

#include <functional>
#include <memory>

class CalDAVSyncService;

// The calendar-server sync through the sync service: what the sync module
// makes, and what tests wrap around a service of their own.
class ServiceCalendarServerSync final : public CalendarServerSync
{
public:
    // `onTodoFileWritten` is called (on the main thread) after a sync
    // changed the todo file.
    ServiceCalendarServerSync(std::unique_ptr<CalDAVSyncService> service, std::function<void()> onTodoFileWritten);
    ~ServiceCalendarServerSync() override;

    CalDAVSyncService &service() const { return *m_service; }

    const CalDAVStatus &status() const override;
    void connectAccount(const QString &server, const QString &user, const QString &password, bool allowsHttp,
                        const QString &trustedCertificate) override;
    void chooseList(const CalDAVState::List &list) override;
    void createList() override;
    void syncNow() override;
    void disconnectAccount() override;
    void noteLocalTodos(const QList<TodoItem> &items) override;
    void observeChanges(QObject *context, std::function<void()> onChange, Qt::ConnectionType type) override;

private:
    const std::unique_ptr<CalDAVSyncService> m_service;
};
