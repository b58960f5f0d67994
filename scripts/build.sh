#!/usr/bin/env bash
# Configures and builds one configuration: scripts/build.sh [release|sanitize|app]
#   release   optimised, with the tests and benchmarks (build/release)
#   sanitize  address + undefined-behaviour sanitizers, with the tests (build/sanitize)
#   app       optimised, the programs only (build/app)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
config="${1:-release}"
case "$config" in
    release)  dir="$root/build/release";  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    sanitize) dir="$root/build/sanitize"; flags=(-DCMAKE_BUILD_TYPE=Debug -DZEDAZUR_SANITIZE=ON -DZEDAZUR_BUILD_BENCHMARKS=OFF) ;;
    app)      dir="$root/build/app";      flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEDAZUR_BUILD_TESTS=OFF -DZEDAZUR_BUILD_BENCHMARKS=OFF) ;;
    *) echo "usage: $0 [release|sanitize|app]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G "Unix Makefiles" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" -- --no-print-directory
