#!/usr/bin/env bash
# Times one pairing-key derivation against one `openssl kdf` PBKDF2 with the
# same password, salt and 600000 rounds, in one hyperfine run, and
# prints the ratio (target: at most 1.1). Each command is a whole process that
# derives exactly one key, so both pay process start-up alike.
# Usage: scripts/bench-pbkdf2.sh [runs]   (default 20 runs each)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/bench-support.sh"
runs="${1:-20}"

build_release PairingKey_bench
bench="$build/bench/PairingKey_bench"

# The salt derivePairingKey lays out for the benchmark's nonce (00..1f) and
# pin (80..9f): context, then each after its 4-byte big-endian length.
context_hex="$(printf '%s' 'Example sync pairing salt label v3' | od -An -tx1 | tr -d ' \n')"
nonce_hex="000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
pin_hex="808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"
salt_hex="${context_hex}00000020${nonce_hex}00000020${pin_hex}"

csv="$(mktemp)"
trap 'rm -f "$csv"' EXIT
# min_time 0 makes Google Benchmark run the derivation exactly once.
hyperfine --shell=none --warmup 2 --runs "$runs" --export-csv "$csv" \
    -n derivePairingKey "$bench --benchmark_filter=^BM_DerivePairingKey\$ --benchmark_min_time=0" \
    -n "openssl kdf" "openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt pass:0123456789 -kdfopt hexsalt:$salt_hex -kdfopt iter:600000 PBKDF2"

# CSV columns: command,mean,stddev,median,user,system,min,max (seconds).
awk -F, '
    NR == 2 { ours = $2; oursMedian = $4; oursCPU = $5 + $6 }
    NR == 3 { theirs = $2; theirsMedian = $4; theirsCPU = $5 + $6 }
    END {
        printf "derivePairingKey: mean %.1f ms, median %.1f ms, CPU %.1f ms\n", ours * 1000, oursMedian * 1000, oursCPU * 1000
        printf "openssl kdf:      mean %.1f ms, median %.1f ms, CPU %.1f ms\n", theirs * 1000, theirsMedian * 1000, theirsCPU * 1000
        printf "ratio (ours / openssl): mean %.3f, median %.3f, CPU %.3f (target <= 1.1)\n", ours / theirs, oursMedian / theirsMedian, oursCPU / theirsCPU
    }' "$csv"
