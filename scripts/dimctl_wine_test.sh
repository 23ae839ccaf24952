#!/bin/bash
# dimctl.exe under Wine on the fixtures of tests/dimctl/fixtures: JSON and
# settings files byte for byte as the native build makes them, Japanese in
# the console's code page (CP932 for a Japanese Windows) both ways, and the
# exit statuses. Arguments: dimctl.exe, the fixture folder.
set -uo pipefail
exe="$(realpath "$1")"
fixtures="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$fixtures"/sample.json "$fixtures"/sample.sdt .
failed=0
fail() { echo "FAIL: $*"; failed=1; }
dimctl() { wine "$exe" "$@"; }
from_cp932() { iconv -f CP932 -t UTF-8; }

dimctl import sample.json -o win.sdt || fail "import exited with $?"
cmp -s win.sdt sample.sdt || fail "imported settings file differs from sample.sdt"
dimctl export sample.sdt -o win.json || fail "export exited with $?"
cmp -s win.json sample.json || fail "exported JSON differs from sample.json"
dimctl export sample.sdt > stdout.json || fail "export to stdout exited with $?"
cmp -s stdout.json sample.json || fail "JSON on stdout differs from sample.json"

dimctl show sample.sdt > show.txt || fail "show exited with $?"
from_cp932 < show.txt | cmp -s - "$fixtures"/sample.show.txt || fail "show output (CP932) differs from sample.show.txt"
# Colour names typed in Japanese arrive in the ANSI code page.
dimctl show sample.sdt --lang en --model 2 --colours 青色,電球色 > show-en.txt || fail "show --lang en exited with $?"
cmp -s show-en.txt "$fixtures"/sample.show-en.txt || fail "show --lang en output differs from sample.show-en.txt"

sed 's/"changeThreshold": 10/"changeThreshold": null/' sample.json > rule.json
dimctl import rule.json -o rule.sdt 2> rule.err
status=$?
[ $status -eq 1 ] || fail "import of a broken rule exited with $status, not 1"
from_cp932 < rule.err | grep -qF 'dimctl: rule.json: externalInputs.changeThreshold: 外部入力: 調光入力変化量の閾値が未設定です。' ||
  fail "rule message: $(from_cp932 < rule.err)"
[ ! -e rule.sdt ] || fail "a refused import left rule.sdt"

sed 's/"08:05"/"25:05"/' sample.json > domain.json
dimctl import domain.json -o domain.sdt 2> domain.err
status=$?
[ $status -eq 2 ] || fail "import of an out-of-domain value exited with $status, not 2"
from_cp932 < domain.err | grep -qF '　項目=ステップ２ 設定時刻（時）' || fail "domain message: $(from_cp932 < domain.err)"

dimctl show missing.sdt 2> missing.err
status=$?
[ $status -eq 2 ] || fail "show of a missing file exited with $status, not 2"
from_cp932 < missing.err | grep -qF '設定ファイルの読み込みに失敗しました' || fail "missing file message: $(from_cp932 < missing.err)"

leftovers=$(ls -A | grep -v -E '^(sample\.(json|sdt)|win\.(sdt|json)|stdout\.json|show(-en)?\.txt|rule\.(json|err)|domain\.(json|err)|missing\.err)$')
[ -z "$leftovers" ] || fail "files left behind: $leftovers"

[ $failed -eq 0 ] && echo "dimctl.exe: import, export, show and the error paths as expected"
exit $failed
