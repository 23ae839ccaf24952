#!/bin/bash
# Not a test: the link benchmark under Wine. Starts devsim on a pty paced at
# 960 bytes/s (9600 baud), maps COM1 of a Wine prefix of its own onto it,
# and runs tools/link_bench.exe of a Windows build. Prints the bench's own
# figures, then each Linux thread of its Wine process over the idle time
# (context switches and CPU ticks) and the wineserver's CPU meanwhile.
#   bash scripts/link_bench_wine.sh [WINDOWS_BUILD_DIR [NATIVE_BUILD_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
win="${1:-build/i686}"
native="${2:-build/native}"
exe="$win/tools/link_bench.exe"
sim="$native/tools/devsim"
source scripts/wine_lib.sh
need_built link_bench_wine "$exe" "$sim"
prefix="${DIM_BENCH_WINEPREFIX:-$root/build/wineprefix-bench}"
use_prefix "$prefix"

work="$(mktemp -d)"
"$sim" --rate 960 --log "$work/devsim.log" >"$work/devsim.out" 2>"$work/devsim.err" &
sim_pid=$!
cleanup() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

pty="$(served_pty "$work/devsim.out" "$sim_pid")"
if [ -z "$pty" ]; then echo "link_bench_wine: devsim did not start" >&2; exit 1; fi

map_com_port 1 "$pty"
wineserver -p 60 2>/dev/null || true  # stays up for the run, so it can be measured
wine reg query 'HKLM\Software\Wine\Ports' >/dev/null 2>&1 || true
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
server_pid=""
for p in $(pgrep -x 'wineserver(64)?' || true); do
  if { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then server_pid="$p"; fi
done
# Every Linux thread of the bench's Wine process: context switches (each one
# a wake-up) and CPU ticks, sampled when the bench says its idle time starts
# and ends.
sample() {  # pid -> "tid switches ticks" lines
  for t in /proc/"$1"/task/*; do
    local sw
    sw=$(awk '/ctxt_switches/ {n += $2} END {print n}' "$t/status" 2>/dev/null) || continue
    echo "${t##*/} $sw $(awk '{print $14 + $15}' "$t/stat" 2>/dev/null)"
  done
}
bench_pid=""
wine "$exe" 1 | while IFS= read -r line; do
  line="${line%$'\r'}"
  echo "$line"
  if [ -z "$bench_pid" ]; then bench_pid="$(pgrep -f 'link_bench.exe' | head -1 || true)"; fi
  case "$line" in
    "idle: "*" s from now")
      [ -n "$bench_pid" ] && sample "$bench_pid" >"$work/idle.before"
      [ -n "$server_pid" ] && ticks "$server_pid" >"$work/server.before" ;;
    "idle: over")
      [ -n "$bench_pid" ] && sample "$bench_pid" >"$work/idle.after"
      [ -n "$server_pid" ] && echo "$(cat "$work/server.before") $(ticks "$server_pid")" >"$work/server" ;;
  esac
done
hz=$(getconf CLK_TCK)
if [ -s "$work/idle.before" ] && [ -s "$work/idle.after" ]; then
  echo "seen from Linux, every thread of the Wine process over the idle time (in start order: main, worker, watchdog, reader, ...):"
  join "$work/idle.before" "$work/idle.after" | sort -n | awk -v hz="$hz" '
    { w = $4 - $2; c = ($5 - $3) * 1000 / hz; tw += w; tc += c
      printf "  thread %-7s %6d wake-ups  %6.0f ms CPU\n", $1, w, c }
    END { printf "  all            %6d wake-ups  %6.0f ms CPU\n", tw, tc }'
fi
if [ -s "$work/server" ]; then
  read -r a b <"$work/server"
  awk -v t=$((b - a)) -v hz="$hz" 'BEGIN { printf "  wineserver     %6.0f ms CPU over the idle time (the serial wait is emulated there too)\n", t * 1000 / hz }'
fi
wineserver -k  # this script's own prefix only
