#include "model/TodoStore.h"

#include "LegacyTodoMigration.h"
#include "LocalDay.h"
#include "TodoFileBusyError.h"
#include "TodoSeries.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <algorithm>
#include <limits>

#include <malloc.h>

using namespace std::chrono_literals;

namespace {

// Reading the file leaves its bytes, the parser's buffers and the lists it
// went through free in the heap, and so do the surfaces that rebuild from a
// new list; malloc keeps freed pages mapped unless asked, which would keep a
// large list's worth of memory resident for the program's life. Asked a
// moment later, when those are gone and the first frame is on screen.
void returnFreedMemoryLater(QObject *context)
{
    // A store made before the thread has an event loop (tests) has no later.
    if (!QAbstractEventDispatcher::instance(context->thread()))
        return;
    QTimer::singleShot(1s, context, [] { ::malloc_trim(0); });
}

bool comesFirst(const TodoItem &a, const TodoItem &b)
{
    if (a.isPinned != b.isPinned)
        return a.isPinned;
    if (a.priority != b.priority)
        return rank(a.priority) > rank(b.priority);
    const qint64 unscheduled = std::numeric_limits<qint64>::max();
    const qint64 startA = a.startMinute.value_or(unscheduled);
    const qint64 startB = b.startMinute.value_or(unscheduled);
    if (startA != startB)
        return startA < startB;
    return a.createdAt < b.createdAt;
}

} // namespace

TodoStore::TodoStore(FileTodoRepository repository, TodoStoreOptions options, Clock clock, DiagnosticSink diagnostics,
                     QObject *parent)
    : QObject(parent),
      m_repository(repository
                       .recordingChanges(TodoChangeJournal::Source::desktop, {}, clock,
                                         [diagnostics](const QString &line) { diagnostics(QStringLiteral("ZedazurApp: ") + line); })
                       .waitingForLock(std::chrono::milliseconds(0))),
      m_options(options),
      m_clock(std::move(clock)),
      m_diagnostics(std::move(diagnostics))
{
    load();
    m_refreshTimer.setInterval(m_options.fileCheckInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TodoStore::reloadIfFileChanged);
    m_refreshTimer.start();
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(m_options.retryInterval);
    connect(&m_retryTimer, &QTimer::timeout, this, &TodoStore::persist);
}

bool TodoStore::isBusy(const std::exception &error)
{
    return dynamic_cast<const TodoFileBusyError *>(&error) != nullptr;
}

void TodoStore::load()
{
    // Taken before the read: a write after it shows as a change at the next
    // check, never as the stamp of a list the store has not read.
    m_lastFileStamp = currentFileStamp();
    bool busy = false;
    const std::optional<QList<TodoItem>> read = readFile(busy);
    m_loadPending = busy;
    if (!read)
        return;
    const QList<TodoItem> &loaded = *read;
    const Instant now = m_clock();
    TodoState migrated(LegacyTodoMigration::migrated(loaded, LocalDay::string(now)));
    TodoSeries::reconcile(migrated, now, QTimeZone::systemTimeZone());
    m_state = std::move(migrated);
    // The file keeps the list it had until the migration is saved, so that
    // list is the baseline when saving fails (a read-only file still shows).
    m_persistedItems = loaded;
    if (m_state.items != loaded) {
        try {
            m_repository.save(m_state.items);
            m_persistedItems = m_state.items;
        } catch (const std::exception &error) {
            // Busy, the next save of an edit carries the migration along.
            if (!isBusy(error))
                reportSaveFailure(error);
        }
        m_lastFileStamp = currentFileStamp();
    } else {
        m_persistedItems = m_state.items;
    }
    returnFreedMemoryLater(this);
}

QList<TodoItem> TodoStore::visibleItems() const
{
    QList<TodoItem> visible;
    std::copy_if(m_state.items.begin(), m_state.items.end(), std::back_inserter(visible),
                 [](const TodoItem &item) { return !item.archivedAt; });
    return visible;
}

std::optional<TodoItem> TodoStore::nextTask() const
{
    const QString day = today();
    QList<TodoItem> active;
    QList<TodoItem> todays;
    for (const TodoItem &item : std::as_const(m_state.items)) {
        if (item.archivedAt || item.isCompleted)
            continue;
        active.append(item);
        if (item.scheduledDate == day)
            todays.append(item);
    }
    const QList<TodoItem> &candidates = todays.isEmpty() ? active : todays;
    const auto first = std::min_element(candidates.begin(), candidates.end(), comesFirst);
    if (first == candidates.end())
        return std::nullopt;
    return *first;
}

TodoBubbleMessage TodoStore::bubbleMessage(bool showingNextTask) const
{
    if (m_loadFailure)
        return {QStringLiteral("할 일 파일을 "), QStringLiteral("읽지 못했어요"), QString()};
    if (showingNextTask) {
        if (const std::optional<TodoItem> task = nextTask())
            return {QStringLiteral("다음 일정은 ‘"), task->title, QStringLiteral("’야.")};
    }
    const qsizetype count = m_state.activeCount();
    if (count > 0)
        return {QStringLiteral("할 일이 "), QString::number(count) + QStringLiteral("개"), QStringLiteral(" 남았어.")};
    return {QStringLiteral("할 일을 "), QStringLiteral("다"), QStringLiteral(" 마쳤어!")};
}

