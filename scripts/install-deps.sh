#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Quick and silent when everything is already there.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev libssl-dev openssl libsimdjson-dev
    libasio-dev libsecret-1-dev libavahi-client-dev
    qt6-svg-dev libopencv-imgproc-dev libheif-dev libxkbcommon-dev
    fonts-nanum-extra fonts-noto-cjk
    libgtest-dev libgmock-dev libbenchmark-dev
    dbus gnome-keyring libsecret-tools avahi-daemon avahi-utils iproute2
    libxcb1-dev libxcb-damage0-dev
    xvfb x11-utils xdotool imagemagick strace
    taskwarrior hyperfine
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
