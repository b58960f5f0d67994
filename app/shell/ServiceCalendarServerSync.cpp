#include "shell/ServiceCalendarServerSync.h"

#include "CalDAVSyncService.h"

ServiceCalendarServerSync::ServiceCalendarServerSync(std::unique_ptr<CalDAVSyncService> service,
                                                     std::function<void()> onTodoFileWritten)
    : m_service(std::move(service))
{
    if (onTodoFileWritten)
        QObject::connect(m_service.get(), &CalDAVSyncService::todoFileWritten, m_service.get(), std::move(onTodoFileWritten));
}

ServiceCalendarServerSync::~ServiceCalendarServerSync() = default;

const CalDAVStatus &ServiceCalendarServerSync::status() const
{
    return m_service->status();
}

void ServiceCalendarServerSync::connectAccount(const QString &server, const QString &user, const QString &password,
                                               bool allowsHttp, const QString &trustedCertificate)
{
    m_service->connectAccount(server, user, password, allowsHttp, trustedCertificate);
}

void ServiceCalendarServerSync::chooseList(const CalDAVState::List &list)
{
    m_service->chooseList(list);
}

void ServiceCalendarServerSync::createList()
{
    m_service->createList();
}

void ServiceCalendarServerSync::syncNow()
{
    m_service->syncNow();
}

void ServiceCalendarServerSync::disconnectAccount()
{
    m_service->disconnectAccount();
}

void ServiceCalendarServerSync::noteLocalTodos(const QList<TodoItem> &items)
{
    m_service->noteLocalTodos(items);
}

void ServiceCalendarServerSync::observeChanges(QObject *context, std::function<void()> onChange, Qt::ConnectionType type)
{
    QObject::connect(m_service.get(), &CalDAVSyncService::changed, context, std::move(onChange), type);
}
