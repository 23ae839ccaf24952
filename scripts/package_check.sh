#!/bin/bash
# Checks what scripts/package.sh left in dist/: the zip's contents and sums,
# the exes' PE types (GUI and console, i686, no DLL of the tool chain, no
# symbols, no iostreams), their version resources and icon, the readme,
# licence and change history (CP932, CR LF), the INI sample's code page, the version everywhere, the Linux
# tarball, and the packaged KRV_PZ_Mnt.exe starting under Wine to its
# start-up dialog. Prints the sizes as a benchmark line (not checked).
#
#   scripts/package_check.sh [WINDOWS_TEST_BUILD_DIR]
#
# The Windows test build (default build/i686) gives tests/wine_driver.exe,
# which finds the windows. Uses the end-to-end tests' Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
driver="$(realpath "${1:-build/i686}")/tests/wine_driver.exe"
version="$(sed -n 's/^#define DIM_VERSION_TEXT "\(.*\)"$/\1/p' build/release-i686/generated/dim_version.h)"
name="KRV_PZ_Mnt-$version-win32"
tarname="dimctl-$version-linux-x86_64"
zip="dist/$name.zip"
tarball="dist/$tarname.tar.gz"
guide="KRV_PZ_Mnt_guide_ja.html"

source scripts/checks.sh
source scripts/wine_lib.sh

echo "== package $version"
for f in "$zip" "$tarball" dist/SHA256SUMS; do
  [ -f "$f" ] || { echo "package check: $f is missing; run scripts/package.sh" >&2; exit 2; }
done
work="$(mktemp -d /tmp/dim-package.XXXXXX)"
xvfb_pid=""
tool_pid=""
cleanup() {
  [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null || true
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi  # this script's prefix only
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

expect "the package sums" "OK OK" "$(cd dist && sha256sum -c SHA256SUMS | awk '{print $2}' | xargs)"
# The readme's name is stored in CP932, as Japanese Windows reads it.
readme="はじめにお読みください.txt"
readme_cp932="$(printf '%s' "$readme" | iconv -f UTF-8 -t CP932)"
expect "the zip holds one folder with exactly these files" \
  "$name/ $name/CHANGES.txt $name/KRV_PZ_Mnt.exe $name/KRV_PZ_Mnt.ini $name/KRV_PZ_Mnt_guide_ja.html $name/LICENSE.txt $name/SHA256SUMS $name/dimctl.exe $name/$readme" \
  "$(unzip -Z1 "$zip" | iconv -f CP932 -t UTF-8 | LC_ALL=C sort | xargs)"
expect "no name in the zip carries the UTF-8 flag" "0" \
  "$(/usr/bin/python3 -c 'import sys, zipfile; print(sum(i.flag_bits & 0x800 for i in zipfile.ZipFile(sys.argv[1]).infolist()))' "$zip")"
unzip -q "$zip" -d "$work"
dir="$work/$name"
texts=("$readme_cp932" LICENSE.txt CHANGES.txt)
expect "SHA256SUMS in the zip holds the other seven" \
  "$(cd "$dir" && sha256sum KRV_PZ_Mnt.exe dimctl.exe KRV_PZ_Mnt.ini "$guide" "${texts[@]}")" \
  "$(cat "$dir/SHA256SUMS")"
expect "SHA256SUMS in the zip checks out" "7" "$(cd "$dir" && sha256sum -c SHA256SUMS | grep -c ': OK$')"

# The texts for Notepad: CP932 and CR LF, like the INI sample.
for f in "${texts[@]}"; do
  shown="$(printf '%s' "$f" | iconv -f CP932 -t UTF-8)"
  if iconv -f CP932 -t UTF-8 "$dir/$f" >"$work/$shown.utf8" 2>/dev/null; then pass "$shown is CP932"
  else fail "$shown is not CP932"; fi
  expect "$shown ends every line with CR LF" "0" "$(grep -c $'[^\r]$\|^$' "$dir/$f" || true)"
done
text() { tr -d '\r' <"$work/$1.utf8"; }
for says in "Windows 7、8.1、10、11" "32ビット版・64ビット版" "KRV_PZ_Mnt.exe をダブルクリック" "デジタル署名がありません" \
  "Windows によって PC が保護されました" "「詳細情報」をクリック" "「実行」をクリック" "Version $version" \
  "アドレス欄に cmd と入力して Enter キーを" "「dimctl --help」と入力すると"; do
  has "the readme says $says" "$says" "$(text "$readme")"
done
expect "CHANGES.txt begins with this release" "■ Version $version" "$(text CHANGES.txt | grep -m1 '^■ Version')"
for says in "Copyright \\(C\\) 2026 TORVALE" "GCC Runtime Library Exception" "^Files: mingw-w64-crt/crt/\*" \
  "^Files: mingw-w64-libraries/winpthreads/\*" "^License: ZPL-2.1" "^License: expat" \
  "The above copyright notice and this permission notice shall be"; do
  has "LICENSE.txt holds $says" "$says" "$(text LICENSE.txt)"
done
expect "LICENSE.txt copies the runtimes' notices verbatim" "$(/usr/bin/python3 scripts/runtime_notices.py)" \
  "$(text LICENSE.txt | sed -n '/^-----/,$p' | sed '1,2d')"

for exe in KRV_PZ_Mnt.exe dimctl.exe; do
  case $exe in KRV_PZ_Mnt.exe) kind=GUI; subsystem="Windows GUI" ;; *) kind=console; subsystem="Windows CUI" ;; esac
  has "$exe is a 32-bit $kind program" "^PE32 executable \($kind\) Intel 80386" "$(file -b "$dir/$exe")"
  headers="$(i686-w64-mingw32-objdump -p "$dir/$exe")"
  has "$exe: subsystem $subsystem" "Subsystem[[:space:]]+0000000[23][[:space:]]+\($subsystem\)" "$headers"
  dlls="$(grep -o 'DLL Name: .*' <<<"$headers" | sed 's/DLL Name: //' | tr 'A-Z' 'a-z' | LC_ALL=C sort -u | xargs)"
  if grep -Eq 'libstdc|libgcc|libwinpthread|mingw' <<<"$dlls"; then fail "$exe needs a DLL of the tool chain: $dlls"
  else pass "$exe is statically linked (imports only $dlls)"; fi
  expect "$exe is stripped" "" "$(i686-w64-mingw32-objdump -t "$dir/$exe" | grep -E '^\[ *[0-9]+\]' | head -1)"
  # libstdc++'s streams (and std::filesystem, which pulls them in) bring
  # these texts along, and most of a megabyte.
  expect "$exe carries no iostreams" 0 "$(strings "$dir/$exe" | grep -cE 'basic_ios::clear|filesystem error' || true)"
