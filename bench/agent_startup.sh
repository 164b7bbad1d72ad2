#!/bin/bash
# Start-up time and memory of the tray program: each run starts it on a fresh data folder with
# a system tray present, times it until its log says REMINDER_AGENT_STARTED, waits for its
# first poll and reads VmRSS, VmHWM and the number of shared libraries mapped from /proc.
# Needs a display: run under xvfb-run.
#   xvfb-run -a -s "-screen 0 1280x800x24" bash bench/agent_startup.sh build/app/KORVA_Cari_Reminder 7
set -u
agent=$(readlink -f "${1:?path of KORVA_Cari_Reminder}")
runs=${2:-5}

trayer --edge bottom --align right --widthtype request --height 24 &
tray=$!
trap 'kill "$tray" 2>/dev/null' EXIT
sleep 1

for run in $(seq "$runs"); do
    data=$(mktemp -d)
    log="$data/logs/reminder_agent.log"
    start=$(date +%s%N)
    KORVA_DATA_DIR="$data" QT_QPA_PLATFORM=xcb "$agent" &
    pid=$!
    until grep -qs REMINDER_AGENT_STARTED "$log"; do
        kill -0 "$pid" 2>/dev/null || { echo "run $run: the program ended"; exit 1; }
        sleep 0.002
    done
    started=$(date +%s%N)
    sleep 1.5
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
    libraries=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u | wc -l)
    printf 'run %d: started after %d ms, VmRSS %d kB, VmHWM %d kB, %d shared libraries\n' \
        "$run" $(((started - start) / 1000000)) "$rss" "$hwm" "$libraries"
    kill "$pid"
    wait "$pid" 2>/dev/null
    rm -rf "$data"
done
