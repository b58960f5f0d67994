#include "FileTodoRepository.h"
#include "TodoDocumentCoding.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QList<TodoItem> sampleTodos(int count)
{
    QList<TodoItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        items.append(TodoItem({
            .id = QUuid::createUuid(),
            .title = QStringLiteral("할 일 %1: 보고서 초안 정리하고 메일 보내기").arg(i),
            .isCompleted = i % 5 == 0,
            .createdAt = 789015845.0 + i,
            .scheduledDate = QStringLiteral("2026-12-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            .startMinute = (i * 37) % 1440,
            .notes = i % 3 == 0 ? std::optional(QStringLiteral("메모 %1").arg(i)) : std::nullopt,
        }));
    }
    return TodoState(items).items;
}

// A repository in a fresh folder holding `count` todos.
struct Fixture {
    explicit Fixture(int count) : items(sampleTodos(count)), repository(dir.filePath(QStringLiteral("todos.json")))
    {
        repository.save(items);
    }
    QTemporaryDir dir;
    QList<TodoItem> items;
    FileTodoRepository repository;
};

// Two files read in turn, so every load decodes (a process keeps only the
// last file it decoded).
void BM_Load(benchmark::State &state)
{
    Fixture first(static_cast<int>(state.range(0)));
    Fixture second(static_cast<int>(state.range(0)));
    bool useFirst = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize((useFirst ? first : second).repository.load());
        useFirst = !useFirst;
    }
    state.SetComplexityN(state.range(0));
}

// The same unchanged file again: read and compared, not decoded.
void BM_LoadUnchanged(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.repository.load());
    state.SetComplexityN(state.range(0));
}

// One todo edited per save, as the command-line tool and the desktop
// program save; `repository` records its changes or not.
void saveMergingOneEdit(benchmark::State &state, const FileTodoRepository &repository, QList<TodoItem> baseline)
{
    int round = 0;
    for (auto _ : state) {
        QList<TodoItem> proposed = baseline;
        proposed[proposed.size() / 2].title = QStringLiteral("편집 %1").arg(++round);
        proposed[proposed.size() / 2].updatedAt += 1;
        baseline = repository.saveMergingChanges(baseline, proposed);
    }
    state.SetComplexityN(state.range(0));
}

void BM_SaveMergingChanges(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    saveMergingOneEdit(state, fixture.repository, fixture.items);
}

// The same with the change journal written in the same locked step.
void BM_SaveMergingChangesRecorded(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    saveMergingOneEdit(state, fixture.repository.recordingChanges(TodoChangeJournal::Source::commandLine, QStringLiteral("edit")),
                       fixture.items);
}

void BM_RebasedItems(benchmark::State &state)
{
    const QList<TodoItem> baseline = sampleTodos(static_cast<int>(state.range(0)));
    QList<TodoItem> proposed = baseline, current = baseline;
    proposed[1].title = QStringLiteral("mine");
    proposed[1].updatedAt += 1;
    current[1].notes = QStringLiteral("theirs");
    current[1].updatedAt += 2;
    current.append(sampleTodos(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(FileTodoRepository::rebasedItems(baseline, proposed, current));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_Load)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadUnchanged)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SaveMergingChanges)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SaveMergingChangesRecorded)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RebasedItems)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();
