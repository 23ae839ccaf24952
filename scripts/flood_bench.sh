#!/bin/bash
# Not a test: dimctl version against a local server that sends without pause
# (data, 0xFF, or Telnet IAC NOP alone; on rfc2217:// also during the open,
# and Telnet requests asked again and again), for socket:// and rfc2217://.
# Prints, for each, when dimctl ended (its time-out is 20 s, the open's 5 s),
# its exit status and its peak resident memory, how much the server sent and
# how much dimctl sent back. Each server lives SECONDS (default
# 40), longer than any wait of dimctl's, and is stopped by its PID.
#   bash scripts/flood_bench.sh [NATIVE_BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/native}")"
seconds="${2:-40}"
dimctl="$build/tools/dimctl"
[ -x "$dimctl" ] || { echo "flood_bench: $dimctl is not built" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "flood_bench: GNU time is not installed (bash scripts/setup.sh)" >&2; exit 1; }
work="$(mktemp -d /tmp/dim-flood-bench.XXXXXX)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

run() {  # scheme kind phase
  local scheme="$1" kind="$2" phase="$3"
  python3 tests/support/flood_server.py "$scheme" "$kind" "$phase" "$seconds" >"$work/port" 2>"$work/sent" &
  server=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
  # GNU time: the wall time, the exit status and dimctl's peak resident set.
  /usr/bin/time -o "$work/figures" -f '%e %x %M' "$dimctl" version "$scheme://127.0.0.1:$(cat "$work/port")" \
    >/dev/null 2>&1 || true
  # It ends when dimctl has gone; if not, it is stopped.
  for _ in $(seq 40); do kill -0 "$server" 2>/dev/null || break; sleep 0.05; done
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
  read -r took status peak < <(tail -1 "$work/figures")
  peak=$(python3 -c "print(f'{$peak / 1024:.1f}')")
  local sent heard
  read -r sent heard < <(tail -1 "$work/sent" 2>/dev/null || true) || true
  local when="after the open"
  [ "$phase" = handshake ] && when="instead of the answers to the line settings"
  echo "benchmark: $scheme:// $kind flood $when: dimctl version ended after $took s, status $status," \
    "peak $peak MB resident; the server sent $(( ${sent:-0} / 1048576 )) MB, dimctl ${heard:-0} bytes back"
}

run socket data after
run socket ff after
run rfc2217 data after
run rfc2217 ff after
run rfc2217 nop after
run rfc2217 nop handshake
run rfc2217 ask after
