#!/usr/bin/env bash
# Installs what building, running and testing ZEMBRA needs on Debian 12, then configures and
# builds into build/. Safe to run again: installed packages are not fetched twice.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
    build-essential cmake ninja-build pkg-config git mold
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev qt6-charts-dev libqt6opengl6-dev
    libsqlite3-dev sqlite3 libssl-dev zlib1g-dev libxlsxwriter-dev libminizip-dev
    fonts-liberation2 xvfb xauth
    python3-openpyxl poppler-utils libreoffice-calc-nogui imagemagick
    trayer x11-utils libxtst6
    dpkg-dev fakeroot lintian
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build"
