#!/usr/bin/env bash
# Captures the players' installer's wizard under wine, page by page, in
# Spanish and in English, to look at (not run in CI: it checks nothing a
# person would not see better). Installs into the prefix's default folder,
# which first holds a foreign uninstall.exe so the question about files the
# installer did not put there is captured too; then the uninstaller's pages.
#   capture_wizard.sh SOURCE_DIR BUILD_DIR OUT_DIR WINE_RUN PREFIX
# BUILD_DIR is a windows-cross build folder, or a folder laid out like one
# (tests/windows/package/check_signing.sh makes stand-ins). The pages land in
# OUT_DIR as es-NN.png, es-uninstall-NN.png, en-NN.png and en-uninstall-NN.png.
source "$(dirname "$0")/../window/wine_display.sh"
set -euo pipefail
source_dir=$(realpath "$1")
build=$(realpath "$2")
out=$(realpath -m "$3")
export ZU_WINESERVER_PERSIST=2 LC_ALL=C.UTF-8
export HOME=$5-home
mkdir -p "$HOME" "$out"
wine_display_session "$4" "$5"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

"$source_dir/scripts/windows-package" --from "$build" --out "$work/dist" >/dev/null
setup=$(echo "$work"/dist/*-setup.exe)
x86_64-w64-mingw32-gcc -O2 -o "$work/wizard_capture.exe" "$(dirname "$0")/wizard_capture.c" -lgdi32 -luser32
c++ -std=c++20 -O2 -I/usr/include/stb "$source_dir"/tools/windows_art/src/*.cpp -lstb -o "$work/zu_windows_art"
wine reg.exe add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f >/dev/null
product_name=$(sed -n 's/^ZUPATCHER_SERVER_NAME:[A-Z]*=//p' "$build/CMakeCache.txt")
server_id=$(sed -n 's/^ZUPATCHER_SERVER_ID:[A-Z]*=//p' "$build/CMakeCache.txt")
default_dir=$windows_data/Programs/$product_name

to_png() { # to_png BMP...: each beside itself as .png
  local f size
  for f in "$@"; do
    [ -f "$f" ] || continue
    size=$(file "$f" | sed -n 's/.*, \([0-9]*\) x \(-\{0,1\}[0-9]*\) x .*/\1 \2/p')
    # shellcheck disable=SC2086
    "$work/zu_windows_art" picture "$f" "$out/$(basename "${f%.bmp}").png" $size
  done
}

# The language list's entries by the start of their names (ASCII, as the
# command line crosses to wine).
for language in Espa English; do
  rm -rf "$default_dir"
  wine reg.exe delete "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$server_id" /f >/dev/null 2>&1 || true
  mkdir -p "$default_dir"
  echo "a client's own uninstaller" >"$default_dir/uninstall.exe"
  tag=$(echo "$language" | cut -c1-2 | tr 'A-Z' 'a-z')
  wine "$setup" >/dev/null 2>&1 &
  # Language OK, welcome Next, folder Next, the question Yes, components
  # Install, and the finish page (the progress page moves on to it by itself)
  # as it is.
  wine "$work/wizard_capture.exe" "$(windows_path "$work/$tag")" "$language" 1 1 1 6 1 - >/dev/null ||
    echo "capture_wizard: the installer's pages stopped early" >&2
  WINEPREFIX=$prefix wineserver -k || true
  to_png "$work/$tag"-*.bmp
  wine "$default_dir/uninstall.exe" >/dev/null 2>&1 &
  # Confirm Uninstall, then the progress page done.
  wine "$work/wizard_capture.exe" "$(windows_path "$work/$tag-uninstall")" "$language" 1 - >/dev/null ||
    echo "capture_wizard: the uninstaller's pages stopped early" >&2
  WINEPREFIX=$prefix wineserver -k || true
  to_png "$work/$tag-uninstall"-*.bmp
done
ls "$out"/*.png
