#!/bin/bash
# dimctl.exe under Wine on the fixtures of tests/dimctl/fixtures: JSON and
# settings files byte for byte as the native build makes them, Japanese in
# the console's code page (CP932 for a Japanese Windows) both ways, text
# with CR LF and JSON with LF, and the exit statuses; dimctl.exe started in a
# console of its own as Explorer starts it. Arguments: dimctl.exe, the
# fixture folder, wine_driver.exe.
set -uo pipefail
exe="$(realpath "$1")"
fixtures="$(realpath "$2")"
driver="$(realpath "${3:-}")"
work="$(mktemp -d)"
source "$(dirname "$(realpath "$0")")/wine_lib.sh"
hold_wineserver
trap 'rm -rf "$work"; wineserver -k 2>/dev/null || true' EXIT
cd "$work"
cp "$fixtures"/sample.json "$fixtures"/sample.sdt .
failed=0
fail() { echo "FAIL: $*"; failed=1; }
dimctl() { wine "$exe" "$@"; }
from_cp932() { iconv -f CP932 -t UTF-8 | tr -d '\r'; }
# Text on Windows ends its lines with CR LF, as Notepad before Windows 10 needs;
# JSON, settings bytes and the journal keep their LF.
crlf_lines() { [ -s "$1" ] && [ "$(grep -c $'\r$' "$1")" = "$(wc -l <"$1")" ]; }
lf_lines() { [ -s "$1" ] && ! grep -q $'\r' "$1"; }

dimctl import sample.json -o win.sdt || fail "import exited with $?"
cmp -s win.sdt sample.sdt || fail "imported settings file differs from sample.sdt"
dimctl export sample.sdt -o win.json || fail "export exited with $?"
cmp -s win.json sample.json || fail "exported JSON differs from sample.json"
dimctl export sample.sdt > stdout.json || fail "export to stdout exited with $?"
cmp -s stdout.json sample.json || fail "JSON on stdout differs from sample.json"
lf_lines stdout.json || fail "JSON on stdout has CRs"

dimctl show sample.sdt > show.txt || fail "show exited with $?"
from_cp932 < show.txt | cmp -s - "$fixtures"/sample.show.txt || fail "show output (CP932) differs from sample.show.txt"
crlf_lines show.txt || fail "show output into a file has lines without CR LF"
# Colour names typed in Japanese arrive in the ANSI code page.
dimctl show sample.sdt --lang en --model 2 --colours 青色,電球色 > show-en.txt || fail "show --lang en exited with $?"
tr -d '\r' < show-en.txt | cmp -s - "$fixtures"/sample.show-en.txt || fail "show --lang en output differs from sample.show-en.txt"
crlf_lines show-en.txt || fail "show --lang en output has lines without CR LF"
dimctl --help > help.txt || fail "--help exited with $?"
crlf_lines help.txt || fail "--help into a file has lines without CR LF"
dimctl < /dev/null 2> usage.err
status=$?
[ $status -eq 2 ] || fail "dimctl without arguments exited with $status, not 2"
from_cp932 < usage.err | grep -qF '使い方: dimctl VERB' || fail "dimctl without arguments: $(from_cp932 < usage.err | head -3)"
crlf_lines usage.err || fail "the usage on stderr has lines without CR LF"
rm -f help.txt usage.err

# The help in Japanese, in the console's code page, with no character lost
# to a ? on the way.
dimctl --help > help.txt || fail "--help exited with $?"
from_cp932 < help.txt > help.utf8 || fail "--help is not CP932: $(head -c 200 help.txt)"
grep -qxF '使い方: dimctl VERB [OPTIONS] ...' help.utf8 || fail "--help: $(head -3 help.utf8)"
grep -qxF '  correction  制御装置の1ヶ月あたりの時刻補正値を読む、または設定する（--set）' help.utf8 ||
  fail "--help lacks the correction's line: $(grep correction help.utf8)"
grep -qF '?' help.utf8 && fail "--help lost characters: $(grep -F '?' help.utf8)"
rm -f help.txt help.utf8

