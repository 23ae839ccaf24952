#!/bin/bash
# Builds the libFuzzer targets (tests/fuzz) with clang in build/fuzz and runs
# each for SECONDS (default 60), at most FUZZ_CORES (default 2) at a time.
# FUZZ_RUNS=N stops each after N inputs instead (no time limit unless
# SECONDS is given too); FUZZ_TARGETS="receive ini" runs only those. New
# inputs collect in build/fuzz/work/<target>, crashes in
# build/fuzz/found/<target>/, logs in build/fuzz/logs/; a crash worth keeping
# goes into tests/fuzz/regressions/<target>/, which the tests replay.
# FUZZ_BUILD=DIR builds in DIR instead of build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${1:-}"
runs="${FUZZ_RUNS:-}"
if [ -z "$seconds" ] && [ -z "$runs" ]; then seconds=60; fi
cores="${FUZZ_CORES:-2}"
build="$root/${FUZZ_BUILD:-build/fuzz}"

bash scripts/setup.sh
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_COMPILER=clang -DDIM_FUZZ=ON -DDIM_TESTS=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-$cores}" >/dev/null

read -r -a targets <<<"${FUZZ_TARGETS:-receive settings_file devsim ini dimctl_json telnet}"
mkdir -p "$build/logs"
run_one() {  # target
  local t="$1" dict="$root/tests/fuzz/protocol.dict" args=()
  [ -f "$root/tests/fuzz/$t.dict" ] && dict="$root/tests/fuzz/$t.dict"
  [ -n "$seconds" ] && args+=("-max_total_time=$seconds")
  [ -n "$runs" ] && args+=("-runs=$runs")
  # The in-memory window keeps every box it showed; a per-input leak check
  # would scan the heap on every input.
  [ "$t" = settings_file ] && args+=("-detect_leaks=0")
  # A few requests of at most 128 bytes each; longer inputs only slow it down.
  [ "$t" = devsim ] && args+=("-max_len=512")
  mkdir -p "$build/work/$t" "$build/found/$t"
  "$build/tests/fuzz/${t}_fuzz" "${args[@]}" -dict="$dict" -print_final_stats=1 \
    -artifact_prefix="$build/found/$t/" "$build/work/$t" "$root/tests/fuzz/corpus/$t" \
    "$root/tests/fuzz/regressions/$t" >"$build/logs/$t.log" 2>&1
}

status=0
pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do sleep 1; done
  run_one "$t" &
  pids+=("$!")
done
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if ! wait "${pids[$i]}"; then status=1; fi
  log="$build/logs/$t.log"
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  found=$(find "$build/found/$t" -type f | wc -l)
  echo "$t: ${execs:-?} inputs, ${speed:-?} exec/s, ${secs:-?} s, $(echo "$done_line" | grep -o 'cov: [0-9]*' || echo 'cov: ?'), $(echo "$done_line" | grep -o 'ft: [0-9]*' || echo 'ft: ?'), findings: $found (log $log)"
done
exit $status
