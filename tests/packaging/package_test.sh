#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a
# throw-away root, and checks that everything is in place and that the
# installed programs start.
#   tests/packaging/package_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
package="$(ls "$work"/out/zedazur_*_amd64.deb)"
root="$work/root"
dpkg-deb -x "$package" "$root"

for file in usr/bin/zedazur usr/bin/zedazur-app usr/lib/zedazur/libzedazur-cutout.so usr/lib/zedazur/libzedazur-phone-sync.so \
            usr/lib/zedazur/libzedazur-sync-commands.so usr/lib/zedazur/libzedazur-calendar.so \
            usr/share/applications/app.zedazur.desktop \
            usr/share/icons/hicolor/scalable/apps/app.zedazur.svg usr/share/doc/zedazur/README.md \
            usr/share/man/man1/zedazur.1 usr/share/bash-completion/completions/zedazur \
            usr/share/zsh/vendor-completions/_zedazur usr/share/fish/vendor_completions.d/zedazur.fish; do
    [ -e "$root/$file" ] || fail "the package lacks /$file"
done
desktop-file-validate "$root/usr/share/applications/app.zedazur.desktop" || fail "the desktop entry is not valid"
grep -q '^Exec=zedazur-app$' "$root/usr/share/applications/app.zedazur.desktop" || fail "the desktop entry does not start zedazur-app"
depends="$(dpkg-deb -f "$package" Depends)"
for dependency in libqt6widgets6 libssl3 libheif1 fonts-nanum-extra; do
    [[ "$depends" == *"$dependency"* ]] || fail "Depends lacks $dependency: $depends"
done
# The desktop program finds its segmentation and phone-sync modules
# relative to itself.
for module in libzedazur-cutout.so libzedazur-phone-sync.so; do
    [ -e "$root/usr/bin/../lib/zedazur/$module" ] || fail "$module is not where the program looks"
done

# The installed command-line tool works on a todo file.
export ZEDAZUR_DATA_PATH="$work/data/todos.json"
"$root/usr/bin/zedazur" --help >/dev/null || fail "zedazur --help"
"$root/usr/bin/zedazur" add "설치 확인" >/dev/null || fail "zedazur add"
"$root/usr/bin/zedazur" list | grep -q "설치 확인" || fail "zedazur list does not show the added todo"
"$root/usr/bin/zedazur" --version | grep -q '^zedazur [0-9]' || fail "zedazur --version"
# The commands in modules load them from the package, relative to the tool.
LD_DEBUG=files "$root/usr/bin/zedazur" export --ics 2>"$work/loaded" | grep -q '^BEGIN:VCALENDAR' || fail "zedazur export --ics"
grep -q "file=$root/usr/bin/../lib/zedazur/libzedazur-calendar.so " "$work/loaded" || fail "the calendar module did not load from the package"
XDG_DATA_HOME="$work/data" LD_DEBUG=files "$root/usr/bin/zedazur" peer pull 2>"$work/loaded" && fail "zedazur peer pull without a pairing succeeded"
grep -q "file=$root/usr/bin/../lib/zedazur/libzedazur-sync-commands.so " "$work/loaded" || fail "the sync module did not load from the package"
grep -q "zedazur peer pair" "$work/loaded" || fail "zedazur peer pull did not ask for a pairing: $(grep zedazur: "$work/loaded")"
man -l "$root/usr/share/man/man1/zedazur.1" 2>/dev/null | grep -q 'ICALENDAR' || fail "the manual page does not render"
# The installed bash completion offers the listed todo's number.
candidates="$(PATH="$root/usr/bin:$PATH" bash -c 'source "$1"; COMP_WORDS=(zedazur done ""); COMP_CWORD=2; _zedazur; printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/zedazur")"
grep -qx 1 <<<"$candidates" || fail "bash completion does not offer the number of the listed todo: $candidates"

# The installed desktop program shows its widget on a private X server, and
# then loads phone sync from the package's module.
for _ in $(seq 20); do
    display=":$((100 + RANDOM % 800))"
    : >"$work/display"
    Xvfb "$display" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    if [ -s "$work/display" ] && xwininfo -root -display "$display" >/dev/null 2>&1; then
        break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
[ -n "$xvfb_pid" ] || fail "no private X server"
mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_RUNTIME_DIR="$work/runtime" LD_DEBUG=files \
    "$root/usr/bin/zedazur-app" 2>"$work/app.log" &
app_pid=$!
for _ in $(seq 100); do
    xwininfo -root -tree -display "$display" 2>/dev/null | grep -q '260x240' && break
    kill -0 "$app_pid" 2>/dev/null || fail "zedazur-app exited: $(grep -v '^ *[0-9]*:' "$work/app.log")"
    sleep 0.1
done
xwininfo -root -tree -display "$display" | grep -q '260x240' || fail "zedazur-app showed no widget window"
phone_sync="file=$root/usr/bin/../lib/zedazur/libzedazur-phone-sync.so "
for _ in $(seq 100); do grep -q "$phone_sync" "$work/app.log" && break; sleep 0.1; done
grep -q "$phone_sync" "$work/app.log" || fail "the phone-sync module did not load from the package"
echo "package ok: $(basename "$package")"
