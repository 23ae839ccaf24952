#!/bin/bash
# Not a test: dimctl write --verify on 32 controllers behind one ser2net
# (32 devsims at 9600 baud, 32 rfc2217:// connections, a dimctl process
# each) against one controller the same way, then the 32 over a relay adding
# 50 ms each way. Prints the times, their ratio (goal: at most 1.3), and the
# peak memory, processes and threads of the run, sampled every 50 ms.
#   bash scripts/ser2net_bench.sh [NATIVE_BUILD_DIR] [COUNT]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/native}")"
count="${2:-32}"
dimctl="$build/tools/dimctl"
sim="$build/tools/devsim"
for f in "$dimctl" "$sim"; do [ -x "$f" ] || { echo "ser2net_bench: $f is not built" >&2; exit 1; }; done
command -v ser2net >/dev/null || { echo "ser2net_bench: ser2net is not installed" >&2; exit 1; }

work="$(mktemp -d /tmp/dim-ser2net-bench.XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

read -r -a ports < <(python3 -c "
import socket
s = [socket.socket() for _ in range($count)]
for x in s: x.bind(('127.0.0.1', 0))
print(*[x.getsockname()[1] for x in s])")
: >"$work/ser2net.yaml"
for i in $(seq 0 $((count - 1))); do
  "$sim" --link "$work/d$i" --rate 960 --log "$work/d$i.log" >/dev/null 2>&1 &
  pids+=($!)
done
for i in $(seq 0 $((count - 1))); do
  for _ in $(seq 100); do [ -e "$work/d$i" ] && break; sleep 0.05; done
  printf 'connection: &c%d\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%s\n  connector: serialdev,%s,9600n81,local\n' \
    "$i" "${ports[$i]}" "$work/d$i" >>"$work/ser2net.yaml"
done
ser2net -n -c "$work/ser2net.yaml" >"$work/ser2net.log" 2>&1 &
ser2net_pid=$!
pids+=($ser2net_pid)
python3 tests/support/delay_relay.py "$(IFS=,; echo "${ports[*]}")" 50 600 >"$work/relay.ports" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/relay.ports" ] && break; sleep 0.05; done
read -r -a relayed <"$work/relay.ports"
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', ${ports[-1]}), 0.2).close()" 2>/dev/null && break
  sleep 0.05
done
sleep 0.5  # ser2net lets go of the device after the probe

python3 - "$work/site.SDT" <<'PY'
import sys
inputs = bytearray([0xFF] * 64); inputs[0:3] = bytes([50, 101, 30]); inputs[4:8] = bytes([0x08, 0, 0x12, 0])
def schedule(month, level):
    s = bytearray([0xFF] * 64); s[0:4] = bytes([month, 1, month, 0x28])
    s[4:10] = bytes([0x06, 0x30, 0x2A, level, 102, 0]); s[10:16] = bytes([0x18, 0, 0x2A, 0, 101, 1])
    return bytes(s)
open(sys.argv[1], "wb").write(bytes(inputs) + b"".join(schedule(m, 20 * m) for m in (1, 2, 3, 4, 5)))
PY
for p in "${ports[@]}"; do echo "rfc2217://127.0.0.1:$p"; done >"$work/all.txt"
for p in "${relayed[@]}"; do echo "rfc2217://127.0.0.1:$p"; done >"$work/relayed.txt"

# The run's dimctl processes (the command line names this run's files),
# their threads and their summed resident memory, each at its peak.
timed() {  # label, dimctl arguments...
  local label="$1"; shift
  local start end status=0
  start=$(date +%s.%N)
  "$dimctl" "$@" >"$work/out" 2>"$work/err" &
  local pid=$!
  python3 - "$pid" "$ser2net_pid" >"$work/peak" <<'PY' &
import os, sys, time
root, server = int(sys.argv[1]), int(sys.argv[2])
def status(pid):
    try: return dict(l.split(":", 1) for l in open(f"/proc/{pid}/status") if ":" in l)
    except OSError: return None
peak = (0, 0, 0, 0)
while os.path.exists(f"/proc/{root}") and status(root) and "zombie" not in status(root)["State"]:
    tree, rss, threads = {root}, 0, 0
    for p in os.listdir("/proc"):
        if p.isdigit() and (s := status(int(p))) and int(s["PPid"]) in tree: tree.add(int(p))
    for p in tree:
        if (s := status(p)): rss += int(s.get("VmRSS", "0 kB").split()[0]); threads += int(s["Threads"])
    srv = status(server)
    now = (rss, len(tree), threads, int(srv.get("VmRSS", "0 kB").split()[0]) if srv else 0)
    peak = tuple(max(a, b) for a, b in zip(peak, now))
    time.sleep(0.05)
print(*peak)
PY
  local sampler=$!
  wait "$pid" || status=$?
  end=$(date +%s.%N)
  wait "$sampler"
  read -r rss procs threads server_rss <"$work/peak"
  elapsed=$(python3 -c "print(f'{$end - $start:.2f}')")
  echo "benchmark: $label: $elapsed s, status $status, peak $((rss / 1024)) MB resident in $procs dimctl processes with $threads threads (ser2net $((server_rss / 1024)) MB)"
  [ "$status" == 0 ] || { cat "$work/err" >&2; return 1; }
}
timed "write --verify, 1 controller behind ser2net" write "rfc2217://127.0.0.1:${ports[0]}" "$work/site.SDT" --verify
one=$elapsed
sleep 0.5
timed "write --verify, $count controllers behind one ser2net" write --ports "$work/all.txt" "$work/site.SDT" --verify
many=$elapsed
echo "benchmark: $count controllers take $(python3 -c "print(f'{$many / $one:.2f}')") times as long as one (goal: at most 1.3)"
sleep 0.5
timed "write --verify, 1 controller over the 50-ms relay" write "rfc2217://127.0.0.1:${relayed[0]}" "$work/site.SDT" --verify
one=$elapsed
sleep 0.5
timed "write --verify, $count controllers over the 50-ms relay" write --ports "$work/relayed.txt" "$work/site.SDT" --verify
many=$elapsed
echo "benchmark: over the relay, $count controllers take $(python3 -c "print(f'{$many / $one:.2f}')") times as long as one"
