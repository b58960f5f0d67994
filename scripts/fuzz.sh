#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UBSan, build/fuzz)
# and runs each for a while, starting from its committed seed corpus:
#   scripts/fuzz.sh [seconds per target] [target…]
# Default: 600 seconds for every target. New inputs go to
# build/fuzz/corpus/<target> (the committed seeds stay as they are); a crash
# is saved as build/fuzz/crashes/<target>-crash-<hash>, printed in base64,
# and fails the run.
# Prints the executions of each target at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(RequestReader_fuzz PushBodyDecoder_fuzz TodoFileDecoder_fuzz SyncCodec_fuzz SnapshotDecoder_fuzz
                                     CalendarImport_fuzz)

build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEDAZUR_FUZZ=ON -DZEDAZUR_BUILD_TESTS=OFF -DZEDAZUR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" -- --no-print-directory

dictionary() {
    case "$1" in
        RequestReader_fuzz) echo "$root/fuzz/http.dict" ;;
        CalendarImport_fuzz) echo "$root/fuzz/ical.dict" ;;
        *) echo "$root/fuzz/json.dict" ;;
    esac
}

# Seeds besides the committed corpus: the calendar import also starts from
# the tests' files in the shapes other programs write.
seeds() {
    echo "$root/fuzz/corpus/$1"
    [ "$1" = CalendarImport_fuzz ] && echo "$root/tests/cli/calendar-corpus"
    return 0
}

summary=()
status=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus" "$build/crashes"
    log="$build/$target.log"
    echo "== $target: ${seconds} s"
    if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -dict="$(dictionary "$target")" \
        -artifact_prefix="$build/crashes/$target-" "$corpus" $(seeds "$target") >"$log" 2>&1; then
        result="ok"
    else
        result="FAILED (see $log)"
        status=1
        tail -n 40 "$log" >&2
        # CI keeps only what is printed: the input, so the fault can be replayed
        # here (base64 -d > file; build/fuzz/fuzz/<target> file).
        for crash in $(sed -n "s|.*Test unit written to \(.*\)$|\1|p" "$log"); do
            [ -f "$crash" ] && echo "input $(basename "$crash") ($(stat -c %s "$crash") bytes), base64:" >&2 \
                && head -c 65536 "$crash" | base64 -w 0 >&2 && echo >&2
        done
    fi
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    summary+=("$target: ${runs:-?} executions in ${seconds} s, $result")
done
printf '%s\n' "${summary[@]}"
exit $status
