# Shared by the desktop benchmark scripts; sourced, not run.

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
