#!/usr/bin/env bash
# The sync server (`zedazur serve`, its own process, 127.0.0.1 only) under
# idle connections:
# - memory per idle connection: the server's resident memory before and
#   after 200 connections that finished the TLS handshake and then say
#   nothing, and 200 that only opened TCP (both under the server's cap);
# - the latency of an authorised GET /todos of a 1,000-todo file, alone and
#   while 5,000 idle TCP connections are held by the client.
# Target: the GET answers within 100 ms while the 5,000 are held.
# Usage: bench/sync-idle-connections.sh [path/to/zedazur]   (default: the release build's)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
zedazur="${1:-$root/build/release/cli/zedazur}"
[ -x "$zedazur" ] || cmake --build "$root/build/release" --target zedazur -j 2 >/dev/null

work="$(mktemp -d)"
serve_pid=""
cleanup() {
    [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "$0: line $LINENO failed: $BASH_COMMAND" >&2' ERR

run_as() { # side, then the tool's arguments
    local side="$1"
    shift
    env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/$side" \
        XDG_DATA_HOME="$work/$side/data" XDG_CONFIG_HOME="$work/$side/config" \
        ZEDAZUR_DATA_PATH="$work/$side/todos.json" "$zedazur" "$@"
}

mkdir -p "$work/computer" "$work/phone"
# One todo made by the tool, copied 1,000 times under new ids.
run_as computer add "할 일: 장보기와 서류 정리" --notes "세제와 우유 사기, 영수증 챙기기" --project 집안일 >/dev/null
run_as computer list --all --json > "$work/one.json"
python3 - "$work/one.json" "$work/computer/todos.json" <<'PY'
import json, sys, uuid
one = json.load(open(sys.argv[1]))[0]
items = [dict(one, id=str(uuid.uuid5(uuid.NAMESPACE_OID, str(i))).upper(), title=f"할 일 {i}: 장보기와 서류 정리")
         for i in range(1000)]
json.dump(items, open(sys.argv[2], "w"), ensure_ascii=False)
PY

# Below the ephemeral range, so no client socket of an earlier run holds it.
port=$((20000 + RANDOM % 12000))
while ss -ltn "sport = :$port" | grep -q LISTEN; do port=$((port + 1)); done
run_as computer serve --bind 127.0.0.1 --port "$port" --pair > "$work/serve.out" 2> "$work/serve.err" &
for _ in $(seq 100); do [ -s "$work/serve.out" ] && break; sleep 0.1; done
# The background function runs in a subshell; the server is its child.
serve_pid="$(pgrep -P $!)"
code="$(head -n 1 "$work/serve.out")"
run_as phone peer pair "127.0.0.1:$port" "$code" --name bench >/dev/null

python3 - "$port" "$serve_pid" "$work/phone/data/Razozori/sync-peer.json" <<'PY'
import json, resource, socket, ssl, statistics, sys, time

port, pid, state = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
token = json.load(open(state))["token"]
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
context.minimum_version = context.maximum_version = ssl.TLSVersion.TLSv1_3
context.set_alpn_protocols(["zezazod-sync/3"])
request = (f"GET /todos HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer {token}\r\n"
           "X-Todo-Sync-Version: 3\r\nConnection: close\r\n\r\n").encode()

def resident_kib():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])

def settled_resident_kib():
    time.sleep(1.0)
    return resident_kib()

def fetch():
    start = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port), timeout=30) as raw:
        with context.wrap_socket(raw) as tls:
            tls.sendall(request)
            received = b""
            while chunk := tls.recv(65536):
                received += chunk
    assert received.startswith(b"HTTP/1.1 200"), received[:40]
    return (time.perf_counter() - start) * 1000

def latencies(count=30):
    values = sorted(fetch() for _ in range(count))
    return f"p50 {statistics.median(values):.1f} ms, max {values[-1]:.1f} ms"

def tcp_idle(count):
    sockets = []
    for _ in range(count):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        sockets.append(s)
    return sockets

def tls_idle(count):
    held = []
    for _ in range(count):
        tls = context.wrap_socket(socket.create_connection(("127.0.0.1", port), timeout=10))
        held.append(tls)
    return held

fetch()  # the first fetch commits revision 1
# Python leaves Nagle's algorithm on, as many HTTP clients do.
print(f"GET /todos (1,000 todos) alone, client with Nagle's algorithm on: {latencies()}")
def memory_per_connection(label, open_idle, count=200):
    base = settled_resident_kib()
    held = open_idle(count)
    after = settled_resident_kib()
    print(f"{label}: {(after - base) / count:.1f} KiB each ({base} -> {after} KiB for {count})")
    for s in held:
        s.close()

memory_per_connection("idle TLS connections (handshake done)", tls_idle)
memory_per_connection("idle TCP connections (no handshake yet)", tcp_idle)
time.sleep(1.0)
held = tcp_idle(5000)
time.sleep(1.0)
print(f"GET /todos while 5,000 idle TCP connections are held: {latencies()} (target < 100 ms)")
print(f"server resident memory then: {resident_kib()} KiB")
PY
