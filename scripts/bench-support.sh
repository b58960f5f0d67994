# Shared by the benchmark scripts; sourced, not run, after `root` is set.

# build_release TARGET...: configures build/release (optimised, with the
# benchmarks) and builds just the targets a script runs; sets `build`.
build_release() {
    build="$root/build/release"
    cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j "$(nproc)" --target "$@" -- --no-print-directory >/dev/null
}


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
