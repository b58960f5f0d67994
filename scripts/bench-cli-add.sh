#!/usr/bin/env bash
# Times, in one run, `zedazur add` on a 10,000-todo file against a plain copy
# of the same file with fsync and against `task add` on a 10,000-task
# database. Usage: scripts/bench-cli-add.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-30}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release >/dev/null
zedazur="$root/build/release/cli/zedazur"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
count=10000

# The same 10,000 todos for both programs.
{
    echo "["
    for ((i = 0; i < count; i++)); do
        sep=","; [ $i -eq $((count - 1)) ] && sep=""
        printf '{"id":"%08X-0000-4000-8000-%012X","title":"할 일 %d: 보고서 초안 정리하기","isCompleted":false,"createdAt":"4739901952995885056","durationMinutes":30,"scheduledDate":"2026-12-%02d"}%s\n' \
            "$i" "$i" "$i" $((1 + i % 28)) "$sep"
    done
    echo "]"
} > "$work/seed.json"
mkdir -p "$work/zedazur"
cp "$work/seed.json" "$work/zedazur/todos.json"
ZEDAZUR_DATA_PATH="$work/zedazur/todos.json" "$zedazur" list --all --json >/dev/null

{
    echo "["
    for ((i = 0; i < count; i++)); do
        sep=","; [ $i -eq $((count - 1)) ] && sep=""
        printf '{"uuid":"%08x-0000-4000-8000-%012x","description":"할 일 %d: 보고서 초안 정리하기","status":"pending","entry":"20260102T030405Z"}%s\n' \
            "$i" "$i" "$i" "$sep"
    done
    echo "]"
} > "$work/tasks.json"
mkdir -p "$work/task"
printf 'data.location=%s\nconfirmation=off\nverbose=nothing\nhooks=off\n' "$work/task" > "$work/taskrc"
export TASKRC="$work/taskrc"
task rc.verbose=nothing import "$work/tasks.json" >/dev/null 2>&1
echo "zedazur todos: $(ZEDAZUR_DATA_PATH="$work/zedazur/todos.json" "$zedazur" list --all | wc -l), task tasks: $(task rc.verbose=nothing count 2>/dev/null)"

hyperfine --warmup 3 --runs "$runs" --export-markdown "$work/result.md" \
    -n "zedazur add (10,000 todos)" "ZEDAZUR_DATA_PATH='$work/zedazur/todos.json' '$zedazur' add 'benchmark todo'" \
    -n "copy + fsync of the same file" "cp '$work/zedazur/todos.json' '$work/copy.json' && sync '$work/copy.json'" \
    -n "task add (10,000 tasks)" "task add 'benchmark task' >/dev/null"
cat "$work/result.md"
