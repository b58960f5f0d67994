#include "week/TrayWeekDeletionCoordinator.h"

#include "model/TodoStore.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int defaultDelaySeconds = 4;
constexpr int shortestDelaySeconds = 1;
constexpr int longestDelaySeconds = 120;

} // namespace

TrayWeekDeletionCoordinator::TrayWeekDeletionCoordinator(TodoStore &store, Delay delay, QObject *parent)
    : QObject(parent), m_store(store), m_delay(std::move(delay))
{
    if (!m_delay)
        m_delay = [] { return std::chrono::milliseconds(std::chrono::seconds(commitDelaySeconds())); };
}

TrayWeekDeletionCoordinator::~TrayWeekDeletionCoordinator() = default;

int TrayWeekDeletionCoordinator::commitDelaySeconds()
{
    constexpr const char *name = "ZEDAZUR_MENU_BAR_UNDO_DELAY_SECONDS";
    return commitDelaySeconds(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
}

int TrayWeekDeletionCoordinator::commitDelaySeconds(const std::optional<QByteArray> &value)
{
    static const QRegularExpression integer(QStringLiteral(R"(\A[+-]?[0-9]+\z)"));
    if (!value || value->isEmpty() || !integer.match(QString::fromLatin1(*value)).hasMatch())
        return defaultDelaySeconds;
    bool fits = false;
    // Qt's parser takes the leading "+" too and reports an overflow as failure.
    const qlonglong seconds = value->toLongLong(&fits, 10);
    if (!fits)
        return defaultDelaySeconds;
    return int(std::clamp<qlonglong>(seconds, shortestDelaySeconds, longestDelaySeconds));
}

void TrayWeekDeletionCoordinator::requestDelete(const TodoItem &item)
{
    if (m_pending)
        commitPendingDeletion();
    const Pending next{.token = QUuid::createUuid(), .item = item};
    setPending(next);
    // The timer is the coordinator's: released with it, it never fires.
    m_commitTask = std::make_unique<QTimer>();
    m_commitTask->setSingleShot(true);
    m_commitTask->setTimerType(Qt::PreciseTimer);
    const QUuid token = next.token;
    connect(m_commitTask.get(), &QTimer::timeout, this, [this, token] { commitPendingDeletion(token); });
    m_commitTask->start(m_delay());
}

void TrayWeekDeletionCoordinator::undo()
{
    m_commitTask.reset();
    setPending(std::nullopt);
}

void TrayWeekDeletionCoordinator::commitPendingDeletion(std::optional<QUuid> token)
{
    if (!m_pending || (token && *token != m_pending->token))
        return;
    if (m_commitTask) {
        m_commitTask->stop();
        // This may run inside the timer's own timeout: Qt deletes it later.
        m_commitTask.release()->deleteLater();
    }
    const QUuid id = m_pending->item.id;
    m_store.remove(id);
    setPending(std::nullopt);
}

void TrayWeekDeletionCoordinator::setPending(std::optional<Pending> pending)
{
    if (!pending && !m_pending)
        return;
    m_pending = std::move(pending);
    Q_EMIT pendingChanged();
}
