#!/bin/bash
# Copies the screenshots that the tests take into the guide's folder,
# docs/ja/images (generated, not kept in git): the tool's dialogs from the
# i686 end-to-end test, cut to the windows shown on the Wine desktop, and
# a report's pages as the report test printed them in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/ja/images
mkdir -p "$out"
# Without them the guide names each missing picture in its page, and the
# package check fails on them: say here which run takes them.
missing() { echo "guide_images: no $1 ($2); the guide names each picture it lacks" >&2; }
ls build/screenshots/i686/*.png >/dev/null 2>&1 ||
  missing "screenshots of the dialogs in build/screenshots/i686/" \
    "the i686 end-to-end test takes them: bash scripts/test.sh, or ctest --test-dir build/i686 -R wine_e2e"
# A shot with a NAME.rect beside it shows one window (a message box, a
# file dialog) over others: the guide shows that window alone.
rm -f "$out"/*.png
for f in build/screenshots/i686/*.png; do
  [ -f "$f" ] || continue
  rect="${f%.png}.rect"
  if [ -s "$rect" ] && read -r x y w h <"$rect" && [ "${w:-0}" -gt 0 ] && [ "${h:-0}" -gt 0 ]; then
    convert "$f" -crop "${w}x${h}+${x}+${y}" +repage "$out/$(basename "$f")"
  else
    convert "$f" -trim +repage "$out/$(basename "$f")"
  fi
  # NAME.callouts: where the controls lie in the window ("x y w h" a line);
  # the guide's text refers to them as ①②…, drawn at each one's top left.
  callouts="${f%.png}.callouts"
  if [ -s "$callouts" ]; then
    draw=()
    n=0
    while read -r x y w h; do
      [ -n "${h:-}" ] || continue
      n=$((n + 1))
      cx=$(( x < 10 ? 10 : x )); cy=$(( y < 10 ? 10 : y ))
      draw+=(-fill '#c8102e' -stroke white -strokewidth 1.5 -draw "circle $cx,$cy $((cx + 9)),$cy"
             -fill white -stroke none -draw "text $((cx - 4)),$((cy + 5)) '$n'")
    done <"$callouts"
    convert "$out/$(basename "$f")" -font DejaVu-Sans-Bold -pointsize 13 "${draw[@]}" "$out/$(basename "$f")"
  fi
done
# The report's first two pages as the report test printed them: the
# overview and a schedule's day.
for n in 1 2; do
  f="build/screenshots/report/page-$n.png"
  if [ -f "$f" ]; then
    cp "$f" "$out/report-page-$n.png"
  else
    missing "$f" "the native report test takes it: ctest --test-dir build/native -R report_browser"
  fi
done
