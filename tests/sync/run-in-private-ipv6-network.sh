#!/usr/bin/env bash
# Runs test cases that play several devices of one home network inside
# private network and mount namespaces: the only interface is loopback,
# given three addresses of one /64 (fd00:7a::1, fd00:7a::a, fd00:7a::b), and
# /run is private, so neither a packet nor a DNS-SD announcement reaches a
# real network. Usage: SCRIPT TEST-BINARY GTEST-FILTER
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 TEST-BINARY GTEST-FILTER" >&2
    exit 2
fi
for tool in unshare ip mount; do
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
    ip link set lo up
    for address in fd00:7a::1 fd00:7a::a fd00:7a::b; do
        ip -6 address add "$address/64" dev lo nodad
    done
    ZEDAZUR_PRIVATE_IPV6_NETWORK=1 exec "$1" --gtest_filter="$2"
' bash "$@"
