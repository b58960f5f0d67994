#!/usr/bin/env bash
# Process start of the command-line tool (`zedazur path`) next to an empty
# C++ program and to the least Qt Core program, with hyperfine. The programs
# take turns in ROUNDS short batches (default 10) so that a noisy machine
# weighs on all of them alike; each program's figure is the median of its
# batch medians. Prints the shared libraries each one maps and the ratios.
#   scripts/bench-cli-start.sh [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/bench-support.sh"
rounds="${1:-10}"
build_release zedazur empty-main minimal-qt-core-program
zedazur="$build/cli/zedazur"
empty="$build/bench/empty-main"
qtcore="$build/bench/minimal-qt-core-program"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ZEDAZUR_DATA_PATH="$work/todos.json"

for program in "$empty" "$qtcore" "$zedazur"; do
    echo "$(basename "$program"): $(ldd "$program" | grep -c '=>') shared libraries"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 0; round < rounds; round++)); do
    hyperfine -N --warmup 10 --runs 100 --export-json "$work/round-$round.json" \
        -n empty "$empty" -n qtcore "$qtcore" -n zedazur "$zedazur path" >/dev/null 2>&1
done
python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
medians = {}
for r in range(rounds):
    for result in json.load(open(f"{work}/round-{r}.json"))["results"]:
        medians.setdefault(result["command"], []).append(result["median"] * 1000)
m = {name: statistics.median(values) for name, values in medians.items()}
print(f"empty C++ main          {m['empty']:.2f} ms")
print(f"least Qt Core program   {m['qtcore']:.2f} ms")
print(f"zedazur path            {m['zedazur']:.2f} ms")
print(f"zedazur path / empty C++ main:        {m['zedazur'] / m['empty']:.2f}x")
print(f"zedazur path / least Qt Core program: {m['zedazur'] / m['qtcore']:.2f}x")
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
