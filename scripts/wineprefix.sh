#!/bin/bash
# Makes the Wine prefix given as $1 (inside the build folder), with the
# Japanese font replacements, unless it is already there. With "desktop" as
# $2 its programs run on one Wine desktop of their own instead of as bare X
# windows: without a window manager Wine waits up to two seconds for every
# window it hides, and the desktop draws the frames that screenshots show.
set -euo pipefail
prefix="$1"
export WINEPREFIX="$prefix" WINEDEBUG=-all LANG=ja_JP.UTF-8
if [ ! -f "$prefix/.dim-ready-2" ]; then
  mkdir -p "$prefix"
  echo "wineprefix: creating $prefix"
  wineboot -i >/dev/null 2>&1 || true
  for font in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "ＭＳ Ｐゴシック" "MS PGothic" "ＭＳ ゴシック" "MS Gothic"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ /d IPAPGothic /f >/dev/null 2>&1
  done
  # A crash prints its backtrace and ends the program instead of waiting in a
  # crash dialog that nobody closes.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.dim-ready-2"
fi
# Marlett draws the caption buttons (without it they show as "r"). Debian's
# Wine looks for its own fonts (fonts-wine) in the wrong folder, so the
# prefix gets it in its Fonts folder.
marlett=/usr/share/wine/fonts/marlett.ttf
if [ -f "$marlett" ] && [ ! -f "$prefix/drive_c/windows/Fonts/marlett.ttf" ]; then
  mkdir -p "$prefix/drive_c/windows/Fonts"
  cp "$marlett" "$prefix/drive_c/windows/Fonts/"
fi
if [ "${2:-}" == desktop ] && [ ! -f "$prefix/.dim-desktop" ]; then
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1280x1024 /f >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.dim-desktop"
fi
