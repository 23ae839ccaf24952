#!/bin/bash
# Builds the release and packs it into dist/:
#   dist/KRV_PZ_Mnt-<version>-win32.zip          KRV_PZ_Mnt.exe, dimctl.exe (i686, Release, static,
#                                                stripped), a sample KRV_PZ_Mnt.ini, the Japanese
#                                                guide as one HTML page, はじめにお読みください.txt,
#                                                LICENSE.txt, CHANGES.txt, SHA256SUMS
#   dist/dimctl-<version>-linux-x86_64.tar.gz    the native dimctl (Release, static, stripped), its
#                                                manual page dimctl.1, dimctl-json.md and a README
#   dist/SHA256SUMS                              the sums of the two packages
# The version is DIM_VERSION of CMakeLists.txt, as the build generated it.
# The guide's screenshots are those of the last end-to-end test run
# (build/screenshots/i686, build/screenshots/report); scripts/test.sh takes
# them before it calls this. Without them it still packs, and says which
# are missing and which test takes them.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
jobs="${DIM_JOBS:-$(nproc)}"

win="$root/build/release-i686"
native="$root/build/release-native"
cmake -S "$root" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIM_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$win" -j "$jobs" --target KRV_PZ_Mnt dimctl
# Fully static, so the one file runs on any x86-64 Linux.
cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIM_TESTS=OFF \
  -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
cmake --build "$native" -j "$jobs" --target dimctl

version="$(sed -n 's/^#define DIM_VERSION_TEXT "\(.*\)"$/\1/p' "$win/generated/dim_version.h")"
[ -n "$version" ] || { echo "package: no version in $win/generated/dim_version.h" >&2; exit 1; }

# The guide: the test screenshots into docs/ja/images (not kept in git), then
# one self-contained HTML page.
bash scripts/guide_images.sh
guide="$root/build/guide/KRV_PZ_Mnt_guide_ja.html"
mkdir -p "$(dirname "$guide")"
/usr/bin/python3 scripts/guide_html.py docs/ja/guide.md "$guide" "$version"

mkdir -p dist
stage="$(mktemp -d "$root/build/package.XXXXXX")"
trap 'rm -rf "$stage"' EXIT

name="KRV_PZ_Mnt-$version-win32"
dir="$stage/$name"
mkdir -p "$dir"
cp "$win/KRV_PZ_Mnt.exe" "$win/tools/dimctl.exe" "$guide" "$dir/"
# The tool reads its INI file in the ANSI code page: Shift-JIS (CP932), CR LF.
# The texts for Notepad are the same, so any Windows from 7 on shows them.
windows_text() { sed "s/@VERSION@/$version/g; s/\$/\r/" "$1" | iconv -f UTF-8 -t CP932; }
windows_text docs/ja/KRV_PZ_Mnt.ini >"$dir/KRV_PZ_Mnt.ini"
# The readme's name is CP932 too, with no UTF-8 flag in the zip: Explorer
# reads such names in the system's code page, which Japanese Windows 7 to 11
# all do, while Windows 7 ignores the flag.
readme="$(printf 'はじめにお読みください.txt' | iconv -f UTF-8 -t CP932)"
windows_text docs/ja/README_FIRST.txt >"$dir/$readme"
windows_text docs/ja/CHANGES.txt >"$dir/CHANGES.txt"
# Our notice, then those of the runtimes the exes link statically, verbatim
# from the tool chain's Debian package.
{ cat docs/ja/LICENSE.txt; /usr/bin/python3 scripts/runtime_notices.py; } >"$stage/LICENSE.txt"
windows_text "$stage/LICENSE.txt" >"$dir/LICENSE.txt"
(cd "$dir" && sha256sum KRV_PZ_Mnt.exe dimctl.exe KRV_PZ_Mnt.ini "$(basename "$guide")" "$readme" LICENSE.txt \
  CHANGES.txt >SHA256SUMS)
rm -f "dist/$name.zip"
(cd "$stage" && zip -q -X -r "$root/dist/$name.zip" "$name")

tarname="dimctl-$version-linux-x86_64"
mkdir -p "$stage/$tarname"
cp "$native/tools/dimctl" "$stage/$tarname/"
sed "s/@VERSION@/$version/g" docs/dimctl.1 >"$stage/$tarname/dimctl.1"
sed "s/@VERSION@/$version/g" docs/dimctl-README.txt >"$stage/$tarname/README"
cp docs/dimctl-json.md "$stage/$tarname/"
chmod 644 "$stage/$tarname/dimctl.1" "$stage/$tarname/README" "$stage/$tarname/dimctl-json.md"
tar -C "$stage" --owner=0 --group=0 -czf "dist/$tarname.tar.gz" "$tarname"

(cd dist && sha256sum "$name.zip" "$tarname.tar.gz" >SHA256SUMS)
echo "package: dist/$name.zip, dist/$tarname.tar.gz"
