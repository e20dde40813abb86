#!/usr/bin/env bash
# The launcher's nine screens in both languages, drawn by zupatcher.exe under
# wine and by the Linux zupatcher in screenshot mode on the same virtual
# screen, compared pair by pair (zu_picture_compare: same size, mean absolute
# difference of each channel and of the worst tile within the tolerances).
# The pictures stay in OUT_DIR/linux and OUT_DIR/windows to be looked at.
#   screens_match_linux.sh LINUX_ZUPATCHER ZUPATCHER_EXE COMPARE_EXE WINE_RUN PREFIX OUT_DIR
# PREFIX is a wine prefix for windowed programs (see wine_display.sh).
set -euo pipefail
source "$(dirname "$0")/wine_display.sh"
linux_zupatcher=$1
windows_zupatcher=$2
compare=$3
wine_display_session "$4" "$5"
out=$6

windows_settings=$windows_data/cobalt-reach-zu/zupatcher/launcher.json
mkdir -p "$(dirname "$windows_settings")" "$out/linux" "$out/windows"

states=(idle checking patching error details repair missing offline settings)
: >"$work/pairs"
for lang in es en; do
  settings="{\"lang\": \"$lang\", \"particles\": true}"
  mkdir -p "$work/$lang/cobalt-reach-zu/zupatcher"
  printf '%s' "$settings" >"$work/$lang/cobalt-reach-zu/zupatcher/launcher.json"
  printf '%s' "$settings" >"$windows_settings"
  for state in "${states[@]}"; do
    name=${lang}_$state
    rm -f "$out/linux/$name.png" "$out/windows/$name.png"
    LOCALAPPDATA=$work/$lang ZUPATCHER_SHOT=$out/linux/$name.png ZUPATCHER_SHOT_STATE=$state \
      timeout 60 "$linux_zupatcher" >/dev/null 2>"$work/linux-$name.err" ||
      { cat "$work/linux-$name.err" >&2; fail "the Linux launcher failed on $name"; }
    # Under wine a launch can end abnormally after the picture is written:
    # wine's controller library faulted in its own thread when unloaded at
    # exit (now held until the process ends, see docs/WINDOWS.md), and on a
    # loaded machine the process is now and then killed while ending (exit
    # status 137). Such a run is reported and drawn once more, and a second
    # failure fails the test.
    for attempt in 1 2; do
      rm -f "$out/windows/$name.png"
      if ZUPATCHER_SHOT=$out/windows/$name.png ZUPATCHER_SHOT_STATE=$state \
        timeout 120 "$wine_run" "$prefix" "$windows_zupatcher" >/dev/null 2>"$work/windows-$name.err" &&
        ! grep -q 'Unhandled' "$work/windows-$name.err"; then
        break
      fi
      cat "$work/windows-$name.err" >&2
      [ "$attempt" = 1 ] || fail "zupatcher.exe failed twice on $name"
      echo "note: zupatcher.exe ended abnormally on $name (attempt $attempt); drawing it again" >&2
    done
    printf '%s\t%s\t%s\n' "$name" "$out/linux/$name.png" "$out/windows/$name.png" >>"$work/pairs"
  done
done
rm -f "$windows_settings"

# Both builds draw with the same toolkit, fonts and rasterizer (Mesa's
# llvmpipe, through wine's OpenGL under wine): pictures of the same screen
# differ only where the clock animates them, which differs by the few tenths
# of a second the two programs take to reach their picture. Left out: the
# medallion's working arc, the progress bar's shimmer, the status badge's
# pulse and the play button's glow (1280 x 720 window). The golden motes
# drift everywhere and cannot be left out; each is a few pixels wide.
# Measured over two runs: at most 0.11 per channel over a picture and 5.2
# over a 32 x 32 tile. A screen in the other language differs by 0.44 to 1.2
# per channel and 12 to 22 in its worst tile, the ready screen from the
# offline one by 0.48 and 27: hence 0.25 and 10.
masks=("763,422,80,80" "1094,450,26,26" "762,524,402,28" "1000,566,224,112")
"$wine_run" "$prefix" "$compare" "$work/pairs" 0.25 10 "${masks[@]}" | tr -d '\r'