done
# The fixed numbers are the text's read as numbers ("1.02.0" is 1.2.0.0).
IFS=. read -r major minor build <<<"$version"
numbers="$((10#$major)).$((10#$minor)).$((10#$build)).0"
icon="$root/build/release-i686/generated/tool_icon.ico"
for exe in KRV_PZ_Mnt.exe dimctl.exe; do
  expect "$exe: the version resource says $version, fixed $numbers" "$version $version $numbers $numbers" \
    "$(/usr/bin/python3 scripts/pe_version.py "$dir/$exe")"
  expect "$exe: its original file name" "$exe" "$(/usr/bin/python3 scripts/pe_version.py "$dir/$exe" OriginalFilename)"
  # The icon group read back as an .ico: the build's own, at 16, 32, 48 and 256 px.
  wrestool -x -t 14 "$dir/$exe" >"$work/$exe.ico" 2>/dev/null || true
  expect "$exe: its icon has the four sizes" "16 32 48 256" \
    "$(icotool -l "$work/$exe.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | xargs)"
  if [ -s "$icon" ] && cmp -s -n "$(stat -c %s "$icon")" "$icon" "$work/$exe.ico"; then pass "$exe: its icon is tool_icon.svg's"
  else fail "$exe: its icon is not the build's tool_icon.ico"; fi
done

ini="$dir/KRV_PZ_Mnt.ini"
if iconv -f CP932 -t UTF-8 "$ini" >"$work/ini.txt" 2>/dev/null; then pass "the INI sample is Shift-JIS"
else fail "the INI sample is not Shift-JIS"; fi
has "the INI sample's comments are Japanese" "表示" "$(cat "$work/ini.txt")"
expect "the INI sample sets only TIMESECDISP" "TIMESECDISP=FALSE" "$(tr -d '\r' <"$work/ini.txt" | grep -E '^[^;[]+=' | xargs)"
has "the INI sample names the opt-in keys, commented out" "^;VERIFYWRITE=TRUE" "$(tr -d '\r' <"$work/ini.txt")"
has "the INI sample names the trace key, commented out" "^;TRACEFILE=" "$(tr -d '\r' <"$work/ini.txt")"
expect "the INI sample ends its lines with CR LF" "0" "$(grep -c $'[^\r]$' "$ini" || true)"

