#!/bin/bash
# dimctl.exe under Wine against the native device simulator: two simulators
# on ptys mapped as COM7 and COM12 (a number that needs \\.\COMn), then
# version, write --verify, read (compared byte for byte with what the device
# holds), a device that acknowledges but keeps its blocks, and both ports in
# one run (a child dimctl.exe a port); on i686 also read and write through
# Debian's ser2net on 127.0.0.1 (rfc2217://, Winsock).
#   bash scripts/wine_dimctl_test.sh WINDOWS_BUILD_DIR [NATIVE_BUILD_DIR]
# Uses the serial test's prefix (DIM_SERIAL_WINEPREFIX, default
# build/wineprefix-serial): both only map COM ports, and Wine tests run one
# at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
win="$(realpath "${1:?usage: wine_dimctl_test.sh WINDOWS_BUILD_DIR [NATIVE_BUILD_DIR]}")"
native="$(realpath "${2:-build/native}")"
exe="$win/tools/dimctl.exe"
sim="$native/tools/devsim"
source scripts/wine_lib.sh
need_built wine_dimctl_test "$exe" "$sim"
use_prefix "${DIM_SERIAL_WINEPREFIX:-$root/build/wineprefix-serial}"
# The serial test shares the prefix: its server is gone before this one starts.
wineserver -w

work="$(mktemp -d /tmp/dim-dimctl.XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start_devsim() {  # name, devsim options...
  local name="$1"; shift
  "$sim" --link "$work/$name" --save "$work/$name.saved.SDT" --log "$work/$name.log" "$@" >"$work/$name.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "$work/$name" ] && return 0; sleep 0.05; done
  echo "wine_dimctl_test: devsim $name did not start" >&2; exit 1
}
start_devsim a --version 2.10.5
start_devsim b --fault ack-keep --fault-on D13
start_devsim c --rate 120  # a slow line: a full read takes seconds
map_com_port 7 "$(readlink "$work/a")"
map_com_port 12 "$(readlink "$work/b")"
map_com_port 13 "$(readlink "$work/c")"
wineserver -w

python3 tests/support/site_sdt.py "$work/site.SDT"

# Wine's drive Z: is the root, so the Windows names need no winepath (whose
# own wineserver connection may fail while another test's server shuts down).
win_path() { local p="${1//\//\\}"; echo "Z:$p"; }
site="$(win_path "$work/site.SDT")"

failures=0
check() {  # what, wanted status, command...
  local what="$1" wanted="$2"; shift 2
  local got=0
  "$@" >"$work/out" 2>"$work/err" || got=$?
  if [ "$got" == "$wanted" ]; then echo "  ok: $what"
  else echo "  FAILED: $what: status $got, wanted $wanted" >&2; cat "$work/out" "$work/err" >&2; failures=$((failures + 1)); fi
}
contains() {  # what, text, file
  if grep -qF -- "$2" "$3"; then echo "  ok: $1"; else echo "  FAILED: $1: no '$2' in" >&2; cat "$3" >&2; failures=$((failures + 1)); fi
}
# The verbs' Japanese reaches a file or pipe in the console's code page.
contains_cp932() {  # what, text (UTF-8), file
  if iconv -f CP932 -t UTF-8 "$3" | grep -qF -- "$2"; then echo "  ok: $1"
  else echo "  FAILED: $1: no '$2' in CP932 in" >&2; iconv -f CP932 -t UTF-8 "$3" >&2 || cat "$3" >&2; failures=$((failures + 1)); fi
}

