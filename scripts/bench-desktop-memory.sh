#!/usr/bin/env bash
# Resident memory of the desktop program with 0, 1,000 and 10,000 todos next
# to the minimal translucent Qt window (bench/), each SECONDS (default 10)
# after its start, on a private Xvfb, RUNS times (default 2). The four
# programs run side by side in each run, each with its own home, so that
# they start as first instances.
#   scripts/bench-desktop-memory.sh [RUNS] [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/bench-support.sh"
runs="${1:-2}"
seconds="${2:-10}"
build_release zedazur-app minimal-translucent-window
# ZEDAZUR_APP: another build of the program to measure, e.g. an earlier commit's.
app="${ZEDAZUR_APP:-$build/app/zedazur-app}"
minimal="$build/bench/minimal-translucent-window"

work="$(mktemp -d)"
trap clean_up EXIT
start_private_xvfb "$work"

for count in 0 1000 10000; do program_todos "$count" "할 일 %d: 보고서 초안 정리하기" dated >"$work/todos-$count.json"; done

for ((run = 1; run <= runs; run++)); do
    echo "run $run, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    declare -A started=()
    for name in minimal 0 1000 10000; do
        home="$work/run$run-$name"
        mkdir -p "$home/home" "$home/data" "$home/config" "$home/runtime"
        chmod 700 "$home/runtime"
        if [ "$name" = minimal ]; then
            XDG_RUNTIME_DIR="$home/runtime" "$minimal" 2>/dev/null &
        else
            cp "$work/todos-$name.json" "$home/todos.json"
            HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
                ZEDAZUR_DATA_PATH="$home/todos.json" ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP=1 "$app" 2>/dev/null &
        fi
        started[$name]=$!
        pids+=($!)
    done
    sleep "$seconds"
    floor="$(rss "${started[minimal]}")"
    awk -v kb="$floor" 'BEGIN { printf "  %-34s %7.1f MiB\n", "minimal translucent window", kb / 1024 }'
    for name in 0 1000 10000; do
        used="$(rss "${started[$name]}")"
        awk -v name="zedazur-app, $name todos" -v kb="$used" -v floor="$floor" \
            'BEGIN { printf "  %-34s %7.1f MiB  %5.2fx the minimal window\n", name, kb / 1024, kb / floor }'
    done
    stop_programs
done
