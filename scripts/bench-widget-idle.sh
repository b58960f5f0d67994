#!/usr/bin/env bash
# Idle cost of the desktop program with a 1,000-todo file (100 of them
# reminding later, 50 repeating), once with reminders on and once with them
# off, next to the minimal Qt Widgets program of bench/ (one translucent
# window), all on a private Xvfb: CPU time over SECONDS (default 60) from
# /proc/PID/stat, resident memory, and every file opened or read during a
# second window of SECONDS traced with strace (reminders on).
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

# 1,000 undated todos, a third of them completed; of the open ones, 100
# remind before a start in the coming days and 50 others repeat.
program_todos 1000 "할 일 %d" >"$work/todos.json"
python3 - "$work/todos.json" <<'PYTHON'
import datetime, json, sys
path = sys.argv[1]
todos = json.load(open(path))
open_ones = [todo for todo in todos if not todo["isCompleted"]]
today = datetime.date.today()
rules = ["FREQ=DAILY", "FREQ=WEEKLY;BYDAY=MO,TH", "FREQ=MONTHLY", "FREQ=WEEKLY;INTERVAL=2"]
for index, todo in enumerate(open_ones[:100]):
    todo["scheduledDate"] = (today + datetime.timedelta(days=1 + index % 5)).isoformat()
    todo["startMinute"] = 540 + index % 20 * 30
    todo["reminders"] = {"minutesBefore": [10, 60]}
for index, todo in enumerate(open_ones[100:150]):
    todo["scheduledDate"] = (today + datetime.timedelta(days=index % 7)).isoformat()
    todo["repeat"] = {"rule": rules[index % len(rules)]}
json.dump(todos, open(path, "w"), ensure_ascii=False, indent=1)
PYTHON
cp "$work/todos.json" "$work/todos-off.json"

# Each program a home of its own: reminders on, and off in its settings.
start_program() { # name, todo file, reminders.enabled
    local home="$work/$1"
    mkdir -p "$home/home" "$home/data" "$home/config/Razozori" "$home/state" "$home/runtime"
    chmod 700 "$home/runtime"
    printf '[General]\nreminders.enabled=%s\n' "$3" >"$home/config/Razozori/Razozori.conf"
    HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" \
        XDG_RUNTIME_DIR="$home/runtime" ZEDAZUR_DATA_PATH="$2" ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP=1 "$app" 2>/dev/null &
}
start_program on "$work/todos.json" true
app_pid=$!; pids+=("$app_pid")
start_program off "$work/todos-off.json" false
off_pid=$!; pids+=("$off_pid")
"$minimal" 2>/dev/null &
minimal_pid=$!; pids+=("$minimal_pid")
sleep 5 # past start-up and the delayed closes after show()

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz="$(getconf CLK_TCK)"
app_before="$(ticks "$app_pid")"; off_before="$(ticks "$off_pid")"; minimal_before="$(ticks "$minimal_pid")"
sleep "$seconds"
app_after="$(ticks "$app_pid")"; off_after="$(ticks "$off_pid")"; minimal_after="$(ticks "$minimal_pid")"

report() { # name, ticks used, rss kB
    awk -v name="$1" -v used="$2" -v hz="$hz" -v s="$seconds" -v rss="$3" \
        'BEGIN { printf "%-36s CPU %.3f s over %d s = %.4f %% of one core; resident %.1f MiB\n", name, used / hz, s, used / hz / s * 100, rss / 1024 }'
}
report "zedazur-app, reminders on" $((app_after - app_before)) "$(rss "$app_pid")"
report "zedazur-app, reminders off" $((off_after - off_before)) "$(rss "$off_pid")"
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
