#!/bin/bash
# Builds the tool (i686, as shipped) and starts it under Wine against the
# device simulator, which Wine sees as COM1: choose COM1 in the start-up
# dialog. The simulator keeps what it was written in build/run/device.SDT.
#
#   DIM_DEVICE=/dev/ttyUSB0 bash scripts/run.sh   # a real device on COM1 instead
#
# Without a display (or with DIM_HEADLESS=1) it runs on a virtual display,
# walks through start-up, a full read and the controller dialogs by itself
# and leaves screenshots in build/screenshots/run.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

bash scripts/setup.sh
jobs=$(nproc)
cmake -S "$root" -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native -j "$jobs" --target devsim
cmake -S "$root" -B build/i686 -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build build/i686 -j "$jobs" --target KRV_PZ_Mnt wine_driver

source scripts/wine_lib.sh
use_prefix "$root/build/wineprefix-run"
run="$root/build/run"
mkdir -p "$run"

headless=""
if [ -z "${DISPLAY:-}" ] || [ -n "${DIM_HEADLESS:-}" ]; then headless=1; fi

pids=()
cleanup() {
  wineserver -k 2>/dev/null || true  # this script's own prefix only
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ -n "${DIM_DEVICE:-}" ]; then
  [ -e "$DIM_DEVICE" ] || { echo "run: $DIM_DEVICE does not exist" >&2; exit 2; }
  port="$DIM_DEVICE"
  echo "run: COM1 is $port"
else
  rm -f "$run/pty"
  load=()
  [ -f "$run/device.SDT" ] && load=(--load "$run/device.SDT")
  build/native/tools/devsim --link "$run/pty" "${load[@]}" --save "$run/device.SDT" \
    --log "$run/devsim.log" >"$run/devsim.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -e "$run/pty" ] && break; sleep 0.05; done
  [ -e "$run/pty" ] || { echo "run: the simulator did not start:" >&2; cat "$run/devsim.out" >&2; exit 1; }
  port="$(readlink "$run/pty")"
  echo "run: the device simulator serves COM1 ($port); its log is build/run/devsim.log"
fi
map_com_port 1 "$port"
wineserver -w
# Started here so that what it prints when it ends goes to a log.
wineserver 2>>"$run/wineserver.log"
tool="$root/build/i686/KRV_PZ_Mnt.exe"

if [ -z "$headless" ]; then
  as_bare_windows
  echo "run: starting the tool on $DISPLAY; choose COM1"
  status=0
  wine "$tool" || status=$?
  echo "run: the tool ended with status $status"
  exit 0
fi

# No display: a virtual one, one Wine desktop that draws the window frames,
# and a short walk through the tool.
start_display 300
pids+=("$xvfb_pid")
on_one_desktop run
shots="$root/build/screenshots/run"
mkdir -p "$shots"
drive() { wine "$root/build/i686/tests/wine_driver.exe" "$@"; }
shot() { sleep 0.7; import -window root "$shots/$1.png" && echo "run: screenshot build/screenshots/run/$1.png"; }

echo "run: no display, so the tool runs on the virtual display $DISPLAY"
wine "$tool" 2>"$run/tool.log" &
pids+=($!)
drive wait "$STARTUP"
drive select "$STARTUP" 1103 0
drive select "$STARTUP" 1104 0
shot startup
drive click "$STARTUP" 1
drive wait "$MAIN"
drive click "$MAIN" 1013
echo "run: $(drive box "設定読込")"
drive gone "設定読込"
shot main-window
drive command "$MAIN" 40003
drive wait "$CLOCK"
drive click "$CLOCK" 126
sleep 2
shot datetime
drive command "$CLOCK" 2
drive command "$MAIN" 40004
drive wait "$VERSION"
sleep 2
shot version
drive command "$VERSION" 2
drive command "$MAIN" 40001
wait "${pids[-1]}" || true
echo "run: done; the screenshots are in build/screenshots/run"
