#!/usr/bin/env bash
# Authorised GET /todos of a 10,000-todo file from 8 concurrent clients, one
# request per TLS 1.3 connection: our sync server and nginx serving the same
# body (ECDSA P-256 certificate, TLS 1.3 only, no tickets or session cache,
# Connection: close) with the same load client, in one run. Then the latency
# of GET /todos while pairing attempts derive their keys. wrk, as a second
# load client, gives the same rate comparison.
# Target: our rate at least 1.2x nginx's; fetch latency while pairing p99
# < 20 ms and max < 50 ms.
# Usage: bench/sync-server-bench.sh [repetitions]   (default 3 each, alternating)
# SYNC_BENCH_TODOS sets another list size.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
repetitions="${1:-3}"

if ! command -v nginx >/dev/null || ! command -v wrk >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    # The package must not start its own server on port 80.
    DEBIAN_FRONTEND=noninteractive RUNLEVEL=1 $sudo apt-get install -y -qq --no-install-recommends nginx wrk >/dev/null
fi

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target LocalSyncServer_bench -j 2 >/dev/null
bench="$build/bench/LocalSyncServer_bench"

work="$(mktemp -d)"
cleanup() {
    [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "$0: line $LINENO failed: $BASH_COMMAND" >&2' ERR
chmod 755 "$work" # nginx's workers read the body as an unprivileged user

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 -days 2 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

# Below the ephemeral range, so no client socket of an earlier run holds it.
port=$((20000 + RANDOM % 12000))
while ss -ltn "sport = :$port" | grep -q LISTEN; do port=$((port + 1)); done
cat > "$work/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx.pid;
error_log $work/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    server {
        listen 127.0.0.1:$port ssl;
        ssl_certificate $work/cert.pem;
        ssl_certificate_key $work/key.pem;
        ssl_protocols TLSv1.3;
        ssl_session_tickets off;
        ssl_session_cache off;
        keepalive_timeout 0;
        location = /todos {
            default_type application/json;
            alias $work/body.json;
        }
    }
}
CONF

latency() { # label, benchmark, then environment assignments
    local label="$1" name="$2"
    shift 2
    env "$@" "$bench" --benchmark_filter="^$name/" --benchmark_format=json 2>/dev/null |
        python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(sys.argv[1], b["p50_ms"], b["p99_ms"], b["max_ms"], int(b["fetches"]), int(b["pairing_attempts"]), int(b["failures"]))' "$label"
}

run() { # label, then environment assignments for the load client
    local label="$1"
    shift
    env "$@" "$bench" --benchmark_filter='^BM_GetTodosConcurrent' --benchmark_repetitions=1 \
        --benchmark_format=json 2>/dev/null |
        python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["items_per_second"], int(b["failures"]))' |
        { read -r rate failures; echo "$label $rate $failures"; }
}

token="YmVuY2htYXJrIHRva2VuIGZvciB0aGUgc3luYyBzZXJ2ZXI=" # the benchmark's own
wrk_rate() { # port: requests/s of wrk, 2 threads, 8 connections, 8 s, one request per connection
    wrk -t 2 -c 8 -d 8s -H "Authorization: Bearer $token" -H "X-Todo-Sync-Version: 3" -H "Connection: close" \
        "https://127.0.0.1:$1/todos" | awk '/^Requests\/sec:/ { print $2 }'
}
wrk_ours() {
    rm -f "$work/port"
    SYNC_BENCH_SERVE_SECONDS=10 SYNC_BENCH_PORT_OUT="$work/port" "$bench" \
        --benchmark_filter='^BM_ServeForAnotherClient/' >/dev/null 2>&1 &
    local serving=$!
    while [ ! -s "$work/port" ]; do kill -0 "$serving" || exit 1; sleep 0.1; done
    echo "wrk-ours $(wrk_rate "$(cat "$work/port")") 0"
    wait "$serving"
}