page="$dir/$guide"
has "the guide is one Japanese HTML page" '<html lang="ja">' "$(head -3 "$page")"
expect "the guide fetches nothing (every image inline)" "" "$(grep -Eo '(src|href)="(http|//|images/)[^"]*' "$page" | head -3)"
missing="$(grep -o 'class="missing">[^<]*' "$page" | grep -o 'images/[^ ]*' | xargs || true)"
if [ -z "$missing" ]; then
  pass "the guide lacks no screenshot"
else fail "the guide lacks screenshots: $missing"; fi
# Each picture the guide names is there, and each one there is named.
referenced="$(grep -o '](images/[^)]*)' docs/ja/guide.md | sed 's/^](images\/\(.*\))$/\1/' | sort -u | xargs)"
present="$(cd docs/ja/images && ls *.png 2>/dev/null | sort -u | xargs)"
expect "the guide's pictures are those the tests took" "$referenced" "$present"
has "the guide names the version" "$version" "$(cat "$page")"
# On A4 paper in Chromium: no page begins with a figure's caption, in the
# guide and in a fixture whose images end just at a page's foot, which
# the style must move to the next page with their captions.
if chromium="$(command -v chromium || command -v chromium-browser)"; then
  sandbox=""; [ "$(id -u)" = 0 ] && sandbox="--no-sandbox"
  print_pdf() {  # html, pdf
    rm -rf "$work/chromium"
    "$chromium" --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
      --disable-component-update --disable-sync --user-data-dir="$work/chromium" $sandbox \
      --no-pdf-header-footer --print-to-pdf="$2" "file://$1" 2>"$work/chromium.log" || true
  }
  orphan_captions() {  # html, pdf: "page N: caption; " for each page that a caption begins
    local captions pages n first top
    captions="$(sed -n 's/.*<figcaption>\([^<]*\)<\/figcaption>.*/\1/p' "$1")"
    pages="$(pdfinfo "$2" 2>/dev/null | sed -n 's/^Pages: *//p')"
    for n in $(seq 1 "${pages:-0}"); do
      first="$(pdftotext -f "$n" -l "$n" -layout "$2" - 2>/dev/null | grep -v '^[[:space:]]*$' | head -1 | sed 's/^[[:space:]]*//;s/[[:space:]]*$//')"
      # A caption that is a page's first text is alone there unless its
      # image stands above it (then the text starts well below the margin).
      if [ -n "$first" ] && grep -qxF -- "$first" <<<"$captions"; then
        top="$(pdftotext -f "$n" -l "$n" -bbox "$2" - 2>/dev/null | sed -n 's/.*<word [^>]*yMin="\([0-9]*\).*/\1/p' | head -1)"
        [ "${top:-0}" -lt 80 ] && echo -n "page $n: $first; "
      fi
    done
  }
  print_pdf "$page" "$work/guide.pdf"
  has "the printed guide is A4" "\(A4\)" "$(pdfinfo "$work/guide.pdf" 2>/dev/null | grep 'Page size')"
  [ -s "$work/guide.pdf" ] || fail "Chromium printed no guide: $(tail -3 "$work/chromium.log")"
  expect "no printed page of the guide begins with a caption" "" "$(orphan_captions "$page" "$work/guide.pdf")"
  mkdir -p "$work/fixture/images"
  convert -size 400x300 xc:'#8ab' "$work/fixture/images/fig.png"
  for mm in 174 177 180 183 186 189; do
    printf 'spacer %s\n{: style="break-before: page; height: %smm; margin: 0" }\n\n![figure after %s mm](images/fig.png)\n\n' "$mm" "$mm" "$mm"
  done >"$work/fixture/fixture.md"
  /usr/bin/python3 scripts/guide_html.py "$work/fixture/fixture.md" "$work/fixture/fixture.html" 0 2>/dev/null
  print_pdf "$work/fixture/fixture.html" "$work/fixture.pdf"
  expect "a figure at a page's foot moves with its caption" "" "$(orphan_captions "$work/fixture/fixture.html" "$work/fixture.pdf")"
  # Command blocks wrap between words alone: at spaces, and in Japanese, which
  # has none, after 、。・ only (word-break: keep-all), never between its
  # letters; and they are small enough that a line of 43 kanji needs no wrap.
  # (A longer line would be broken anywhere rather than run off the paper,
  # which Chromium would meet by shrinking every page.)
  broken_words() {  # html, pdf: "WORD; " for each word of a command block the print splits, or past the right margin
    /usr/bin/python3 - "$1" "$2" <<'PY'
import html, re, subprocess, sys
page, pdf = sys.argv[1:3]
words = set()
for block in re.findall(r"<pre[^>]*>(.*?)</pre>", open(page, encoding="utf-8").read(), re.S):
    words.update(w for w in re.split(r"\s+|(?<=[、。・])", html.unescape(re.sub(r"<[^>]+>", "", block))) if w)
printed = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
out = [f"split {w}; " for w in sorted(words) if w not in printed]
boxes = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout
width = float(re.search(r'<page width="([0-9.]+)"', boxes).group(1))
edge = width - 15 / 25.4 * 72 + 3  # the 15 mm margin, and the width of a glyph's side bearing
word = r'<word xMin="[0-9.]+" yMin="[0-9.]+" xMax="([0-9.]+)"[^>]*>([^<]*)</word>'
out += [f"past the margin {w}; " for x, w in re.findall(word, boxes) if float(x) > edge]
print("".join(out), end="")
PY
  }
  expect "the printed guide splits no word of a command block" "" "$(broken_words "$page" "$work/guide.pdf")"
  { printf '```\ndimctl site status 公園.csv          %s\n' "バージョン・時計のずれ・時刻補正・設定どおりか、もう一度確かめてから書き込む"
    printf '%s\n```\n' "日本語だけで空白の無い長い行も紙の幅からはみ出さずに一行に収まるように小さく組みます。"; } >"$work/fixture/blocks.md"
  /usr/bin/python3 scripts/guide_html.py "$work/fixture/blocks.md" "$work/fixture/blocks.html" 0 2>/dev/null
  print_pdf "$work/fixture/blocks.html" "$work/blocks.pdf"
  expect "a command block wraps at a space and holds a long Japanese line" "" \
    "$(broken_words "$work/fixture/blocks.html" "$work/blocks.pdf")"
else fail "chromium is missing (scripts/setup.sh installs it): the guide is not printed"; fi
has "the guide names the Windows versions" "Windows 7、8.1、10、11" "$(cat "$page")"

tar -C "$work" -xzf "$tarball"
expect "the tarball holds dimctl, its manual page, the JSON shapes and a README" \
  "$tarname/ $tarname/README $tarname/dimctl $tarname/dimctl-json.md $tarname/dimctl.1" \
  "$(tar -tzf "$tarball" | LC_ALL=C sort | xargs)"
has "the README names the version" "dimctl $version for Linux" "$(cat "$work/$tarname/README")"
has "the manual page names the version" "dimctl $version" "$(head -5 "$work/$tarname/dimctl.1")"
# The page renders without a warning (man-db and groff from setup.sh).
if command -v man >/dev/null; then
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l --warnings "$work/$tarname/dimctl.1" 2>&1 >"$work/dimctl.txt")"
else
  warnings="$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 -P-cbou -ww "$work/$tarname/dimctl.1" 2>&1 >"$work/dimctl.txt")"
