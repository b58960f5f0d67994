#!/usr/bin/env bash
# Authorised GET /todos of a 10,000-todo file from 8 concurrent clients, one
# request per TLS 1.3 connection: our sync server and nginx serving the same
# body (ECDSA P-256 certificate, TLS 1.3 only, no tickets or session cache,
# Connection: close) with the same load client, in one run. Then the latency
# of GET /todos while pairing attempts derive their keys.
# Target: our rate at least 1.2x nginx's; fetch latency while pairing p99
# < 20 ms and max < 50 ms.
# Usage: bench/sync-server-bench.sh [repetitions]   (default 3 each, alternating)
# SYNC_BENCH_TODOS sets another list size.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
repetitions="${1:-3}"

if ! command -v nginx >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    # The package must not start its own server on port 80.
    DEBIAN_FRONTEND=noninteractive RUNLEVEL=1 $sudo apt-get install -y -qq --no-install-recommends nginx >/dev/null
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
chmod 755 "$work" # nginx's workers read the body as an unprivileged user

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 -days 2 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

port=$((20000 + RANDOM % 20000))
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

latency() {
    "$bench" --benchmark_filter='^BM_GetTodosLatencyWhilePairing' --benchmark_format=json 2>/dev/null |
        python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print("latency", b["p50_ms"], b["p99_ms"], b["max_ms"], int(b["fetches"]), int(b["pairing_attempts"]), int(b["failures"]))'
}

run() { # label, then environment assignments for the load client
    local label="$1"
    shift
    env "$@" "$bench" --benchmark_filter='^BM_GetTodosConcurrent' --benchmark_repetitions=1 \
        --benchmark_format=json 2>/dev/null |
        python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["items_per_second"], int(b["failures"]))' |
        { read -r rate failures; echo "$label $rate $failures"; }
}

results="$work/results"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
# Our server's first run also writes the body nginx serves.
run ours SYNC_BENCH_BODY_OUT="$work/body.json" >> "$results"
chmod 644 "$work/body.json"
nginx -c "$work/nginx.conf" -p "$work" 2>/dev/null
sleep 0.5
run nginx SYNC_BENCH_TARGET_PORT="$port" SYNC_BENCH_ALPN=http/1.1 >> "$results"
latency >> "$results"
for ((i = 1; i < repetitions; i++)); do
    run ours >> "$results"
    run nginx SYNC_BENCH_TARGET_PORT="$port" SYNC_BENCH_ALPN=http/1.1 >> "$results"
    latency >> "$results"
done
kill "$(cat "$work/nginx.pid")"
rm -f "$work/nginx.pid"

python3 - "$results" "$(stat -c %s "$work/body.json")" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
rates = {name: [float(r[1]) for r in rows if r[0] == name] for name in ("ours", "nginx")}
latencies = [[float(x) for x in r[1:4]] + [int(x) for x in r[4:]] for r in rows if r[0] == "latency"]
failures = sum(int(r[2]) for r in rows if r[0] != "latency") + sum(l[5] for l in latencies)
ours, nginx = statistics.median(rates["ours"]), statistics.median(rates["nginx"])
print(f"load average before {sys.argv[3]}, after {sys.argv[4]}")
print(f"GET /todos, {sys.argv[2]}-byte body, 8 clients, one request per TLS 1.3 connection")
for name in ("ours", "nginx"):
    print(f"  {name:6} median {statistics.median(rates[name]):8.1f} req/s  runs: " + ", ".join(f"{r:.1f}" for r in rates[name]))
print("  ratio ours/nginx per run: " + ", ".join(f"{o / n:.2f}" for o, n in zip(rates["ours"], rates["nginx"])))
print(f"  ratio of medians: {ours / nginx:.2f} (target >= 1.2); failed requests: {failures}")
print("GET /todos while pairing (target p99 < 20 ms, max < 50 ms):")
for p50, p99, worst, fetches, attempts, _ in latencies:
    print(f"  {fetches} fetches during {attempts} pairing attempts: p50 {p50:.1f} ms, p99 {p99:.1f} ms, max {worst:.1f} ms")
print(f"  median p99 {statistics.median(l[1] for l in latencies):.1f} ms, median max {statistics.median(l[2] for l in latencies):.1f} ms")
PY