check "version on COM7" 0 wine "$exe" version COM7
contains "the version is the device's" "2.10.5" "$work/out"
check "write --verify on COM7" 0 wine "$exe" write COM7 "$site" --verify
contains_cp932 "verified, in Japanese" "COM7: 照合しました。制御装置の設定は $site と同じです" "$work/out"
check "read COM7" 0 wine "$exe" read COM7 -o "$(win_path "$work/read.SDT")"
kill -USR1 "${pids[0]}"
for _ in $(seq 100); do grep -q saved "$work/a.out" && break; sleep 0.05; done
if cmp -s "$work/read.SDT" "$work/a.saved.SDT"; then echo "  ok: the file read is what the device holds, byte for byte"
else echo "  FAILED: the file read differs from the device's contents" >&2; failures=$((failures + 1)); fi
check "write --verify finds the block the device kept" 1 wine "$exe" write '\\.\COM12' "$site" --verify --lang en
contains "names the port and the verify" "COM12: verify: the device holds" "$work/err"
check "both ports in one run: the worst status" 1 wine "$exe" verify --port COM7 --port COM12 "$site" --json
contains "COM7 done in the JSON" '"result": "done"' "$work/out"
contains "COM12 differs in the JSON" '"result": "differs"' "$work/out"
check "both ports in one run: the table" 1 wine "$exe" verify --port COM7 --port COM12 "$site"
contains_cp932 "the table's header in Japanese" "ポート  バージョン  結果" "$work/out"
contains_cp932 "COM7 done in the table" "完了" "$work/out"
contains_cp932 "COM12 differs in the table" "違いあり" "$work/out"
# A site's backup from COM7: the folder it names and the file the journal
# names are joined with Windows' separator; the journal keeps its LF.
mkdir "$work/park"
cp "$work/site.SDT" "$work/park/north.SDT"
printf 'name,port,model,colours,settings\r\nnorth,COM7,0,,north.SDT\r\n' >"$work/park/park.csv"
backups="$(win_path "$work/park/backups")"
check "site backup of COM7" 0 wine "$exe" site backup "$(win_path "$work/park/park.csv")" --lang en
contains "the backup folder joined with '\\'" "backup: $backups\\20" "$work/out"
if python3 - "$work/park/park.journal.jsonl" "$backups" <<'PY'
import json, re, sys
raw = open(sys.argv[1], "rb").read()
backup = json.loads(raw)["backup"] or ""
print(f"  the journal's backup: {backup}")
sys.exit(0 if b"\r" not in raw and re.fullmatch(re.escape(sys.argv[2]) + r"\\[0-9T-]+\\north\.SDT", backup) else 1)
PY
then echo "  ok: the journal names the backup with '\\' alone"
else echo "  FAILED: the journal's backup path" >&2; cat "$work/park/park.journal.jsonl" >&2; failures=$((failures + 1)); fi
check "a usage error, before --lang" 2 wine "$exe" version COM7 --frobnicate --lang en
contains "a usage error in English" "dimctl version: unknown option --frobnicate" "$work/err"
check "a usage error" 2 wine "$exe" version COM7 --frobnicate
contains_cp932 "a usage error in Japanese" "dimctl version: 不明なオプション --frobnicate" "$work/err"
# Ports that fail at once end at once, however long another port takes: no
# child may hold a copy of another child's pipe.
check "a slow port and two missing ones: the worst status" 3 wine "$exe" verify --port COM13 --port COM250 --port COM251 "$site" --json
if python3 - "$work/out" <<'PY'
import json, sys
ports = {p["port"]: p for p in json.load(open(sys.argv[1], encoding="utf-8"))["ports"]}  # JSON is UTF-8 on every build
slow, missing = ports["COM13"]["seconds"], [ports[p]["seconds"] for p in ("COM250", "COM251")]
print(f"  COM13 {slow:.1f} s, COM250 and COM251 {missing[0]:.1f} s and {missing[1]:.1f} s")
sys.exit(0 if slow > 3 and max(missing) < slow / 2 else 1)
PY
then echo "  ok: the missing ports ended before the slow one"
else echo "  FAILED: a missing port waited for the slow one" >&2; cat "$work/out" >&2; failures=$((failures + 1)); fi
# A port that will not open says the system's reason (FormatMessage, in
# the console's code page: CP932 into the file here).
check "a missing port" 3 wine "$exe" version COM250
if iconv -f cp932 -t utf-8 "$work/err" | grep -qF "COM250: ポートを開けません: ファイルが見つかりません"; then echo "  ok: the missing port's reason, in CP932"
else echo "  FAILED: no system reason for the missing port in" >&2; cat "$work/err" >&2; failures=$((failures + 1)); fi
# A port that is not there is a name or a cable to check, not another program.
if iconv -f cp932 -t utf-8 "$work/err" | grep -qF "ポート名と、USB シリアル変換器やケーブルがつながっているかを確認してください。" &&
   ! iconv -f cp932 -t utf-8 "$work/err" | grep -qF "他のプログラム"; then echo "  ok: the missing port's advice"
else echo "  FAILED: the missing port's advice in" >&2; cat "$work/err" >&2; failures=$((failures + 1)); fi
# The Winsock path: rfc2217:// through ser2net, in the i686 run only.
if file -b "$exe" | grep -q 'Intel 80386' && command -v ser2net >/dev/null; then
  start_devsim n
  port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  printf 'connection: &n\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%s\n  connector: serialdev,%s,9600n81,local\n' \
    "$port" "$work/n" >"$work/ser2net.yaml"
  ser2net -n -c "$work/ser2net.yaml" >"$work/ser2net.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2).close()" 2>/dev/null && break
    sleep 0.05
  done
  url="rfc2217://127.0.0.1:$port"
  check "write --verify through $url" 0 wine "$exe" write "$url" "$site" --verify --lang en
  contains "verified through the network" "$url: verified: the device holds" "$work/out"
  check "read through $url" 0 wine "$exe" read "$url" -o "$(win_path "$work/net.SDT")"
  kill -USR1 "${pids[3]}"
  for _ in $(seq 100); do grep -q saved "$work/n.out" && break; sleep 0.05; done
  if cmp -s "$work/net.SDT" "$work/n.saved.SDT"; then echo "  ok: the file read through $url is what the device holds"
  else echo "  FAILED: the file read through $url differs from the device's contents" >&2; failures=$((failures + 1)); fi
  free="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  check "a port nobody listens on" 3 wine "$exe" version "rfc2217://127.0.0.1:$free"
  contains "says refused" "connection refused" "$work/err"
fi
for line in "V1" "D1 s ok" "D1 5 ok" "D2 s" "D2 5"; do
  grep -qx "$line" "$work/a.log" || { echo "  FAILED: the simulator never logged \"$line\"" >&2; failures=$((failures + 1)); }
done
wineserver -w
[ "$failures" -eq 0 ]