void TodoStore::setPanelVisible(bool isVisible)
{
    if (isVisible == m_isPanelVisible)
        return;
    Q_EMIT aboutToChange();
    m_isPanelVisible = isVisible;
    Q_EMIT isPanelVisibleChanged(isVisible);
}

void TodoStore::add(const QString &title, TodoCategory category, const std::optional<QString> &scheduledDate,
                    std::optional<qint64> startMinute, qint64 durationMinutes, const TodoOrigin &origin)
{
    TodoState edited = m_state;
    const Instant now = m_clock();
    if (edited.add(title, category, scheduledDate, startMinute, durationMinutes, origin, now))
        commit(std::move(edited), now);
}

void TodoStore::insert(const TodoItem &item)
{
    TodoState edited = m_state;
    if (edited.insert(item))
        commit(std::move(edited), m_clock());
}

void TodoStore::replace(const TodoItem &item)
{
    TodoItem stamped = item;
    const Instant now = m_clock();
    stamped.updatedAt = now;
    TodoState edited = m_state;
    edited.replace(stamped);
    commit(std::move(edited), now);
}

void TodoStore::remove(const QUuid &id)
{
    TodoState edited = m_state;
    edited.remove(id);
    commit(std::move(edited), m_clock());
}

void TodoStore::setCompleted(const QUuid &id, bool isCompleted)
{
    TodoState edited = m_state;
    const Instant now = m_clock();
    edited.setCompleted(id, isCompleted, now);
    commit(std::move(edited), now);
}

void TodoStore::commit(TodoState edited, Instant now)
{
    TodoSeries::reconcile(edited, now, QTimeZone::systemTimeZone());
    if (edited == m_state)
        return;
    publish(std::move(edited));
    persist();
}

void TodoStore::adoptFromFile(const QList<TodoItem> &items)
{
    TodoState adopted(items);
    if (TodoSeries::reconcile(adopted, m_clock(), QTimeZone::systemTimeZone())) {
        publish(std::move(adopted));
        persist();
    } else if (adopted != m_state) {
        publish(std::move(adopted));
    }
}

void TodoStore::persist()
{
    QList<TodoItem> merged;
    try {
        merged = m_repository.saveMergingChanges(m_persistedItems, m_state.items);
    } catch (const std::exception &error) {
        m_savePending = isBusy(error);
        if (m_savePending)
            m_retryTimer.start();
        else
            reportSaveFailure(error);
        return;
    }
    m_savePending = false;
    m_retryTimer.stop();
    publish(TodoState(merged));
    m_persistedItems = m_state.items;
    m_lastFileStamp = currentFileStamp();
}

void TodoStore::deleteAllLocalData()
{
    m_repository.deleteAllLocalData();
    m_savePending = false;
    m_retryTimer.stop();
    publish(TodoState());
    setLoadFailure(std::nullopt);
    m_persistedItems.clear();
    m_lastFileStamp.reset();
}

void TodoStore::reloadIfFileChanged()
{
    if (m_savePending)
        return persist(); // the merge brings in what others wrote
    if (m_loadPending)
        return load();
    const std::optional<FileSystem::Stamp> stamp = currentFileStamp();
    if (stamp == m_lastFileStamp)
        return;
    m_lastFileStamp = stamp;
    bool busy = false;
    const std::optional<QList<TodoItem>> loaded = readFile(busy);
    if (!loaded) {
        if (busy)
            m_lastFileStamp.reset(); // read again at the next check
        return;
    }
    m_persistedItems = *loaded;
    adoptFromFile(*loaded);
    returnFreedMemoryLater(this);
}

void TodoStore::applyLocalSyncItems(const QList<TodoItem> &items)
{
    // An edit still waiting for the file is merged onto what the sync wrote.
    if (m_savePending)
        return persist();
    m_persistedItems = TodoState(items).items;
    m_lastFileStamp = currentFileStamp();
    adoptFromFile(m_persistedItems);
}

void TodoStore::publish(TodoState next)
{
    if (next == m_state)
        return;
    Q_EMIT aboutToChange();
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

std::optional<FileSystem::Stamp> TodoStore::currentFileStamp() const
{
    return m_repository.fileSystem().stamp(m_repository.filePath());
}

QString TodoStore::today() const
{
    return LocalDay::string(m_clock());
}

std::optional<QList<TodoItem>> TodoStore::readFile(bool &busy)
{
    std::optional<QList<TodoItem>> loaded;
    try {
        loaded = m_repository.load();
    } catch (const std::exception &error) {
        busy = isBusy(error);
        if (busy)
            return std::nullopt;
        const QString reason = QString::fromUtf8(error.what());
        m_diagnostics(QStringLiteral("ZedazurApp: failed to load todos: ") + reason);
        setLoadFailure(reason);
        return std::nullopt;
    }
    setLoadFailure(std::nullopt);
    return loaded;
}

void TodoStore::setLoadFailure(const std::optional<QString> &reason)
{
    if (reason == m_loadFailure)
        return;
    Q_EMIT aboutToChange();
    m_loadFailure = reason;
    Q_EMIT stateChanged();
}

void TodoStore::reportSaveFailure(const std::exception &error) const
{
    m_diagnostics(QStringLiteral("ZedazurApp: failed to save todos: ") + QString::fromUtf8(error.what()));
}
