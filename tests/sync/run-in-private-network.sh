#!/usr/bin/env bash
# Runs the DNS-SD tests inside private network and mount namespaces whose only
# interface is loopback, so no multicast reaches a real network: first with
# no daemon, then with a private Avahi daemon. Usage: SCRIPT TEST-BINARY
set -euo pipefail
test_binary="$1"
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
    test_binary="$1"
    mount -t tmpfs tmpfs /run
    mkdir -p /run/dbus /run/avahi-daemon
    ip link set lo up
    ip link set lo multicast on
    export ZEDAZUR_PRIVATE_NETWORK=1
    "$test_binary" --gtest_filter="*WithoutADaemon*"
    dbus-daemon --system --fork
    avahi-daemon --no-drop-root --no-chroot --no-rlimits -D
    for _ in $(seq 50); do [ -e /run/avahi-daemon/socket ] && break; sleep 0.1; done
    status=0
    "$test_binary" --gtest_filter="*WithADaemon*" || status=$?
    kill "$(cat /run/avahi-daemon/pid)" 2>/dev/null || true
    exit $status
' bash "$test_binary"
