# Shared by the benchmark scripts; sourced, not run, after `root` is set.

# build_release TARGET...: configures build/release (optimised, with the
# benchmarks) and builds just the targets a script runs; sets `build`.
build_release() {
    build="$root/build/release"
    cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j "$(nproc)" --target "$@" -- --no-print-directory >/dev/null
}

# foreign_todos COUNT [TODAY]: a todo file of COUNT todos as another writer
# might leave them (few fields, upper-case ids), each on a day of December
# 2026, or every third on TODAY (YYYY-MM-DD) when it is given.
foreign_todos() {
    local count="$1" today="${2:-}" i day sep
    echo "["
    for ((i = 0; i < count; i++)); do
        sep=","; [ $i -eq $((count - 1)) ] && sep=""
        printf -v day '2026-12-%02d' $((1 + i % 28))
        [ -n "$today" ] && [ $((i % 3)) -eq 0 ] && day="$today"
        printf '{"id":"%08X-0000-4000-8000-%012X","title":"할 일 %d: 보고서 초안 정리하기","isCompleted":false,"createdAt":"4739901952995885056","durationMinutes":30,"scheduledDate":"%s"}%s\n' \
            "$i" "$i" "$i" "$day" "$sep"
    done
    echo "]"
}

# program_todos COUNT TITLE [dated]: a todo file of COUNT todos in the
# program's own form, a third of them completed; TITLE is a printf format
# of the todo's number; with `dated`, each on a day of December 2026.
program_todos() {
    local count="$1" title_format="$2" dated="${3:-}" i completed day="" title sep
    echo '['
    for ((i = 1; i <= count; i++)); do
        completed=false; [ $((i % 3)) -eq 0 ] && completed=true
        sep=','; [ "$i" -eq "$count" ] && sep=''
        [ -n "$dated" ] && printf -v day '"scheduledDate":"2026-12-%02d",' $((1 + i % 28))
        # shellcheck disable=SC2059 # the format is the caller's title
        printf -v title "$title_format" "$i"
        printf '{"category":"general","createdAt":"4740151965584048250","durationMinutes":30,"failedCount":0,"id":"00000000-0000-4000-8000-%012d","isCompleted":%s,"isPinned":false,"origin":"manual","priority":"normal",%s"title":"%s","updatedAt":"4740151965584048250"}%s\n' \
            "$i" "$completed" "$day" "$title" "$sep"
    done
    echo ']'
}

# import_tasks COUNT [DUE]: COUNT pending tasks with the todos' titles in a
# task database of its own under $work (TASKRC is exported), every third
# due at noon of DUE (YYYYMMDD) when it is given.
import_tasks() {
    local count="$1" due_day="${2:-}" i due sep
    {
        echo "["
        for ((i = 0; i < count; i++)); do
            sep=","; [ $i -eq $((count - 1)) ] && sep=""
            due=""; [ -n "$due_day" ] && [ $((i % 3)) -eq 0 ] && due=",\"due\":\"${due_day}T120000Z\""
            printf '{"uuid":"%08x-0000-4000-8000-%012x","description":"할 일 %d: 보고서 초안 정리하기","status":"pending","entry":"20260102T030405Z"%s}%s\n' \
                "$i" "$i" "$i" "$due" "$sep"
        done
        echo "]"
    } >"$work/tasks.json"
    mkdir -p "$work/task"
    printf 'data.location=%s\nconfirmation=off\nverbose=nothing\nhooks=off\n' "$work/task" >"$work/taskrc"
    export TASKRC="$work/taskrc"
    task rc.verbose=nothing import "$work/tasks.json" >/dev/null 2>&1
}

# rss PID: the process's resident memory in kB.
rss() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

# start_private_xvfb WORK: an Xvfb on a display number at random in a high
# range, checked by connecting (other sessions' X servers may hold sockets
# our /tmp's lock files do not show). Exports DISPLAY and sets xvfb_pid;
# exits the script when no display could be had.
start_private_xvfb() {
    local work="$1"
    xvfb_pid=""
    for _ in $(seq 20); do
        display=":$((100 + RANDOM % 800))"
        : >"$work/display"
        Xvfb "$display" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
        xvfb_pid=$!
        for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
        if [ -s "$work/display" ] && xwininfo -root -display "$display" >/dev/null 2>&1; then
            export DISPLAY="$display"
            return
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
    echo "no private X server" >&2
    exit 1
}

# The programs a script starts go into `pids`; stop_programs ends them and
# waits for them.
pids=()
stop_programs() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
}

# For `trap clean_up EXIT`: the programs, the private X server and the
# script's $work folder go.
clean_up() {
    stop_programs
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