sed 's/"changeThreshold": 10/"changeThreshold": null/' sample.json > rule.json
dimctl import rule.json -o rule.sdt 2> rule.err
status=$?
[ $status -eq 1 ] || fail "import of a broken rule exited with $status, not 1"
from_cp932 < rule.err | grep -qF 'dimctl: rule.json: externalInputs.changeThreshold: 外部入力: 調光入力変化量の閾値が未設定です。' ||
  fail "rule message: $(from_cp932 < rule.err)"
[ ! -e rule.sdt ] || fail "a refused import left rule.sdt"
crlf_lines rule.err || fail "the rule message has lines without CR LF"

sed 's/"08:05"/"25:05"/' sample.json > domain.json
dimctl import domain.json -o domain.sdt 2> domain.err
status=$?
[ $status -eq 2 ] || fail "import of an out-of-domain value exited with $status, not 2"
from_cp932 < domain.err | grep -qF '　項目=ステップ２ 設定時刻（時）' || fail "domain message: $(from_cp932 < domain.err)"
from_cp932 < domain.err | grep -qF '　値=25:05' || fail "domain value: $(from_cp932 < domain.err)"

# The JSON form given to show says so, and names the verb that makes a settings file of it.
dimctl show sample.json 2> json.err
status=$?
[ $status -eq 2 ] || fail "show of a JSON file exited with $status, not 2"
from_cp932 < json.err | grep -qF 'dimctl: sample.json: JSON のファイルです。設定ファイルにするには dimctl import sample.json' ||
  fail "JSON file message: $(from_cp932 < json.err)"
rm -f json.err

dimctl show missing.sdt 2> missing.err
status=$?
[ $status -eq 2 ] || fail "show of a missing file exited with $status, not 2"
from_cp932 < missing.err | grep -qF '設定ファイルの読み込みに失敗しました' || fail "missing file message: $(from_cp932 < missing.err)"

# "-" is stdin and stdout, byte for byte: LF, CR and Ctrl+Z in the records
# pass unchanged (the streams are binary), and nothing leaves a refused file.
sed 's/"contactOnLevel": 80/"contactOnLevel": 10/; s/"ring": 50/"ring": 26/; s/"changeThreshold": 10/"changeThreshold": 13/' \
  sample.json > bytes.json
dimctl import bytes.json -o bytes.sdt || fail "import of bytes.json exited with $?"
dimctl import bytes.json -o - > stdout.sdt || fail "import -o - exited with $?"
cmp -s stdout.sdt bytes.sdt || fail "import -o - sent other bytes than import -o FILE"
dimctl import - -o stdin.sdt < bytes.json || fail "import - exited with $?"
cmp -s stdin.sdt bytes.sdt || fail "import - made other bytes"
dimctl export - < bytes.sdt > stdin.json || fail "export - exited with $?"
dimctl export bytes.sdt > file.json
cmp -s stdin.json file.json || fail "export - differs from export FILE"
dimctl show - < bytes.sdt > stdin-show.txt || fail "show - exited with $?"
dimctl show bytes.sdt > file-show.txt
cmp -s stdin-show.txt file-show.txt || fail "show - differs from show FILE"
printf '' | dimctl export - -o - > empty.out 2> /dev/null && fail "export of an empty stdin succeeded"
[ ! -s empty.out ] || fail "export of an empty stdin sent something"
# JSON into a file is UTF-8, not the console's code page.
dimctl diff sample.sdt bytes.sdt --json > diff.json
status=$?
[ $status -eq 1 ] || fail "diff --json exited with $status, not 1"
grep -qF '"field": "リング部調光値"' diff.json || fail "diff --json is not UTF-8: $(head -c 300 diff.json)"
grep -qF '"a": "sample.sdt"' diff.json || fail "diff --json names not the sides: $(head -c 300 diff.json)"
lf_lines diff.json || fail "diff --json has CRs"
rm -f bytes.json bytes.sdt stdout.sdt stdin.sdt stdin.json file.json stdin-show.txt file-show.txt empty.out diff.json

