// Merge engine cost against the size of the todo list and the tombstone count.
// Arguments: items, tombstones. A realistic round: most items unchanged on both
// sides (equal versions), 10% edited on one side, 1% edited on both sides at
// the same instant (ties broken by encoding), a few deletions.
#include "LocalSyncMergeEngine.h"

#include <benchmark/benchmark.h>

namespace {

const QString macID = QStringLiteral("mac-0123456789abcdef0123456789abcdef");
const QString phoneID = QStringLiteral("phone-8A3F");

TodoItem todo(int index, Instant updatedAt, const QString &title)
{
    TodoItem::Fields fields;
    fields.id = QUuid::createUuidV5(QUuid(), QString::number(index));
    fields.title = title;
    fields.createdAt = 700000000 + index;
    fields.scheduledDate = QStringLiteral("2026-03-14");
    fields.startMinute = 540 + index % 600;
    fields.project = QStringLiteral("집안일");
    fields.notes = QStringLiteral("세제와 우유 사기, 영수증 챙기기");
    fields.updatedAt = updatedAt;
    return TodoItem(std::move(fields));
}

struct Round {
    LocalSyncDocument committed;
    QList<TodoItem> edited; // the other side's list
    QList<LocalSyncTombstone> newTombstones;
};

Round makeRound(int itemCount, int tombstoneCount)
{
    Round round;
    round.committed.revision = 41;
    round.committed.serverDeviceID = macID;
    for (int i = 0; i < itemCount; ++i) {
        const TodoItem item = todo(i, 750000000 + i, QStringLiteral("할 일 %1").arg(i));
        round.committed.items.append(item);
        if (i % 100 == 1) // edited on the other side at the very same instant
            round.edited.append(todo(i, item.updatedAt, item.title + QStringLiteral(" (폰)")));
        else if (i % 10 == 0)
            round.edited.append(todo(i, item.updatedAt + 60, item.title + QStringLiteral(" 수정")));
        else if (i % 97 != 3) // a few deleted on the other side
            round.edited.append(item);
    }
    for (int i = 0; i < tombstoneCount; ++i)
        round.committed.tombstones.append({QUuid::createUuidV5(QUuid(), QStringLiteral("gone-%1").arg(i)), 600000000.0 + i, phoneID});
    for (int i = 0; i < itemCount; i += 97)
        round.newTombstones.append({round.committed.items[i].id, 760000000, phoneID});
    return round;
}

void setCounters(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * (state.range(0) + state.range(1)));
    state.counters["items"] = double(state.range(0));
    state.counters["tombstones"] = double(state.range(1));
}

void BM_mergeExplicitPush(benchmark::State &state)
{
    const Round round = makeRound(int(state.range(0)), int(state.range(1)));
    const LocalSyncPushRequest push{LocalSyncProtocol::currentVersion, round.committed.revision, phoneID, round.edited,
                                    round.committed.tombstones + round.newTombstones};
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalSyncMergeEngine::mergeExplicitPush(round.committed, push));
    setCounters(state);
}

void BM_reconcileReplica(benchmark::State &state)
{
    const Round round = makeRound(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            LocalSyncMergeEngine::reconcileReplica(round.edited, round.committed, round.committed, macID, 770000000));
    setCounters(state);
}

void sizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({1000, 10000})->Args({10000, 10000})->Args({100000, 10000})->Args({10000, 100000});
    benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_mergeExplicitPush)->Apply(sizes);
BENCHMARK(BM_reconcileReplica)->Apply(sizes);
