#!/bin/bash
# Not a test: the real tool idling under Wine. Starts KRV_PZ_Mnt.exe against
# devsim (COM1 on a pty), passes the start-up dialog with tests/wine/driver,
# lets the main window stand for a second, then samples every Linux thread
# of the tool's Wine process and the wineserver over 10 s: context switches
# (each one a wake-up) and CPU ticks. Threads are listed in start order.
#   bash scripts/idle_exe_wine.sh [WINDOWS_BUILD_DIR [NATIVE_BUILD_DIR [DRIVER_BUILD_DIR]]]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
win="$(realpath "${1:-build/i686}")"
native="$(realpath "${2:-build/native}")"
driver="$(realpath "${3:-$win}")/tests/wine_driver.exe"
tool="$win/KRV_PZ_Mnt.exe"
devsim="$native/tools/devsim"
source scripts/wine_lib.sh
need_built idle_exe_wine "$tool" "$driver" "$devsim"
use_prefix "${DIM_BENCH_WINEPREFIX:-$root/build/wineprefix-bench}"
work="$(mktemp -d)"
start_display 300
devsim_pid=""
tool_pid=""
cleanup() {
  [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null || true
  [ -n "$devsim_pid" ] && kill "$devsim_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true  # this script's own prefix only
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
on_one_desktop idle
"$devsim" --link "$work/pty" >"$work/devsim.out" 2>&1 &
devsim_pid=$!
for _ in $(seq 1 100); do [ -e "$work/pty" ] && break; sleep 0.05; done
wineserver -w
map_com_port 1 "$(readlink "$work/pty")"
wineserver -w
wineserver 2>/dev/null  # started here, so that what it prints when it ends is dropped
drive() { wine "$driver" "$@"; }
wine "$tool" >/dev/null 2>&1 &
tool_pid=$!
drive wait "$STARTUP" >/dev/null
drive select "$STARTUP" 1103 0 >/dev/null  # COM1
drive select "$STARTUP" 1104 0 >/dev/null  # the model without a globe
drive click "$STARTUP" 1 >/dev/null
drive wait "$MAIN" >/dev/null
sleep 1
pid=""
for p in $(pgrep -f 'KRV_PZ_Mnt\.exe' || true); do
  [ "$(cat "/proc/$p/comm" 2>/dev/null)" == "KRV_PZ_Mnt.exe" ] && pid="$p"
done
server=""
for p in $(pgrep -x 'wineserver(64)?' || true); do
  if { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then server="$p"; fi
done
[ -n "$pid" ] || { echo "idle_exe_wine: the tool's process is not found" >&2; exit 1; }
sample() {  # -> "tid switches ticks" lines
  for t in /proc/"$pid"/task/*; do
    echo "${t##*/} $(awk '/ctxt_switches/ {n += $2} END {print n}' "$t/status") $(awk '{print $14 + $15}' "$t/stat")"
  done 2>/dev/null
  [ -n "$server" ] && echo "server $(awk '/ctxt_switches/ {n += $2} END {print n}' "/proc/$server/status") $(awk '{print $14 + $15}' "/proc/$server/stat")"
}
sample | sort >"$work/before"
sleep 10
sample | sort >"$work/after"
hz=$(getconf CLK_TCK)
echo "KRV_PZ_Mnt.exe ($(basename "$win")) idling 10 s in the main window, connected to a silent devsim:"
join "$work/before" "$work/after" | sort -n | awk -v hz="$hz" '
  { w = $4 - $2; c = ($5 - $3) * 1000 / hz
    if ($1 == "server") { sw = w; sc = c; next }
    tw += w; tc += c; printf "  thread %-7s %6d wake-ups  %6.0f ms CPU\n", $1, w, c }
  END { printf "  process        %6d wake-ups  %6.0f ms CPU (%.2f %% of a core)\n", tw, tc, tc / 100
        printf "  wineserver     %6d wake-ups  %6.0f ms CPU\n", sw, sc }'
drive command "$MAIN" 40001 >/dev/null 2>&1 || true
wait "$tool_pid" 2>/dev/null || true
tool_pid=""