fi
expect "the manual page renders without warnings" "" "$warnings"
has "the manual page lists the exit statuses" "EXIT STATUS" "$(cat "$work/dimctl.txt")"
has "the Linux dimctl is a static, stripped x86-64 program" "ELF 64-bit.*x86-64.*statically linked.*stripped" \
  "$(file -b "$work/$tarname/dimctl")"
expect "dimctl --version" "dimctl $version" "$("$work/$tarname/dimctl" --version)"

# Under Wine, from the unpacked folder with the sample INI beside it.
use_prefix "$root/build/wineprefix-e2e"
expect "dimctl.exe --version" "dimctl $version" "$(wine "$dir/dimctl.exe" --version 2>/dev/null | tr -d '\r')"
start_display 400
on_one_desktop package
drive() { wine "$driver" "$@"; }
( status=0; wine "$dir/KRV_PZ_Mnt.exe" 2>/dev/null || status=$?; echo "$status" >"$work/tool.status" ) &
tool_pid=$!
if drive --wait 60 wait "$STARTUP"; then pass "the packaged exe opens its start-up dialog"
else fail "the packaged exe shows no start-up dialog"; fi
# COM9 opens nowhere: the main window reports it and the tool ends.
drive select "$STARTUP" 1103 8
drive select "$STARTUP" 1104 0
drive click "$STARTUP" 1
has "it reports a port that does not open" "通信部の起動に失敗しました" "$(drive box "COM Initialize Error" || true)"
wait "$tool_pid" 2>/dev/null || true
tool_pid=""
expect "it ends with status 1" 1 "$(cat "$work/tool.status" 2>/dev/null || echo none)"

size() { stat -c %s "$1"; }
echo "benchmark: package $version: KRV_PZ_Mnt.exe $(size "$dir/KRV_PZ_Mnt.exe") bytes," \
  "dimctl.exe $(size "$dir/dimctl.exe") bytes, dimctl (Linux) $(size "$work/$tarname/dimctl") bytes," \
  "zip $(size "$zip") bytes, tar.gz $(size "$tarball") bytes"
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
