#!/bin/bash
# dimctl.exe report under Wine: the page is UTF-8 whatever the code page of
# the arguments (a Japanese title and file name arrive in CP932), outside
# texts are escaped, errors come in the console's code page with status 2,
# and a failed run leaves no file. Arguments: dimctl.exe, the fixture folder.
set -uo pipefail
exe="$(realpath "$1")"
fixtures="$(realpath "$2")"
work="$(mktemp -d)"
source "$(dirname "$(realpath "$0")")/wine_lib.sh"
hold_wineserver
trap 'rm -rf "$work"; wineserver -k 2>/dev/null || true' EXIT
cd "$work"
cp "$fixtures"/sample.sdt '現場 A&B.SDT'
failed=0
fail() { echo "FAIL: $*"; failed=1; }
dimctl() { wine "$exe" "$@"; }
from_cp932() { iconv -f CP932 -t UTF-8; }

dimctl report '現場 A&B.SDT' -o report.html --title '屋外照明 & "B"' --model 2 --colours 昼白色,電球色 ||
  fail "report exited with $?"
iconv -f UTF-8 -t UTF-8 report.html >/dev/null 2>&1 || fail "the page is not UTF-8"
has() { grep -qF -- "$1" report.html || fail "the page lacks: $1"; }
has '<meta charset="utf-8">'
has '<title>屋外照明 &amp; &quot;B&quot;</title>'
has '<dd class="file">現場 A&amp;B.SDT</dd>'
has 'スケジュール設定（優先度：低）'
has '光色２：電球色'
has '<svg class="day-curve"'

dimctl report missing.SDT -o missing.html 2> missing.err
status=$?
[ $status -eq 2 ] || fail "report of a missing file exited with $status, not 2"
from_cp932 < missing.err | grep -qF '設定ファイルの読み込みに失敗しました' || fail "missing file message: $(from_cp932 < missing.err)"
dimctl report '現場 A&B.SDT' -o bad.html --model 7 2> usage.err
status=$?
[ $status -eq 2 ] || fail "a bad --model exited with $status, not 2"
from_cp932 < usage.err | grep -qF '使い方: dimctl report' || fail "no usage after a bad option: $(from_cp932 < usage.err)"

leftovers=$(ls -A | grep -v -E '^(現場 A&B\.SDT|report\.html|missing\.err|usage\.err)$')
[ -z "$leftovers" ] || fail "files left behind: $leftovers"

[ $failed -eq 0 ] && echo "dimctl.exe report: a UTF-8 page from CP932 arguments, and the error paths"
exit $failed
