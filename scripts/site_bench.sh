#!/bin/bash
# Not a test: `dimctl site status` and `site apply --yes` of COUNT controllers
# behind one ser2net (COUNT devsims at 9600 baud, an rfc2217:// connection
# each) against the same of one controller. Each figure is the median of RUNS
# runs (min and max beside it); the goal is COUNT at most 1.15 times one.
# Every apply writes: the runs take turns with two settings files.
#   bash scripts/site_bench.sh [NATIVE_BUILD_DIR] [COUNT] [RUNS] [-- SITE OPTIONS...]
# e.g. `-- --jobs 16` to see a bound on the controllers at once.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/native}")"
count="${2:-64}"
runs="${3:-3}"
shift $(($# < 3 ? $# : 3))
[ "${1:-}" == "--" ] && shift
extra=("$@")
dimctl="$build/tools/dimctl"
sim="$build/tools/devsim"
source scripts/ser2net_lib.sh
need_ser2net site_bench
work_dir dim-site-bench
read -r -a ports < <(free_ports "$count")
pairs=()
for i in $(seq 0 $((count - 1))); do
  start_devsim "d$i" --rate 960
  pairs+=("telnet(rfc2217),tcp,127.0.0.1,${ports[$i]}|$work/d$i")
done
for i in $(seq 0 $((count - 1))); do wait_devsim "d$i"; done
start_ser2net main "${pairs[@]}"
wait_listening "${ports[-1]}"
sleep 0.5  # ser2net lets go of the device after the probe

# Two settings files that differ in the contact-ON level, and a site of one
# and of all controllers for each.
python3 tests/support/site_sdt.py "$work/a.SDT"
python3 - "$work/a.SDT" "$work/b.SDT" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[0] = 60
open(sys.argv[2], "wb").write(bytes(data))
PY
for f in a b; do
  for n in 1 "$count"; do
    { echo "name,port,model,colours,settings,note"
      for i in $(seq 0 $((n - 1))); do echo "c$i,rfc2217://127.0.0.1:${ports[$i]},0,,$f.SDT,"; done
    } >"$work/$f-$n.csv"
  done
done

turn=0
# One run; its seconds in $elapsed. Status 0 or 1 (a site that differs) is a run that worked.
once() {  # dimctl arguments...
  local start end status=0
  start=$(date +%s.%N)
  "$dimctl" "$@" >"$work/out" 2>"$work/err" || status=$?
  end=$(date +%s.%N)
  if [ "$status" -gt 1 ]; then
    echo "site_bench: dimctl $* ended with $status" >&2
    cat "$work/err" >&2
    exit 1
  fi
  elapsed=$(python3 -c "print($end - $start)")
}

# label, verb, controllers: the median (min-max) of the runs, in $median.
timed() {
  local label="$1" verb="$2" n="$3" times=() k
  for k in $(seq "$runs"); do
    turn=$((turn + 1))
    local f=a
    [ $((turn % 2)) == 0 ] && f=b
    if [ "$verb" == apply ]; then once site apply "$work/$f-$n.csv" --yes "${extra[@]}"
    else once site status "$work/$f-$n.csv" "${extra[@]}"; fi
    times+=("$elapsed")
    sleep 0.3  # ser2net lets go of the ports
  done
  read -r median low high < <(python3 -c "
import statistics, sys
t = sorted(float(x) for x in sys.argv[1:])
print(f'{statistics.median(t):.2f} {t[0]:.2f} {t[-1]:.2f}')" "${times[@]}")
  echo "benchmark: $label: $median s (min $low, max $high, $runs runs)"
}

echo "site verbs through one ser2net, devsims at 960 bytes/s, rfc2217://${extra[*]:+, ${extra[*]}}"
for verb in status apply; do
  what="site $verb"
  [ "$verb" == apply ] && what="site apply --yes"
  timed "$what, 1 controller" "$verb" 1
  one=$median
  timed "$what, $count controllers" "$verb" "$count"
  echo "benchmark: $what: $count controllers take $(python3 -c "print(f'{$median / $one:.2f}')") times as long as one (goal: at most 1.15)"
done
