#!/bin/bash
# Copies the screenshots that the tests take into the guide's folder,
# docs/ja/images (generated, not kept in git): the tool's dialogs from the
# i686 end-to-end test, cut to the windows shown on the Wine desktop, and
# a report's pages as the report test printed them in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/ja/images
mkdir -p "$out"
# A shot with a NAME.rect beside it shows one window (a message box, a
# file dialog) over others: the guide shows that window alone.
for f in build/screenshots/i686/*.png; do
  [ -f "$f" ] || continue
  rect="${f%.png}.rect"
  if [ -s "$rect" ] && read -r x y w h <"$rect" && [ "${w:-0}" -gt 0 ] && [ "${h:-0}" -gt 0 ]; then
    convert "$f" -crop "${w}x${h}+${x}+${y}" +repage "$out/$(basename "$f")"
  else
    convert "$f" -trim +repage "$out/$(basename "$f")"
  fi
done
# The report's first two pages as the report test printed them: the
# overview and a schedule's day.
for n in 1 2; do
  f="build/screenshots/report/page-$n.png"
  [ -f "$f" ] && cp "$f" "$out/report-page-$n.png"
done
