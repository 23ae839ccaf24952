#!/bin/bash
# The Win32 serial back end under Wine against the native device simulator:
# starts devsim on a pty, maps COM1 of a Wine prefix of its own onto that
# pty, and runs the Windows link tests that need the device.
#   bash scripts/wine_serial_test.sh build/i686 [build/native]
# The Windows build dir must hold tests/link_tests.exe and the native one
# tools/devsim. DIM_SERIAL_WINEPREFIX overrides the prefix
# (default build/wineprefix-serial, made on first use).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
win="${1:?usage: wine_serial_test.sh WINDOWS_BUILD_DIR [NATIVE_BUILD_DIR]}"
native="${2:-build/native}"
exe="$win/tests/link_tests.exe"
sim="$native/tools/devsim"
source scripts/wine_lib.sh
need_built wine_serial_test "$exe" "$sim"

# A prefix of its own: the COM1 mapping touches nobody else's tests, and
# wineserver -w waits only for this prefix's server.
prefix="${DIM_SERIAL_WINEPREFIX:-$root/build/wineprefix-serial}"
use_prefix "$prefix"

work="$(mktemp -d)"
"$sim" --log "$work/devsim.log" >"$work/devsim.out" 2>"$work/devsim.err" &
sim_pid=$!
cleanup() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

pty="$(served_pty "$work/devsim.out" "$sim_pid")"
if [ -z "$pty" ]; then
  echo "wine_serial_test: devsim did not start" >&2
  cat "$work/devsim.err" >&2
  exit 1
fi

if ! map_com_port 1 "$pty"; then
  echo "wine_serial_test: cannot map COM1 in $prefix" >&2
  exit 1
fi
wineserver -w

status=0
DIM_WINE_COM=1 wine "$exe" --gtest_filter='WineSerial*:Win32Port*' || status=$?

# What the simulator saw: the full write, then the full read.
for line in "D1 s ok" "D1 5 ok" "D2 s" "D2 5"; do
  if ! grep -qx "$line" "$work/devsim.log"; then
    echo "wine_serial_test: the simulator never logged \"$line\"" >&2
    status=1
  fi
done
if [ $status -ne 0 ]; then
  echo "--- devsim log" >&2
  cat "$work/devsim.log" >&2 || true
fi
wineserver -w
exit $status
