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
source scripts/ser2net_lib.sh
need_ser2net ser2net_bench
work_dir dim-ser2net-bench
read -r -a ports < <(free_ports "$count")
pairs=()
for i in $(seq 0 $((count - 1))); do
  start_devsim "d$i" --rate 960
  pairs+=("telnet(rfc2217),tcp,127.0.0.1,${ports[$i]}|$work/d$i")
done
for i in $(seq 0 $((count - 1))); do wait_devsim "d$i"; done
start_ser2net main "${pairs[@]}"
ser2net_pid=$pid_main
python3 tests/support/delay_relay.py "$(IFS=,; echo "${ports[*]}")" 50 600 >"$work/relay.ports" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/relay.ports" ] && break; sleep 0.05; done
read -r -a relayed <"$work/relay.ports"
wait_listening "${ports[-1]}"
sleep 0.5  # ser2net lets go of the device after the probe

python3 tests/support/site_sdt.py "$work/site.SDT"
for p in "${ports[@]}"; do echo "rfc2217://127.0.0.1:$p"; done >"$work/all.txt"
for p in "${relayed[@]}"; do echo "rfc2217://127.0.0.1:$p"; done >"$work/relayed.txt"

# The run's process tree (dimctl and its children): its processes,
# threads and summed resident memory, each at its peak.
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