results="$work/results"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
# Our server's first run also writes the body nginx serves.
run ours SYNC_BENCH_BODY_OUT="$work/body.json" >> "$results"
chmod 644 "$work/body.json"
nginx -c "$work/nginx.conf" -p "$work" 2>"$work/nginx.err" || { cat "$work/nginx.err" >&2; exit 1; }
sleep 0.5
run nginx SYNC_BENCH_TARGET_PORT="$port" SYNC_BENCH_ALPN=http/1.1 >> "$results"
wrk_ours >> "$results"
echo "wrk-nginx $(wrk_rate "$port") 0" >> "$results"
latency ours-pairing BM_GetTodosLatencyWhilePairing >> "$results"
latency ours-idle BM_GetTodosLatency >> "$results"
latency nginx-idle BM_GetTodosLatency SYNC_BENCH_TARGET_PORT="$port" SYNC_BENCH_ALPN=http/1.1 >> "$results"
for ((i = 1; i < repetitions; i++)); do
    run ours >> "$results"
    run nginx SYNC_BENCH_TARGET_PORT="$port" SYNC_BENCH_ALPN=http/1.1 >> "$results"
    wrk_ours >> "$results"
    echo "wrk-nginx $(wrk_rate "$port") 0" >> "$results"
    latency ours-pairing BM_GetTodosLatencyWhilePairing >> "$results"
    latency ours-idle BM_GetTodosLatency >> "$results"
    latency nginx-idle BM_GetTodosLatency SYNC_BENCH_TARGET_PORT="$port" SYNC_BENCH_ALPN=http/1.1 >> "$results"
done
kill "$(cat "$work/nginx.pid")"
rm -f "$work/nginx.pid"

python3 - "$results" "$(stat -c %s "$work/body.json")" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
rates = {name: [float(r[1]) for r in rows if r[0] == name] for name in ("ours", "nginx", "wrk-ours", "wrk-nginx")}
kinds = {"ours-pairing": "ours while pairing", "ours-idle": "ours, no pairing", "nginx-idle": "nginx, same client"}
latencies = {kind: [[float(x) for x in r[1:4]] + [int(x) for x in r[4:]] for r in rows if r[0] == kind] for kind in kinds}
failures = sum(int(r[2]) for r in rows if r[0] in rates) + sum(l[5] for runs in latencies.values() for l in runs)
print(f"load average before {sys.argv[3]}, after {sys.argv[4]}")
print(f"GET /todos, {sys.argv[2]}-byte body, 8 clients, one request per TLS 1.3 connection")
for client, ours_name, nginx_name in (("bench client", "ours", "nginx"), ("wrk", "wrk-ours", "wrk-nginx")):
    o, n = rates[ours_name], rates[nginx_name]
    print(f"  {client}: ours median {statistics.median(o):.1f} req/s (runs " + ", ".join(f"{r:.1f}" for r in o)
          + f"), nginx median {statistics.median(n):.1f} req/s (runs " + ", ".join(f"{r:.1f}" for r in n) + ")")
    print(f"    ratio per run " + ", ".join(f"{a / b:.2f}" for a, b in zip(o, n))
          + f"; ratio of medians {statistics.median(o) / statistics.median(n):.2f} (target >= 1.2)")
print(f"  failed requests (bench client): {failures}")
print("Sequential GET /todos latency (target while pairing: p99 < 20 ms, max < 50 ms):")
for kind, label in kinds.items():
    for p50, p99, worst, fetches, attempts, _ in latencies[kind]:
        print(f"  {label:20} {fetches:4} fetches, {attempts} pairing attempts: p50 {p50:.1f} ms, p99 {p99:.1f} ms, max {worst:.1f} ms")
    print(f"  {label:20} median p99 {statistics.median(l[1] for l in latencies[kind]):.1f} ms, median max {statistics.median(l[2] for l in latencies[kind]):.1f} ms")
PY
