#!/usr/bin/env bash
# Idle cost of the desktop program with a 1,000-todo file, next to the
# minimal Qt Widgets program of bench/ (one translucent window), both on a
# private Xvfb: CPU time over SECONDS (default 60) from /proc/PID/stat,
# resident memory, and every file opened or read during a second window of
# SECONDS traced with strace.
#   scripts/bench-widget-idle.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/bench-support.sh"
seconds="${1:-60}"
build_release zedazur-app minimal-translucent-window
app="$build/app/zedazur-app"
minimal="$build/bench/minimal-translucent-window"

work="$(mktemp -d)"
trap clean_up EXIT
start_private_xvfb "$work"

# 1,000 undated todos, a third of them completed.
program_todos 1000 "할 일 %d" >"$work/todos.json"
mkdir -p "$work/home" "$work/data" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"

ZEDAZUR_DATA_PATH="$work/todos.json" ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP=1 "$app" 2>/dev/null &
app_pid=$!; pids+=("$app_pid")
"$minimal" 2>/dev/null &
minimal_pid=$!; pids+=("$minimal_pid")
sleep 5 # past start-up and the delayed closes after show()

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz="$(getconf CLK_TCK)"
app_before="$(ticks "$app_pid")"; minimal_before="$(ticks "$minimal_pid")"
sleep "$seconds"
app_after="$(ticks "$app_pid")"; minimal_after="$(ticks "$minimal_pid")"

report() { # name, ticks used, rss kB
    awk -v name="$1" -v used="$2" -v hz="$hz" -v s="$seconds" -v rss="$3" \
        'BEGIN { printf "%-28s CPU %.3f s over %d s = %.4f %% of one core; resident %.1f MiB\n", name, used / hz, s, used / hz / s * 100, rss / 1024 }'
}
report "zedazur-app (1,000 todos)" $((app_after - app_before)) "$(rss "$app_pid")"
report "minimal translucent window" $((minimal_after - minimal_before)) "$(rss "$minimal_pid")"

# Second window: what the idle program does with files.
timeout "$seconds" strace -f -y -qq -e trace=openat,read,pread64,readv,stat,lstat,newfstatat,statx -p "$app_pid" -o "$work/trace" || true
opened="$(grep -c 'openat(' "$work/trace" || true)"
file_reads="$(grep -E '(^| )(read|pread64|readv)\([0-9]+</' "$work/trace" | grep -vE '\(</dev/|socket:|pipe:|anon_inode:' -c || true)"
stats="$(grep -cE '[a-z0-9]*stat[a-z0-9]*\(.*todos\.json' "$work/trace" || true)"
traced="$(wc -l <"$work/trace")"
echo "zedazur-app over ${seconds} s traced (${traced} calls seen): ${opened} files opened, ${file_reads} reads of files, ${stats} stat calls on todos.json"
if [ "$opened" -gt 0 ] || [ "$file_reads" -gt 0 ]; then
    grep -E 'openat\(|(read|pread64|readv)\([0-9]+</' "$work/trace" | grep -vE '\(</dev/|socket:|pipe:|anon_inode:' | head -20
fi
