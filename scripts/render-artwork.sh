#!/usr/bin/env bash
# Re-renders the artwork: resources/artwork/*.svg -> resources/images/*.png
# (1x and @2x) and resources/artwork.qrc. Commit the SVGs and the PNGs together.
# Review sheets of the characters and the stationery go to build/artwork-preview/.
#   scripts/render-artwork.sh           render and write the review sheets
#   scripts/render-artwork.sh --check   only check the committed PNGs are current
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target zedazur-render-artwork -j 2 -- --no-print-directory >/dev/null
args=(--svg-dir "$root/resources/artwork" --out-dir "$root/resources/images" --qrc "$root/resources/artwork.qrc")
if [ "${1:-}" = "--check" ]; then
    exec "$build/tools/artwork/zedazur-render-artwork" "${args[@]}" --check
fi
exec "$build/tools/artwork/zedazur-render-artwork" "${args[@]}" --preview-dir "$root/build/artwork-preview"
