#!/usr/bin/env bash
# Runs the DNS-SD tests inside private network and mount namespaces whose only
# interface is loopback, so no multicast reaches a real network: first with
# no daemon, then with a private Avahi daemon. Each test program runs its
# "*WithoutADaemon*" cases, then its "*WithADaemon*" cases (a program may
# have cases of one kind only). Usage: SCRIPT TEST-BINARY...
set -euo pipefail
if [ $# -eq 0 ]; then
    echo "usage: $0 TEST-BINARY..." >&2
    exit 2
fi
for tool in unshare avahi-daemon avahi-browse dbus-daemon ip; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is missing"
        exit 0
    fi
done
if ! unshare --net --mount true 2>/dev/null; then
    echo "SKIPPED: cannot create namespaces here"
    exit 0
fi

exec unshare --net --mount --fork bash -euo pipefail -c '
    mount -t tmpfs tmpfs /run
    mkdir -p /run/dbus /run/avahi-daemon
    ip link set lo up
    ip link set lo multicast on
    export ZEDAZUR_PRIVATE_NETWORK=1
    for test_binary in "$@"; do
        "$test_binary" --gtest_filter="*WithoutADaemon*"
    done
    # The namespace shares the process table: stop both daemons at the end.
    bus_pid="$(dbus-daemon --system --fork --print-pid)"
    avahi-daemon --no-drop-root --no-chroot --no-rlimits -D
    for _ in $(seq 50); do [ -e /run/avahi-daemon/socket ] && break; sleep 0.1; done
    status=0
    for test_binary in "$@"; do
        "$test_binary" --gtest_filter="*WithADaemon*" || status=$?
    done
    kill "$(cat /run/avahi-daemon/pid)" 2>/dev/null || true
    kill "$bus_pid" 2>/dev/null || true
    exit $status
' bash "$@"
