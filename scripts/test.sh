#!/bin/bash
# Builds the native, sanitized, fuzz and Windows (i686, x86_64) targets and
# runs every test: native ones directly, Windows ones under Wine on a virtual
# display. Screenshots of the tool land in build/screenshots/<build>.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

bash scripts/setup.sh

jobs=$(nproc)
configure() {  # dir, extra cmake args...; DIM_TARGETS limits the build
  local dir="$1" start=$SECONDS; shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
  local targets=()
  for t in ${DIM_TARGETS:-}; do targets+=(--target "$t"); done
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
  echo "benchmark: $dir built in $((SECONDS - start)) s on $jobs cores"
}

# The native and ASan + UBSan trees with clang, which builds them in two
# thirds of the time g++ takes; ThreadSanitizer with g++ (whose shared runtime
# lets a test replace operator new), so both compilers build the native code.
# The g++ trees keep line tables alone: a backtrace needs no more, and full
# debug information costs them a sixth of their build.
clang=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)
lines=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
configure build/native "${clang[@]}"
configure build/asan -DDIM_SANITIZE=address "${clang[@]}"
configure build/tsan -DDIM_SANITIZE=thread "${lines[@]}"
# The fuzzers (clang, ASan + UBSan): replay the kept corpora and regressions,
# then fuzz each target briefly. Only the fuzzers: the tools' programs are
# tested in the trees above.
DIM_TARGETS="receive_fuzz settings_file_fuzz devsim_fuzz ini_fuzz dimctl_json_fuzz telnet_fuzz" \
  configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo "${clang[@]}" \
  -DDIM_FUZZ=ON -DDIM_TESTS=OFF -DDIM_FUZZ_SECONDS=10
configure build/i686 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" "${lines[@]}" -DDIM_WINEPREFIX="$root/build/wineprefix" -DDIM_NATIVE_BUILD="$root/build/native"
# x86_64 is there for what the pointer size changes: the dialog procedures
# and the Win32 serial back end. Everything else runs under Wine in i686 only.
x86_64_tests='^(link|wine|wine_serial)$'
DIM_TARGETS="KRV_PZ_Mnt link_tests wine_tests" configure build/x86_64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" "${lines[@]}" \
  -DDIM_WINEPREFIX="$root/build/wineprefix" -DDIM_NATIVE_BUILD="$root/build/native"

bash scripts/wineprefix.sh "$root/build/wineprefix" desktop

# A virtual display for the Windows dialogs.
if [ -z "${DISPLAY:-}" ] || [ -n "${CI:-}" ]; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true; WINEPREFIX="$root/build/wineprefix" wineserver -k 2>/dev/null || true' EXIT
  export DISPLAY="$display"
  sleep 1
fi

status=0
run() {  # label, build dir, jobs, ctest args...
  echo "== $1"
  local label="$1" dir="$2" n="$3" start=$SECONDS; shift 3
  if ! ctest --test-dir "$dir" --output-on-failure -j "$n" "$@"; then status=1; fi
  echo "benchmark: $label took $((SECONDS - start)) s"
}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# A few native tests mostly wait (the 20-s time-out, ser2net, devsim's line
# pace): two more slots than cores let the others run meanwhile.
waiting=$((jobs + 2))
run "native tests" build/native "$waiting"
run "native tests, AddressSanitizer + UBSan" build/asan "$waiting"
# Under ThreadSanitizer the tests whose threads differ: the time-out tests
# and ser2net add only waits to what dimctl_device runs already.
run "native tests, ThreadSanitizer" build/tsan "$waiting" -E '^(dimctl_timeouts|dimctl_babble|dimctl_ser2net)$'
run "fuzz corpora replayed, each target fuzzed briefly" build/fuzz 2
run "Windows i686 tests under Wine" build/i686 1
run "Windows x86_64 tests under Wine (dialogs, serial back end)" build/x86_64 1 -R "$x86_64_tests"

# The release from the same sources, with the guide's screenshots from the
# i686 run above, then checked as a user would get it.
echo "== release package"
package_start=$SECONDS
if ! { bash scripts/package.sh && bash scripts/package_check.sh build/i686; }; then status=1; fi
echo "benchmark: the release package and its checks took $((SECONDS - package_start)) s"

echo "screenshots of every dialog: build/screenshots/i686"
echo "release: dist/ (the guide alone: build/guide/KRV_PZ_Mnt_guide_ja.html)"
echo "benchmark: the whole test command took $SECONDS s"
if [ $status -ne 0 ]; then echo "some tests failed"; fi
exit $status
