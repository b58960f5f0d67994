#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in the normal
# build and in the address + undefined-behaviour sanitizer build; then runs
# each fuzz target for 30 seconds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" test
jobs="$(nproc)"
for config in release sanitize; do
    echo "== $config build"
    "$root/scripts/build.sh" "$config"
    echo "== $config tests"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$root/build/$config" --output-on-failure -j "$jobs"
done
echo "== fuzz targets"
"$root/scripts/fuzz.sh" 30
