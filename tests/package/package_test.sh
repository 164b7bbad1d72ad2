#!/usr/bin/env bash
# Packages the programs of a build tree as the Debian package, checks its contents and
# lintian's verdict, installs it with dpkg into a fresh root of its own, starts the installed
# programs there and purges the package again, checking that nothing of it is left.
#
#   package_test.sh BUILD_DIR ZEMBRA KORVA_Cari_Reminder
#
# ZEMBRA and KORVA_Cari_Reminder are the paths of the two programs in BUILD_DIR.
# The package holds the very programs of BUILD_DIR: what makes them the system package is the
# file its install step puts beside them, so nothing is compiled a second time.
set -euo pipefail

build=$1
declare -A built=([ZEMBRA]=$2 [KORVA_Cari_Reminder]=$3)

step() { printf '\n== %s\n' "$*"; }
fail() {
    printf 'FAILED: %s\n' "$*" >&2
    exit 1
}

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps lintian readelf; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing (Debian packages cmake, binutils, dpkg-dev, lintian:" \
            "scripts/setup.sh)"
done
[ -f "$build/CPackConfig.cmake" ] || fail "$build has no CPackConfig.cmake"

work=$(mktemp -d "${TMPDIR:-/tmp}/zembra-package.XXXXXX")
agent_pid=
cleanup() {
    [ -n "$agent_pid" ] && kill "$agent_pid" 2>/dev/null && wait "$agent_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

build_id() { readelf -n "$1" | sed -n 's/^ *Build ID: *//p'; }

step "Packaging the programs of $build"
# Up to date already when the whole tree has been built; cpack itself builds nothing.
cmake --build "$build" --target ZEMBRA KORVA_Cari_Reminder
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/package/zembra_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single zembra package"
deb=${debs[0]}
echo "$deb"

# The same tree's own installation leaves the package's files out, and never marks its folder
# as the system package.
if ! grep -qx 'ZEMBRA_SYSTEM_PACKAGE:BOOL=ON' "$build/CMakeCache.txt"; then
    step "Folder installation of $build"
    DESTDIR="$work/folder" cmake --install "$build" --prefix /opt/zembra >"$work/install.log" ||
        { cat "$work/install.log"; fail "cmake --install"; }
    outside=$(cd "$work/folder" && find . -mindepth 1 ! -path ./opt ! -path ./opt/zembra \
        ! -path './opt/zembra/*')
    [ -z "$outside" ] || fail "a folder installation wrote outside its folder: $outside"
    for program in "${!built[@]}"; do
        [ -x "$work/folder/opt/zembra/$program" ] || fail "the folder installation lacks $program"
    done
    kind_file="$work/folder/opt/zembra/zembra-install.ini"
    [ ! -e "$kind_file" ] || grep -qx 'Kind=packaged' "$kind_file" ||
        fail "the folder installation is marked as another kind: $(cat "$kind_file")"
    rm -rf "$work/folder"
fi

step "Contents (dpkg-deb -c)"
dpkg-deb -c "$deb" >"$work/listing"
awk '{ print $6 }' "$work/listing" | sed 's|^\./|/|; s|/$||' | sort >"$work/contents"
app_id=${ZEMBRA_INSTALLER_APP_ID:?the installer AppId of the build}
expected=(
    /usr/bin/ZEMBRA
    /usr/lib/zembra/ZEMBRA
    /usr/lib/zembra/KORVA_Cari_Reminder
    /usr/lib/zembra/zembra-install.ini
    /usr/lib/zembra/assets/zembra-icon.png
    /usr/lib/zembra/assets/zembra-wordmark.png
    /usr/lib/zembra/assets/zembra.ico
    /usr/lib/zembra/assets/reminder-notification.wav
    /usr/lib/zembra/assets/fonts/LiberationSans-Regular.ttf
    /usr/lib/zembra/assets/fonts/LiberationSans-Bold.ttf
    /usr/lib/zembra/assets/fonts/LiberationSans-Italic.ttf
    /usr/lib/zembra/assets/fonts/LiberationSans-BoldItalic.ttf
    /usr/share/applications/zembra.desktop
    /usr/share/icons/hicolor/512x512/apps/zembra.png
    /etc/xdg/autostart/korva-cari-reminder.desktop
    "/usr/share/KORVA/uninstall/${app_id}_is1"
    /usr/share/man/man1/ZEMBRA.1.gz
    /usr/share/doc/zembra/copyright
    /usr/share/doc/zembra/changelog.gz
)
for path in "${expected[@]}"; do
    grep -qxF -- "$path" "$work/contents" || fail "the package lacks $path"
done
grep -q ' \./usr/bin/ZEMBRA -> \.\./lib/zembra/ZEMBRA$' "$work/listing" ||
    fail "/usr/bin/ZEMBRA is no link to the program folder"
# Owned by root whoever built it.
if awk '{ print $2 }' "$work/listing" | grep -qv '^root/root$'; then
    fail "files in the package not owned by root"
fi

step "Control fields"
for field in Package Version Architecture Maintainer Section Priority Description Depends; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the control field $field is empty"
done
[ "$(dpkg-deb -f "$deb" Package)" = zembra ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Taken from the programs by dpkg-shlibdeps: every library they are linked with.
for library in libqt6widgets6 libqt6printsupport6 libsqlite3-0 libssl3 libxlsxwriter4 \
    libminizip1 zlib1g libc6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library"
done
# The reminder sound's player is started by name: a dependency, not a recommendation.
grep -q "pipewire-bin | pulseaudio-utils | alsa-utils" <<<"$depends" ||
    fail "Depends lacks a player for the reminder sound"
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = \
    /etc/xdg/autostart/korva-cari-reminder.desktop ] || fail "the autostart entry is no conffile"

step "lintian"
lintian_status=0
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 ||
    lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports tags"

step "Installing into a fresh root"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_in_root=(dpkg --root="$root" --log="$work/dpkg.log" --force-depends)
if [ "$(id -u)" -ne 0 ]; then
    command -v fakeroot >/dev/null || fail "fakeroot is missing (Debian package fakeroot)"
    dpkg_in_root=(env PATH="$PATH:/usr/sbin:/sbin" fakeroot "${dpkg_in_root[@]}" --force-not-root)
fi
"${dpkg_in_root[@]}" --install "$deb"
"${dpkg_in_root[@]}" --status zembra | grep -qx 'Status: install ok installed' ||
    fail "dpkg does not list the package as installed"
for path in "${expected[@]}"; do
    [ -e "$root$path" ] || [ -L "$root$path" ] || fail "$path not installed"
done
[ "$(readlink -f "$root/usr/bin/ZEMBRA")" = "$(readlink -f "$root/usr/lib/zembra/ZEMBRA")" ] ||
    fail "/usr/bin/ZEMBRA does not lead to the program"
grep -qx 'InstallLocation=/usr/lib/zembra' "$root/usr/share/KORVA/uninstall/${app_id}_is1" ||
    fail "the installation record names another folder"
grep -qx 'Exec=/usr/lib/zembra/KORVA_Cari_Reminder' \
    "$root/etc/xdg/autostart/korva-cari-reminder.desktop" || fail "autostart entry"
grep -qx 'Icon=zembra' "$root/usr/share/applications/zembra.desktop" || fail "desktop entry"
# The programs of the build tree, stripped, which learn from the file beside them that they
# run as the system package.
for program in "${!built[@]}"; do
    [ -n "$(build_id "${built[$program]}")" ] || fail "${built[$program]} has no build ID"
    [ "$(build_id "$root/usr/lib/zembra/$program")" = "$(build_id "${built[$program]}")" ] ||
        fail "the package's $program is not ${built[$program]}"
done
grep -qx 'Kind=system' "$root/usr/lib/zembra/zembra-install.ini" ||
    fail "the program folder is not marked as the system package"
find "$root/usr/lib/zembra" | sort >"$work/program-folder"

# The installed programs run as a user of this computer would run them: their own home and
# data folders, the system data folder of the root, no display.
mkdir -m 700 "$work/home"
run_env=(env -u KORVA_DATA_DIR -u LOCALAPPDATA -u XDG_CONFIG_HOME HOME="$work/home"
    XDG_DATA_HOME="$work/home/.local/share" XDG_DATA_DIRS="$root/usr/share:/usr/local/share:/usr/share"
    XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=offscreen)

step "Starting the installed ZEMBRA"
"${run_env[@]}" "$root/usr/bin/ZEMBRA" --help >"$work/help.txt" 2>&1 ||
    { cat "$work/help.txt"; fail "ZEMBRA --help"; }
cat "$work/help.txt"
if grep -q -- '--smoke-test' "$work/help.txt"; then
    evidence="$work/evidence"
    started=$(date +%s)
    status=0
    "${run_env[@]}" timeout 300 "$root/usr/bin/ZEMBRA" --smoke-test "$evidence" || status=$?
    echo "acceptance run: exit code $status after $(($(date +%s) - started)) s"
    find "$evidence" -maxdepth 1 -type f -name '*.tsv' -exec cat {} + || true
    [ "$status" -eq 0 ] || fail "the installed ZEMBRA --smoke-test failed"
    [ ! -e "$work/home/KORVA-Cari" ] || fail "the acceptance run touched the normal data folder"
else
    echo "this ZEMBRA has no --smoke-test yet: only --help was run"
fi

step "Starting the installed agent"
agent_data="$work/agent-data"
"${run_env[@]}" KORVA_DATA_DIR="$agent_data" "$root/usr/lib/zembra/KORVA_Cari_Reminder" \
    >"$work/agent.out" 2>&1 &
agent_pid=$!
for _ in $(seq 1 50); do
    grep -qs REMINDER_AGENT_STARTED "$agent_data/logs/reminder_agent.log" && break
    kill -0 "$agent_pid" 2>/dev/null || break
    sleep 0.2
done
grep -qs REMINDER_AGENT_STARTED "$agent_data/logs/reminder_agent.log" ||
    { cat "$work/agent.out"; fail "the agent did not start"; }
sleep 3
kill -0 "$agent_pid" 2>/dev/null || { cat "$work/agent.out"; fail "the agent ended by itself"; }
kill "$agent_pid"
wait "$agent_pid" 2>/dev/null || true
agent_pid=
echo "the agent ran until it was stopped"

# Nothing the programs did may have landed in the folder the package manager owns.
find "$root/usr/lib/zembra" | sort | diff "$work/program-folder" - ||
    fail "the programs wrote into their program folder"

step "Purging the package"
"${dpkg_in_root[@]}" --purge zembra
left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' \
    ! -path './var/lib/dpkg' ! -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "left in the root after purging: $left"
if "${dpkg_in_root[@]}" --status zembra 2>/dev/null | grep -q '^Status: install'; then
    fail "dpkg still lists the package"
fi
echo "package built, checked, installed, started and purged"
