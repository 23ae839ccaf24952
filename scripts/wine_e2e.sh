#!/bin/bash
# The real tool end to end: KRV_PZ_Mnt.exe under Wine, on its own virtual
# display, against the device simulator on a pty mapped as a COM port, driven
# from outside by tests/wine/driver (wine_driver.exe). Takes screenshots of
# every dialog into build/screenshots/<name of the Windows build dir>.
#
#   scripts/wine_e2e.sh [WINDOWS_BUILD_DIR [NATIVE_BUILD_DIR]]
#
# Defaults: build/i686 (the tool and the driver) and build/native (devsim).
# Uses its own Wine prefix, build/wineprefix-e2e, whose registry it changes
# (the COM port, a virtual desktop for the tool and the driver).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
windows_build="$(realpath "${1:-build/i686}")"
native_build="$(realpath "${2:-build/native}")"
tool="$windows_build/KRV_PZ_Mnt.exe"
driver="$windows_build/tests/wine_driver.exe"
devsim="$native_build/tools/devsim"
shots="$root/build/screenshots/$(basename "$windows_build")"
source scripts/wine_lib.sh
need_built e2e "$tool" "$driver" "$devsim"
use_prefix "$root/build/wineprefix-e2e"
work="$(mktemp -d /tmp/dim-e2e.XXXXXX)"
# This run's shots only: the guide takes every picture it finds here.
mkdir -p "$shots"
rm -f "$shots"/*.png "$shots"/*.rect "$shots"/*.callouts

start_display 200
devsim_pid=""
tool_pid=""
ini="$windows_build/KRV_PZ_Mnt.ini"  # written only for the runs with an INI key
cleanup() {
  [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null || true
  [ -n "$devsim_pid" ] && kill "$devsim_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true  # this script's own prefix only
  kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$ini"
  if [ -n "${E2E_KEEP:-}" ]; then echo "e2e: work files kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

on_one_desktop shot

source scripts/checks.sh
drive() { wine "$driver" "$@"; }
shot() { sleep 0.7; import -window root "$shots/$1.png" && echo "  screenshot ${shots#$root/}/$1.png"; }
# The same, and beside it where the window TITLE lies in it (NAME.rect), so
# that the guide can show the window alone.
shot_of() {  # name, title
  shot "$1"
  drive rect "$2" >"$shots/$1.rect"
}
# Polls a step until it prints the wanted text (long deadline, not a timing check).
wait_text() {  # wanted, driver args...
  local wanted="$1"; shift
  local got=""
  for _ in $(seq 1 100); do
    got="$(drive "$@" 2>/dev/null || true)"
    [ "$got" == "$wanted" ] && break
    sleep 0.3
  done
  echo "$got"
}

# Settings images: 64 bytes external inputs, then schedules 1-5.
python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
def bcd(n): return (n // 10) << 4 | n % 10
def ext():
    b = bytearray([0xFF] * 64)
    b[0], b[1], b[2] = 80, 101, 10             # contact ON 80 %, OFF "消灯", threshold 10 %
    b[4:8] = bytes([bcd(18), bcd(0), bcd(23), bcd(0)])   # dimming band 1
    b[12:16] = bytes([bcd(8), bcd(0), bcd(17), bcd(0)])  # contact band 1
    return b
def schedule(steps, period=(1, 1, 12, 31)):
    b = bytearray([0xFF] * 64)
    b[0:4] = bytes(bcd(x) for x in period)
    for i, (h, m, ring, globe, colour) in enumerate(steps):
        b[4 + 6 * i: 10 + 6 * i] = bytes([bcd(h), bcd(m), 0x2A, ring, globe, colour])
    return b
empty = bytes([0xFF] * 64)
def image(ring):
    s1 = schedule([(6, 0, ring, 60, 0), (18, 30, 100, 101, 1)])
    return bytes(ext() + s1 + empty * 4)
open(f"{work}/device.sdt", "wb").write(image(50))     # what the device holds at first
open(f"{work}/written.sdt", "wb").write(image(75))    # after the edit and the write
open(f"{work}/other.sdt", "wb").write(image(30))      # a file the tool opens
open(f"{work}/zero.sdt", "wb").write(image(0))       # a 0 % step, which the device reads back as 消灯
EOF

start_devsim() {  # extra devsim options...
  rm -f "$work/pty"
  "$devsim" --link "$work/pty" --load "$work/device.sdt" --save "$work/device-saved.sdt" \
    --log "$work/devsim.log" --version 2.10.5 "$@" >"$work/devsim.out" 2>&1 &
  devsim_pid=$!
  for _ in $(seq 1 100); do [ -e "$work/pty" ] && break; sleep 0.05; done
  # COM2, so that the start-up dialog's port list is used for real.
  wineserver -w
  map_com_port 2 "$(readlink "$work/pty")"
  wineserver -w
  # Started here so that what it prints when it ends goes to a log.
  wineserver 2>>"$work/wineserver.log"
}
stop_devsim() { kill "$devsim_pid" 2>/dev/null || true; wait "$devsim_pid" 2>/dev/null || true; devsim_pid=""; }
start_tool() {
  rm -f "$work/tool.status"
  # In the work folder, where the file dialogs then open among settings files.
  ( cd "$work"; status=0; wine "$tool" 2>>"$work/tool.log" || status=$?; echo "$status" >"$work/tool.status" ) &
  tool_pid=$!
}
expect_tool_status() {  # what, wanted: waits for the tool to end
  wait "$tool_pid" 2>/dev/null || true
  tool_pid=""
  expect "$1" "$2" "$(cat "$work/tool.status" 2>/dev/null || echo "none")"
}

# start-up dialog: port row, model row (the globe colour dialog is answered with OK at once)
start_up() {
  drive wait "$STARTUP"
  drive select "$STARTUP" 1103 "$1"
  drive select "$STARTUP" 1104 "$2"
  if [ "$2" != 0 ]; then drive click "$GLOBE" 1; drive gone "$GLOBE"; fi
  drive click "$STARTUP" 1
}

echo "== start-up, read, edit and write, clock, version, files"
start_devsim
start_tool
drive wait "$STARTUP"
shot_of 106-startup "$STARTUP"
drive select "$STARTUP" 1103 1
drive select "$STARTUP" 1104 2
drive wait "$GLOBE"
expect "globe colour dialog: colour 2 group enabled for two colours" 1 "$(drive enabled "$GLOBE" 1152)"
drive click "$GLOBE" 1142
drive click "$GLOBE" 1152
drive click "$GLOBE" 1
drive wait "設定エラー"
shot_of globe-same-colour-box "設定エラー"
expect "two equal colours are refused" "「その他」以外では、「光色１」「光色２」を
同じ色に設定できません。" "$(drive box "設定エラー" | tr -d '\r')"
drive wait "$GLOBE"
drive click "$GLOBE" 1151
shot_of 109-globe-colour "$GLOBE"
drive click "$GLOBE" 1
drive gone "$GLOBE"
drive click "$STARTUP" 1
drive wait "$MAIN"
expect "colour lists hold the two chosen colours" 2 "$(drive count "$MAIN" 1090)"

drive click "$MAIN" 1013
drive wait "設定読込"
shot_of read-done-box "設定読込"
expect "full read completes" "設定読込が完了しました。" "$(drive box "設定読込")"
drive gone "設定読込"
shot_of 101-main-after-read "$MAIN"
# The guide's numbered callouts, at these controls: the tabs, スケジュール有効,
# 適用期間, STEP １, 編集確定, 接点入力, 調光入力, 設定読込, 設定書込.
drive items "$MAIN" 1100 1028 1111 1040 1039 1220 1222 1013 1014 >"$shots/101-main-after-read.callouts"
read_checks=(
  "checked 1028 1" "selected 1111 0" "selected 1112 0" "selected 1113 11" "selected 1114 30"
  "selected 1040 6" "selected 1050 0" "selected 1070 50" "selected 1080 60" "selected 1090 0"
  "selected 1041 18" "selected 1051 30" "selected 1071 100" "selected 1081 101" "selected 1091 1"
  "checked 1102 1" "checked 1103 0" "enabled 1042 0"
  "checked 1220 1" "selected 1200 8" "selected 1201 0" "selected 1202 17" "selected 1203 0"
  "checked 1221 0" "selected 1016 80" "selected 1017 101"
  "checked 1222 1" "selected 1208 18" "selected 1210 23" "selected 1018 9"
)
for c in "${read_checks[@]}"; do
  set -- $c
  expect "after the read, $1 $2" "$3" "$(drive "$1" "$MAIN" "$2")"
done

# Two boxes the guide shows, each undone before the edit that is written.
drive select "$MAIN" 1071 5
drive wait "調光可能範囲"
shot_of dimming-range-box "調光可能範囲"
drive box "調光可能範囲" >/dev/null
expect "5 % becomes 20 %" 20 "$(wait_text 20 selected "$MAIN" 1071)"
drive select "$MAIN" 1071 100
drive select "$MAIN" 1041 5
drive click "$MAIN" 1039
drive wait "設定エラー"
shot_of rule-box "設定エラー"
expect "a step before the one above it is refused" "スケジュール・ステップの時刻設定に不整合があります。
各ステップの時刻は、昇順で並ぶように設定してください。" "$(drive box "設定エラー" | tr -d '\r')"
drive gone "設定エラー"
drive select "$MAIN" 1041 18
drive select "$MAIN" 1070 75
drive click "$MAIN" 1039
drive click "$MAIN" 1014
drive wait "設定書込"
shot_of write-done-box "設定書込"
expect "full write completes" "設定書込が完了しました。" "$(drive box "設定書込")"
drive gone "設定書込"
# A change left unconfirmed, then the next tab (VK_RIGHT): the question;
# いいえ drops the change, and the first tab comes back without one.
drive select "$MAIN" 1070 30
drive key "$MAIN" 1100 39
drive wait "スケジュール編集 確定確認"
shot_of tab-switch-box "スケジュール編集 確定確認"
drive box "スケジュール編集 確定確認" 7 >/dev/null
drive gone "スケジュール編集 確定確認"
drive key "$MAIN" 1100 37
expect "the dropped change is not shown again" 75 "$(wait_text 75 selected "$MAIN" 1070)"
kill -USR1 "$devsim_pid"
for _ in $(seq 1 100); do grep -q "saved" "$work/devsim.out" && break; sleep 0.1; done
if cmp -s "$work/written.sdt" "$work/device-saved.sdt"; then pass "the device holds the written settings byte for byte"
else fail "the device's settings differ from what was written"; cmp -l "$work/written.sdt" "$work/device-saved.sdt" | head >&2 || true; fi

drive command "$MAIN" 40003
drive wait "$CLOCK"
expect "date/time dialog starts with 100 years" 100 "$(drive count "$CLOCK" 120)"
# The dialog's two errors, each with a list left empty.
drive select "$CLOCK" 120 -1
drive click "$CLOCK" 125
drive wait "設定エラー"
shot_of clock-unset-box "設定エラー"
expect "a date with no year is refused" "日時が未設定です。" "$(drive box "設定エラー")"
drive gone "設定エラー"
drive select "$CLOCK" 128 -1
drive click "$CLOCK" 129
drive wait "設定エラー"
shot_of correction-unset-box "設定エラー"
expect "no correction chosen is refused" "時刻補正値が未設定です。" "$(drive box "設定エラー")"
drive gone "設定エラー"
drive click "$CLOCK" 5812
today_year=$(( $(date +%Y) - 2000 ))
expect "PC clock fills the year" "$today_year" "$(wait_text "$today_year" selected "$CLOCK" 120)"
drive click "$CLOCK" 125
sleep 1
drive click "$CLOCK" 126
clock_text=""
for _ in $(seq 1 100); do
  clock_text="$(drive text "$CLOCK" 130)"
  [ -n "$clock_text" ] && break
  sleep 0.3
done
case "$clock_text" in
  "$(date +%Y年%m月%d日) "[0-2][0-9]時[0-5][0-9]分) pass "clock read back: $clock_text" ;;
  *) fail "clock text '$clock_text'" ;;
esac
grep -q "^T1 $(date +%Y%m%d)" "$work/devsim.log" && pass "the device got its clock set" || fail "no T1 in the device log"
drive select "$CLOCK" 128 2
drive click "$CLOCK" 129
drive select "$CLOCK" 128 5
drive click "$CLOCK" 127
expect "correction read back as + 3 s" 2 "$(wait_text 2 selected "$CLOCK" 128)"
grep -q "^T4 C7" "$work/devsim.log" && pass "the device got correction C7" || fail "no T4 C7 in the device log"
shot_of 104-datetime "$CLOCK"
drive command "$CLOCK" 2
drive gone "$CLOCK"

drive command "$MAIN" 40004
drive wait "$VERSION"
expect "version read" "2.10.5" "$(wait_text 2.10.5 text "$VERSION" 1102)"
shot_of 105-version "$VERSION"
drive command "$VERSION" 2
drive gone "$VERSION"

drive command "$MAIN" 40002
version="$(sed -n 's/^#define DIM_VERSION_TEXT "\(.*\)"$/\1/p' "$windows_build/generated/dim_version.h")"
# Under Wine ShellAboutA shows Wine's own box, so the guide has no picture
# of it; the version text in it is checked.
drive wait "$ABOUT"
case "$(drive box "$ABOUT")" in
  *"Version $version"*) pass "the About box shows Version $version" ;;
  *) fail "the About box lacks Version $version" ;;
esac
drive gone "$ABOUT"

drive command "$MAIN" 40007
drive wait "設定ファイル保存"
shot_of file-save-dialog "設定ファイル保存"
drive file "設定ファイル保存" "$(winepath -w "$work/saved.SDT")"
drive gone "設定ファイル保存"
for _ in $(seq 1 100); do [ -s "$work/saved.SDT" ] && break; sleep 0.1; done
if cmp -s "$work/written.sdt" "$work/saved.SDT"; then pass "the saved file holds the settings byte for byte"
else fail "the saved file differs"; fi
# A file too short to be settings: File Open Error, and the panel stays.
head -c 40 "$work/other.sdt" >"$work/short.sdt"
drive command "$MAIN" 40008
drive wait "設定ファイル選択"
shot_of file-open-dialog "設定ファイル選択"
drive file "設定ファイル選択" "$(winepath -w "$work/short.sdt")"
drive gone "設定ファイル選択"
drive wait "File Open Error"
shot_of file-open-error-box "File Open Error"
drive box "File Open Error" >/dev/null
drive gone "File Open Error"
expect "a short file changes nothing" 75 "$(drive selected "$MAIN" 1070)"
# A folder that does not exist: File Write Error.
drive command "$MAIN" 40007
drive file "設定ファイル保存" "$(winepath -w "$work/no/such/folder")\\x.SDT"
drive wait "File Write Error"
shot_of file-write-error-box "File Write Error"
drive box "File Write Error" >/dev/null
drive gone "File Write Error"
drive command "$MAIN" 40008
drive file "設定ファイル選択" "$(winepath -w "$work/other.sdt")"
drive gone "設定ファイル選択"
expect "the opened file is shown" 30 "$(wait_text 30 selected "$MAIN" 1070)"

drive command "$MAIN" 40001
expect_tool_status "the tool ends with status 1" 1
stop_devsim

echo "== [SYSINF] VERIFYWRITE=TRUE: a write read back and found the same, then one the device did not keep"
printf '[SYSINF]\r\nVERIFYWRITE=TRUE\r\n' >"$ini"
# The device acknowledges every write of schedule 1 but keeps its old block.
start_devsim --fault ack-keep --fault-on D11
start_tool
start_up 1 0
drive wait "$MAIN"
drive click "$MAIN" 1013
drive box "設定読込" >/dev/null
drive gone "設定読込"
drive click "$MAIN" 1014
expect "the read-back matches: the completion" "設定書込が完了しました。" "$(drive box "設定書込")"
drive gone "設定書込"
expect "the write was read back" "D1 5 ok D2 s D2 1 D2 2 D2 3 D2 4 D2 5" "$(tail -n 7 "$work/devsim.log" | tr '\n' ' ' | sed 's/ $//')"
drive select "$MAIN" 1070 75
drive click "$MAIN" 1039
drive click "$MAIN" 1014
drive wait "設定エラー"
shot_of verify-write-failed "設定エラー"
expect "a block the device kept is named" "設定書込の照合に失敗しました。
制御装置の内容が書き込んだ設定と異なります：
スケジュール１" "$(drive box "設定エラー" | tr -d '\r')"
drive gone "設定エラー"
expect "the panel keeps what was written" 75 "$(drive selected "$MAIN" 1070)"
drive command "$MAIN" 2
expect_tool_status "the tool ends with status 1" 1
stop_devsim
rm -f "$ini"

echo "== a device that answers the read of schedule 3 with ACK alone, with VERIFYWRITE=TRUE"
printf '[SYSINF]\r\nVERIFYWRITE=TRUE\r\n' >"$ini"
start_devsim --fault ack-only --fault-on D23
start_tool
start_up 1 0
drive wait "$MAIN"
drive click "$MAIN" 1013
drive wait "設定エラー"
shot_of read-failed-box "設定エラー"
expect "a read that missed schedule 3 fails" "設定読込に失敗しました。" "$(drive box "設定エラー")"
drive gone "設定エラー"
if drive --wait 2 wait "設定読込" >/dev/null 2>&1; then fail "a completion box followed the failure"
else pass "no completion box follows the failure"; fi
drive command "$MAIN" 40008
drive file "設定ファイル選択" "$(winepath -w "$work/zero.sdt")"
drive gone "設定ファイル選択"
expect "the opened file is shown" 0 "$(wait_text 0 selected "$MAIN" 1070)"
drive click "$MAIN" 1014
expect "the read-back that missed schedule 3 names it" "設定書込の照合に失敗しました。
制御装置の内容が書き込んだ設定と異なります：
スケジュール３" "$(drive box "設定エラー" | tr -d '\r')"
drive gone "設定エラー"
if drive --wait 2 wait "設定書込" >/dev/null 2>&1; then fail "a second box followed the check's"
else pass "the check ends in one box"; fi
expect "the panel keeps 0 %" 0 "$(drive selected "$MAIN" 1070)"
drive command "$MAIN" 40007
drive file "設定ファイル保存" "$(winepath -w "$work/zero-saved.SDT")"
drive gone "設定ファイル保存"
for _ in $(seq 1 100); do [ -s "$work/zero-saved.SDT" ] && break; sleep 0.1; done
if cmp -s "$work/zero.sdt" "$work/zero-saved.SDT"; then pass "a save after the check stores the user's records, not the device's forms"
else fail "the file saved after the check differs from the one opened"; cmp -l "$work/zero.sdt" "$work/zero-saved.SDT" | head >&2 || true; fi
drive command "$MAIN" 2
expect_tool_status "the tool ends with status 1" 1
stop_devsim
rm -f "$ini"

echo "== a device that refuses the write of schedule 5"
start_devsim --fault write-error --fault-on D15
start_tool
start_up 1 0
drive wait "$MAIN"
drive click "$MAIN" 1013
drive box "設定読込" >/dev/null
drive gone "設定読込"
drive click "$MAIN" 1014
drive wait "設定エラー"
shot_of write-failed-box "設定エラー"
expect "a refused write" "設定書込に失敗しました。" "$(drive box "設定エラー")"
drive gone "設定エラー"
drive command "$MAIN" 2
expect_tool_status "the tool ends with status 1" 1
stop_devsim

echo "== a silent device, with the wire trace on"
printf '[SYSINF]\r\nTRACEFILE=%s\r\n' "$(winepath -w "$work/wire.txt")" >"$ini"
start_devsim --fault silent
start_tool
start_up 1 0
drive wait "$MAIN"
drive click "$MAIN" 1013
echo "  (the product's 20-second time-out)"
drive --wait 60 wait "通信エラー"
shot_of comm-error-box "通信エラー"
expect "the owner of the error box is the main window" "$MAIN" "$(drive owner "通信エラー")"
expect "communication error" "制御装置との通信に失敗しました。
接続ケーブルや装置の電源状態を確認してください。" "$(drive box "通信エラー" | tr -d '\r')"
drive gone "通信エラー"
drive command "$MAIN" 2
expect_tool_status "the tool ends with status 1" 1
stop_devsim
trace_has() {  # what, text
  if grep -qF "$2" "$work/wire.txt" 2>/dev/null; then pass "$1"; else fail "$1: no '$2' in the trace"; fi
}
trace_has "the trace holds the read request with its bytes" " tx D2 s read | 02 44 32 73 03 30 36"
trace_has "the trace holds the time-out" " -- time-out: no answer within 200 ticks"

echo "== a port that does not open, with a trace file that cannot be opened"
printf '[SYSINF]\r\nTRACEFILE=%s\r\n' "$(winepath -w "$work/no/such/folder/wire.txt")" >"$ini"
start_tool
start_up 8 0
drive wait "COM Initialize Error"
shot_of com-init-error-box "COM Initialize Error"
expect "COM9 cannot be opened" "通信部の起動に失敗しました。アプリケーションを終了します。
接続ケーブルやＣＯＭポート設定を確認してください。" "$(drive box "COM Initialize Error" | tr -d '\r')"
expect_tool_status "the tool still ends with status 1" 1
rm -f "$ini"

if [ "$failures" -ne 0 ]; then
  echo "-- device log"; cat "$work/devsim.log" >&2 || true
  echo "-- tool's standard error"; cat "$work/tool.log" >&2 || true
fi
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
