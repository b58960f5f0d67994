#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main job.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
exec "$root/build/release/cli/zedazur" list "$@"
