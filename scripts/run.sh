#!/usr/bin/env bash
# Installs what building and running needs, builds the programs, and starts
# the desktop program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" run
"$root/scripts/build.sh" app
# Without a display the program says so in one line (and how to run it
# under Xvfb) and exits.
exec "$root/build/app/app/zedazur-app" "$@"
