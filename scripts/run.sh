#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
# Without a display the program says so in one line (and how to run it
# under Xvfb) and exits.
exec "$root/build/release/app/zedazur-app" "$@"
