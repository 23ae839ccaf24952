#!/bin/bash
# Installs what the build and the tests need on Debian 12: compilers, Wine
# (with the 32-bit loader and its own fonts, which draw the caption buttons),
# a virtual display, Japanese locale and fonts,
# a browser and PDF tools for the report test, the SVG renderer and icon
# tools for the programs' icon, clang with its sanitizer and libFuzzer
# runtimes, man-db and groff for the manual page's check, GNU time for the
# benchmarks' peak memory.
# Quick when everything is already there.
set -euo pipefail

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

packages=(cmake ninja-build g++ googletest libgtest-dev
          g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
          wine wine64 wine32:i386 xvfb xdotool x11-utils imagemagick
          fonts-ipafont-gothic fonts-wine locales python3 nlohmann-json3-dev
          chromium poppler-utils zip unzip file python3-markdown librsvg2-bin icoutils
          clang libclang-rt-14-dev ser2net groff-base man-db time)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "setup: generating ja_JP.UTF-8"
  $SUDO sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