# Hostile input, in the i686 build alone (the x86_64 one takes the same path).
hostile_input() {
  # Hostile JSON: refused with exit status 2, the path named, nothing written.
  # (The deep value once overflowed the stack: copied when its object grew.)
  { printf '%s' '{"format": "dimctl-settings/1", "externalInputs": {"contactOnLevel": '
    printf '%.0s[' $(seq 20000); printf '%.0s]' $(seq 20000); printf '%s' ', "contactOffLevel": 1}}'; } > deep.json
  sed 's/"ring": 50/"ring": 50, "ring": 60/' sample.json > twice.json
  for json in deep twice; do
    dimctl import $json.json -o $json.sdt 2> $json.err
    status=$?
    [ $status -eq 2 ] || fail "import of $json.json exited with $status, not 2"
    [ ! -e $json.sdt ] || fail "a refused import left $json.sdt"
  done
  grep -qF 'dimctl: deep.json: externalInputs.contactOnLevel[0][0]' deep.err || fail "deep message: $(head -c 200 deep.err)"
  from_cp932 < deep.err | grep -qF '入れ子が 64 段を超えています' || fail "deep message: $(tail -c 200 deep.err | from_cp932)"
  from_cp932 < twice.err | grep -qF ': 同じキーが2回あります' || fail "twice message: $(from_cp932 < twice.err)"

  # An output that names the input file (the same name, through "dir/./", in
  # other letter case, a hard link) would replace it: refused, nothing written.
  mkdir dir
  cp sample.sdt sample.json dir/
  ln sample.sdt hard.sdt
  same_file() {  # input output expected-message verb...
    local input="$1" output="$2" message="$3"
    shift 3
    cp "$input" before
    dimctl "$@" "$input" -o "$output" 2> same.err
    status=$?
    [ $status -eq 2 ] || fail "$* $input -o $output exited with $status, not 2"
    from_cp932 < same.err | grep -qF "$output: $message" || fail "$* $input -o $output: $(from_cp932 < same.err)"
    cmp -s before "$input" || fail "$* $input -o $output changed the input"
    rm -f before same.err
  }
  for pair in "sample.sdt sample.sdt" "dir/sample.sdt dir/./sample.sdt" 'dir/sample.sdt dir\.\sample.sdt' \
              "sample.sdt SAMPLE.SDT" "sample.sdt hard.sdt"; do
    set -- $pair
    same_file "$1" "$2" '入力ファイルと同じファイルには書き込めません' export
    same_file "$1" "$2" 'is the settings file itself' report --lang en
    same_file "$1" "$2" '設定ファイルそのものです' report
  done
  same_file sample.json sample.json '入力ファイルと同じファイルには書き込めません' import
  same_file dir/sample.json dir/./sample.json '入力ファイルと同じファイルには書き込めません' import
  cmp -s sample.sdt "$fixtures"/sample.sdt || fail "sample.sdt changed"
  # Another file that is there is no input.
  dimctl export sample.sdt -o win.json || fail "export over another file exited with $?"
  dimctl report sample.sdt -o dir/sample.sdt || fail "report over another settings file exited with $?"
  rm dir/sample.sdt
  [ "$(ls -A dir)" = sample.json ] || fail "files left in dir: $(ls -A dir)"
}
[[ "$(file -b "$exe")" == *"Intel 80386"* ]] && hostile_input

