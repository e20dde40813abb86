# Start-up shared by the window tests under wine, sourced by them first thing
# with the test's arguments still in "$@":
#   source "$(dirname "$0")/wine_display.sh"
# A test started without an X display runs again on an Xvfb of its own. Then
#   wine_display_session WINE_RUN PREFIX
# gives the test `wine` (a program under wine, its windows on this display,
# in PREFIX: a prefix for windowed programs, see scripts/wine-run), `fail`,
# a scratch folder in $work, the prefix's %LOCALAPPDATA% as a Linux path in
# $windows_data, and on exit runs the test's `cleanup_test` when it defines
# one, ends the prefix's wine server (before the display goes) and removes
# $work.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash "$0" "$@"
fi

fail() { echo "FAIL: $*" >&2; exit 1; }

wine_display_session() {
  wine_run=$1
  prefix=$2
  work=$(mktemp -d "${TMPDIR:-/tmp}/zu-window-XXXXXX")
  trap end_wine_display_session EXIT
  export ZU_WINE_DISPLAY=$DISPLAY
  # The launcher reads and writes under %LOCALAPPDATA%, which wine sets from
  # the prefix's user profile whatever the environment says.
  windows_data=$(wine cmd.exe /c 'echo %LOCALAPPDATA%' | tr -d '\r')
  windows_data=$(WINEPREFIX=$prefix winepath -u "$windows_data" 2>/dev/null)
  [ -d "$windows_data" ] || fail "no LOCALAPPDATA folder in the wine prefix: $windows_data"
}

wine() { "$wine_run" "$prefix" "$@"; }

end_wine_display_session() {
  if declare -F cleanup_test >/dev/null; then cleanup_test; fi
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
