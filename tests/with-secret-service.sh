#!/usr/bin/env bash
# Runs a test program against a Secret Service of its own: a private session
# bus (dbus-run-session) on which GNOME Keyring serves a fresh keyring,
# unlocked with a throw-away password, in a temporary home. The user's bus and
# keyring are never reached. Without those programs the test still runs and
# its Secret Service cases skip, saying which program is missing.
# Usage: with-secret-service.sh PROGRAM [ARGUMENT...]
set -euo pipefail

for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        export ZEDAZUR_SECRET_SERVICE_UNAVAILABLE="$tool is not installed (scripts/install-deps.sh installs it)"
        exec "$@"
    fi
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

# The keyring daemon leaves with the bus when dbus-run-session ends.
dbus-run-session -- bash -c '
    set -euo pipefail
    echo -n throw-away | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    ZEDAZUR_TEST_SECRET_SERVICE_BUS="$DBUS_SESSION_BUS_ADDRESS" "$@"' with-secret-service "$@"