# Site files: Shift-JIS through MultiByteToWideChar, Japanese names reaching
# the narrow file calls in the ANSI code page; the verbs' Japanese in CP932,
# English with --lang en; i686 alone.
site_files() {
  mkdir site
  cp "$fixtures"/site-cp932.csv "$fixtures"/site-utf8bom.csv site/
  cp sample.sdt site/sample.sdt
  cp sample.sdt site/北門.sdt
  dimctl site check site/site-cp932.csv > site/site-cp932.out || fail "site check site-cp932 exited with $?"
  from_cp932 < site/site-cp932.out | grep -qF ': 制御装置 3 台、問題はありません' ||
    fail "site check site-cp932: $(from_cp932 < site/site-cp932.out)"
  dimctl site check site/site-utf8bom.csv --lang en > site/site-utf8bom.out || fail "site check site-utf8bom exited with $?"
  grep -qF '3 controller(s), no problems' site/site-utf8bom.out || fail "site check site-utf8bom: $(cat site/site-utf8bom.out)"
  printf 'name,port,model,colours,settings\r\n東口,COM3,2,"昼白色,電球色",北門.sdt\r\n西口,COM4,7,,無い.sdt\r\n' |
    iconv -f UTF-8 -t CP932 > site/jp.csv
  dimctl site check site/jp.csv 2> site/jp.err
  status=$?
  [ $status -eq 2 ] || fail "site check of a bad CP932 site exited with $status, not 2"
  from_cp932 < site/jp.err | grep -qF ":3: model: 不明な機種 '7'（0、1、2 か" || fail "site model message: $(from_cp932 < site/jp.err)"
  from_cp932 < site/jp.err | grep -qF ':3: settings: 無い.sdt: ' || fail "site settings message: $(from_cp932 < site/jp.err)"
  from_cp932 < site/jp.err | grep -qF ':2:' && fail "the good row was refused: $(from_cp932 < site/jp.err)"
  dimctl site check site/jp.csv --lang en 2> site/jp-en.err
  from_cp932 < site/jp-en.err | grep -qF ":3: model: unknown model '7': 0, 1, 2 or" ||
    fail "site model message in English: $(from_cp932 < site/jp-en.err)"
  # A port nobody has: the JSON of site status is UTF-8 with LF; the backup
  # folder is named with Windows' separator.
  printf 'name,port,model,colours,settings\r\n東口,COM250,2,"昼白色,電球色",北門.sdt\r\n' | iconv -f UTF-8 -t CP932 > site/gone.csv
  dimctl site status site/gone.csv --json > site/status.json 2> /dev/null
  status=$?
  [ $status -eq 3 ] || fail "site status of a missing port exited with $status, not 3"
  grep -qF '"name": "東口"' site/status.json || fail "site status --json is not UTF-8: $(head -c 300 site/status.json)"
  lf_lines site/status.json || fail "site status --json has CRs"
  dimctl site backup site/gone.csv > site/backup.out 2> /dev/null
  from_cp932 < site/backup.out | grep -qE '^バックアップ先: site\\backups\\[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{6}$' ||
    fail "backup folder: $(from_cp932 < site/backup.out)"
  crlf_lines site/backup.out || fail "site backup output has lines without CR LF"
  lf_lines site/gone.journal.jsonl || fail "the journal has CRs: $(head -c 300 site/gone.journal.jsonl)"
  rm -rf site
}
[[ "$(file -b "$exe")" == *"Intel 80386"* ]] && site_files

# Double-clicked in Explorer: a console of dimctl's own (start /wait makes
# one), in which it explains itself and waits for Enter; Wine draws the
# console as a window, on the display.
explorer_start() {
  if [ -z "${DISPLAY:-}" ]; then
    echo "dimctl.exe in a console of its own: not tried without a display"
    return
  fi
  rm -f start.status
  ( wine start /wait /unix "$exe" </dev/null >/dev/null 2>&1; echo $? > start.status ) &
  local started=$!
  wine "$driver" --wait 30 screen dimctl.exe 'Enter キーを押すと' > screen.txt ||
    fail "dimctl.exe in a console of its own: $(cat screen.txt)"
  # Drive Z: is the root (winepath would open a server connection of its own).
  local folder
  folder="$(dirname "$exe")"
  folder="Z:${folder//\//\\}"
  for says in 'コマンドライン版のツールです' 'アドレス欄に cmd と入力して Enter キーを押すと' \
    'コマンドプロンプトで dimctl --help と入力すると' "       $folder"; do
    grep -qF -- "$says" screen.txt || fail "dimctl.exe in a console of its own does not say '$says': $(cat screen.txt)"
  done
  [ ! -e start.status ] || fail "dimctl.exe in a console of its own did not wait for Enter"
  # (Without the Enter it would wait for ever; the server's end at exit ends it.)
  if wine "$driver" enter dimctl.exe; then
    wait $started
    [ "$(cat start.status)" = 2 ] || fail "dimctl.exe in a console of its own ended with $(cat start.status), not 2"
  else
    fail "no Enter pressed in dimctl.exe's console"
  fi
  rm -f start.status screen.txt
}
explorer_start

leftovers=$(ls -A | grep -v -E '^(sample\.(json|sdt)|win\.(sdt|json)|stdout\.json|show(-en)?\.txt|rule\.(json|err)|domain\.(json|err)|missing\.err|(deep|twice)\.(json|err)|dir|hard\.sdt)$')
[ -z "$leftovers" ] || fail "files left behind: $leftovers"

[ $failed -eq 0 ] && echo "dimctl.exe: import, export, show and the error paths as expected"
exit $failed
