#!/bin/bash
# Copies the screenshots that the tests take into the guide's folder,
# docs/ja/images (generated, not kept in git): the tool's dialogs from the
# i686 end-to-end test, cut to the windows shown on the Wine desktop, and
# a report as the report test shot it in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/ja/images
mkdir -p "$out"
for f in build/screenshots/i686/*.png; do
  [ -f "$f" ] || continue
  convert "$f" -trim +repage "$out/$(basename "$f")"
done
# The report's first page shot is the guide's picture of a report.
for f in build/screenshots/report/*.png; do
  [ -f "$f" ] || continue
  cp "$f" "$out/report.png"
  break
done
