#!/usr/bin/env bash
# The launcher's first screen at 150 % and 200 %: zupatcher.exe under wine
# with the prefix's DPI (LogPixels) set, against the Linux zupatcher with the
# same Xft.dpi, both in screenshot mode with particles off. Each picture must
# be the 1280 x 720 layout times the scale, and the pair must match as the
# 100 % screens do (screens_match_linux.sh), the animated areas left out at
# the scale. The pictures stay in OUT_DIR/linux and OUT_DIR/windows.
#   scale_matches_linux.sh LINUX_ZUPATCHER ZUPATCHER_EXE COMPARE_EXE WINE_RUN PREFIX OUT_DIR
# PREFIX is a wine prefix for windowed programs of this test's own: its DPI
# is changed.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 3840x2160x24 -nolisten tcp" bash "$0" "$@"
fi
source "$(dirname "$0")/wine_display.sh"
linux_zupatcher=$1
windows_zupatcher=$2
compare=$3
wine_display_session "$4" "$5"
out=$6
mkdir -p "$out/linux" "$out/windows"

settings='{"lang": "es", "particles": false}'
windows_settings=$windows_data/cobalt-reach-zu/zupatcher/launcher.json
mkdir -p "$(dirname "$windows_settings")" "$work/home/cobalt-reach-zu/zupatcher"
printf '%s' "$settings" >"$windows_settings"
printf '%s' "$settings" >"$work/home/cobalt-reach-zu/zupatcher/launcher.json"
cleanup_test() {
  rm -f "$windows_settings"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 || true
}

size_of() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }

# The 100 % screen's animated areas (see screens_match_linux.sh), in pixels at `scale`.
scaled_masks() {
  awk -v s="$1" 'BEGIN {
    split("763,422,80,80 1094,450,26,26 762,524,402,28 1000,566,224,112", r, " ");
    for (i = 1; i <= 4; i++) { split(r[i], v, ","); printf "%d,%d,%d,%d ", v[1]*s, v[2]*s, v[3]*s+1, v[4]*s+1 }
  }'
}

for case in "144 1.5 1920x1080" "192 2 2560x1440"; do
  read -r dpi scale want <<<"$case"
  name=idle_${dpi}dpi
  rm -f "$out/linux/$name.png" "$out/windows/$name.png"
  # The Linux launcher on a screen of its own whose resources hold Xft.dpi.
  LOCALAPPDATA=$work/home ZUPATCHER_SHOT=$out/linux/$name.png ZUPATCHER_SHOT_STATE=idle \
    timeout 120 xvfb-run -a -s "-screen 0 3840x2160x24 -nolisten tcp -noreset" \
    sh -c "xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER 'Xft.dpi: $dpi' && exec '$linux_zupatcher'" \
    >/dev/null 2>"$work/linux-$name.err" || { cat "$work/linux-$name.err" >&2; fail "the Linux launcher failed at $dpi dpi"; }
  # Wine reads the DPI when a process starts: a new setting needs only a new program.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  for attempt in 1 2; do
    if ZUPATCHER_SHOT=$out/windows/$name.png ZUPATCHER_SHOT_STATE=idle \
      timeout 120 "$wine_run" "$prefix" "$windows_zupatcher" >/dev/null 2>"$work/windows-$name.err" &&
      ! grep -q 'Unhandled' "$work/windows-$name.err"; then
      break
    fi
    cat "$work/windows-$name.err" >&2
    [ "$attempt" = 1 ] || fail "zupatcher.exe failed twice at $dpi dpi"
  done
  for side in linux windows; do
    got=$(size_of "$out/$side/$name.png")
    [ "$got" = "$want" ] || fail "$side picture at $dpi dpi is $got, not $want"
  done
  printf '%s\t%s\t%s\n' "$name" "$out/linux/$name.png" "$out/windows/$name.png" >"$work/pairs"
  # shellcheck disable=SC2046
  "$wine_run" "$prefix" "$compare" "$work/pairs" 0.25 10 $(scaled_masks "$scale") | tr -d '\r'
done
