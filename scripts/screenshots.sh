#!/usr/bin/env bash
# Renders the desktop widget in its three poses and three themes, at pixel
# ratios 1 and 2, to PNG files: scripts/screenshots.sh [OUTPUT_FOLDER]
# (default build/screenshots). Each widget-<theme>-<pose>.png is transparent
# outside the drawing; sheet.png shows all nine on a desktop-like backdrop.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
output="${1:-$root/build/screenshots}"
"$root/scripts/build.sh" release >/dev/null
tool="$root/build/release/tools/widget-screenshots/zedazur-widget-screenshots"
QT_SCALE_FACTOR=1 "$tool" "$output"
QT_SCALE_FACTOR=2 "$tool" "$output"
