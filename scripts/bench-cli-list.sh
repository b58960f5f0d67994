#!/usr/bin/env bash
# Times, in one run, `zedazur list` and `zedazur today` on a 10,000-todo file
# against `task list` on a 10,000-task database (the same titles, a third
# of them due today), output to a file as a person's pager would read it.
# Reports wall time and CPU time (user + system) of each.
# Usage: scripts/bench-cli-list.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/bench-support.sh"
runs="${1:-20}"
"$root/scripts/install-deps.sh"
build_release zedazur
zedazur="$build/cli/zedazur"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
count=10000

foreign_todos "$count" "$(date +%Y-%m-%d)" > "$work/todos.json"
import_tasks "$count" "$(date +%Y%m%d)"
export ZEDAZUR_DATA_PATH="$work/todos.json"
echo "zedazur list: $("$zedazur" list | wc -l) lines, zedazur today: $("$zedazur" today | wc -l) lines," \
     "task list: $(task rc.verbose=nothing list 2>/dev/null | wc -l) lines, task due:today: $(task rc.verbose=nothing due:today list 2>/dev/null | wc -l) lines"

hyperfine --warmup 3 --runs "$runs" --export-json "$work/result.json" \
    -n "zedazur list (10,000 todos)" "'$zedazur' list > '$work/out'" \
    -n "zedazur today (10,000 todos)" "'$zedazur' today > '$work/out'" \
    -n "task list (10,000 tasks)" "task list > '$work/out' 2>/dev/null" \
    -n "task due:today list (10,000 tasks)" "task due:today list > '$work/out' 2>/dev/null" >/dev/null
python3 - "$work/result.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print("| command | wall (ms) | CPU user+sys (ms) |")
print("|---|---|---|")
for r in results:
    print(f"| {r['command']} | {r['mean']*1000:.0f} ± {r['stddev']*1000:.0f} | {(r['user']+r['system'])*1000:.0f} |")
PY
