#pragma once

#include "TodoItem.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TodoStore;

// A deletion from the week popover that can be taken back. A requested
// deletion only becomes pending: the popover hides the todo and offers
// "되돌리기"; the store deletes it when the delay has passed on a monotonic
// timer. One deletion is pending at a time: a new request commits the
// earlier one at once. Undo never touches the store. Each request has its
// own token, so a late wake-up of an earlier request cannot delete a newer
// one. Destroying the coordinator while a deletion is pending drops it: the
// todo stays. Main thread only; the store must outlive it.
class TrayWeekDeletionCoordinator : public QObject
{
    Q_OBJECT

public:
    struct Pending {
        QUuid token;
        // A full copy taken at the request.
        TodoItem item;
    };
    // How long a deletion waits; the program reads commitDelaySeconds().
    using Delay = std::function<std::chrono::milliseconds()>;

    explicit TrayWeekDeletionCoordinator(TodoStore &store, Delay delay = {}, QObject *parent = nullptr);
    ~TrayWeekDeletionCoordinator() override;

    // ZEDAZUR_MENU_BAR_UNDO_DELAY_SECONDS: an optional "+" or "-" and at least
    // one ASCII digit, clamped to 1…120; 4 when unset, empty, malformed or
    // beyond 64 bits. Read at every call.
    static int commitDelaySeconds();
    // The same rule for one value (none: the variable is unset).
    static int commitDelaySeconds(const std::optional<QByteArray> &value);

    const std::optional<Pending> &pending() const { return m_pending; }

    void requestDelete(const TodoItem &item);
    void undo();
    // Deletes the pending todo now when `token` is none or the pending one's.
    void commitPendingDeletion(std::optional<QUuid> token = std::nullopt);

Q_SIGNALS:
    // `pending()` took a new value.
    void pendingChanged();

private:
    void setPending(std::optional<Pending> pending);

    TodoStore &m_store;
    Delay m_delay;
    std::optional<Pending> m_pending;
    // The running delay of the pending deletion; destroying it cancels it.
    std::unique_ptr<QTimer> m_commitTask;
};
