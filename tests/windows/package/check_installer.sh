#!/usr/bin/env bash
# The players' installer, made by scripts/windows-package from the programs of
# this build, run under wine as a player's machine would: silent installs
# (/S, /D= a folder whose path holds spaces and letters outside ASCII) put
# exactly the launcher, the notices, the licences and the uninstaller there,
# the Start-menu and desktop shortcuts, and the uninstall entry with its
# values in HKCU; the installed launcher starts and draws its window; the
# silent uninstaller, waited for to its end, removes all of that and nothing
# else: the launcher's state folder, a game client beside the launcher and a
# file the player put among the installed ones stay. A folder that already
# holds files of the installer's names that it did not install (a client's
# own uninstall.exe and licence file) makes the silent install stop with a
# message naming them, replacing and writing nothing.
#   check_installer.sh SOURCE_DIR BUILD_DIR VERSION PRODUCT_NAME SERVER_ID WINE_RUN PREFIX
# PREFIX is a wine prefix of this test alone: the installer writes the user's
# registry, menu and desktop, and the wait for the uninstaller waits for every
# program of the prefix. Its user folders are kept inside it, not linked to
# the home folder.
source "$(dirname "$0")/../window/wine_display.sh"
set -euo pipefail
source_dir=$1
build=$2
version=$3
product_name=$4
server_id=$5
export HOME=$7-home
mkdir -p "$HOME"
# The wine server ends two seconds after its last program, so `wineserver -w`
# returns once every program of the prefix has ended.
export ZU_WINESERVER_PERSIST=2
# Paths outside ASCII cross from Linux to wine as UTF-8.
export LC_ALL=C.UTF-8
wine_display_session "$6" "$7"

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\'$server_id
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
linux_path() { wine winepath.exe -u "$1" | tr -d '\r'; }
# Ends when every program of the prefix has ended (the uninstaller runs a
# copy of itself from the temporary folder and returns at once).
wait_for_wine() { WINEPREFIX=$prefix wineserver -w; }

# No menu entries or icons on the Linux side for the shortcuts made here.
wine reg.exe add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f >/dev/null
user_profile=$(wine cmd.exe /c 'echo %APPDATA%' | tr -d '\r')
start_menu=$(linux_path "$user_profile\\Microsoft\\Windows\\Start Menu\\Programs")/$product_name.lnk
desktop=$(linux_path "$(wine cmd.exe /c 'echo %USERPROFILE%' | tr -d '\r')\\Desktop")
[ -d "$desktop" ] || fail "no desktop folder in the wine prefix: $desktop"
[[ $(realpath "$desktop") == "$(realpath "$prefix")"/* || $(realpath "$desktop") == "$(realpath "$HOME")"* ]] ||
  fail "the prefix's desktop is outside the test's folders: $desktop"
desktop=$desktop/$product_name.lnk
state_dir=$windows_data/$server_id/zupatcher
# What a run stopped half-way left behind.
wine reg.exe delete "$uninstall_key" /f >/dev/null 2>&1 || true
rm -f "$start_menu" "$desktop"

"$source_dir/scripts/windows-package" --from "$build" --out "$work/dist" >/dev/null
name=cobalt-reach-zu-$version-win64
setup=$work/dist/$name-setup.exe
[ -f "$setup" ] || fail "no $name-setup.exe"
[[ $setup != *' '* ]] || fail "the scratch folder's path holds a space: $setup"

# What the installer must install: the zip's launcher, notices and licences,
# the same bytes, and its own uninstaller. Not zupatch.exe or the operators'
# read-me.
unzip -q "$work/dist/$name.zip" -d "$work/zip"
payload=$work/zip/$name
(cd "$payload" && find zupatcher.exe THIRD_PARTY_NOTICES.md licenses -type f; echo uninstall.exe
  echo zupatcher-install.log) | sort >"$work/expected"

mkdir -p "$state_dir"
planted_state=$state_dir/planted-by-installer-test.txt
echo "the player's" >"$planted_state"

# install_and_check CASE FOLDER [CLIENT_FILE]
# Installs into FOLDER; with CLIENT_FILE the folder is an existing game folder
# holding that file, which must survive the uninstaller.
install_and_check() {
  local case=$1 dir=$2 client=${3:-}
  local dir_win
  dir_win=$(windows_path "$dir")
  if [ -n "$client" ]; then
    mkdir -p "$dir"
    echo "game data" >"$dir/$client"
  fi
  # /D= takes the rest of the command line, spaces included, and no quotes:
  # the command line is handed over whole through cmd, which waits for it.
  wine cmd.exe /c "$(windows_path "$setup") /S /D=$dir_win" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "$case: the silent install failed"; }

  (cd "$dir" && find . -type f | sed 's|^\./||' | grep -vxF "$client" | sort) >"$work/installed" || true
  diff -u "$work/expected" "$work/installed" >&2 || fail "$case: the installed files differ from the expected list"
  # The install log records every file written, as Windows paths.
  tr -d '\r' <"$dir/zupatcher-install.log" | tr '\\' / | sort -u >"$work/recorded"
  grep -vx zupatcher-install.log "$work/expected" | diff -u - "$work/recorded" >&2 ||
    fail "$case: the install log does not record exactly the installed files"
  grep -vx -e uninstall.exe -e zupatcher-install.log "$work/expected" | while read -r f; do
    cmp -s "$payload/$f" "$dir/$f" || fail "$case: $f differs from the zip's"
  done

  for link in "$start_menu" "$desktop"; do
    [ -f "$link" ] || fail "$case: no shortcut $link"
    # The link keeps the target's path in the ANSI code page: windows-1252
    # under this wine, whose letters in these paths are Latin-1's (read as
    # Latin-1, which has no undefined bytes to stop at).
    iconv -f ISO-8859-1 -t UTF-8 "$link" |
      grep -aqF "$dir_win\\zupatcher.exe" ||
      fail "$case: $(basename "$link") does not point at $dir_win\\zupatcher.exe"
  done

  # Exported as UTF-16 (a query's output to a pipe is in the OEM code page):
  # "Name"="text" with \\ and \" escaped, or "Name"=dword:HEX.
  wine reg.exe export "$uninstall_key" "$(windows_path "$work/registry.reg")" /y >/dev/null ||
    fail "$case: no uninstall entry $uninstall_key"
  iconv -f UTF-16 -t UTF-8 "$work/registry.reg" | tr -d '\r' >"$work/registry"
  value() { sed -n "s/^\"$1\"=//p" "$work/registry" | sed 's/^"\(.*\)"$/\1/; s/\\"/"/g; s/\\\\/\\/g'; }
  local expected_values=(
    "DisplayName=$product_name"
    "DisplayVersion=$version"
    "Publisher=$product_name"
    "InstallLocation=$dir_win"
    "DisplayIcon=$dir_win\\zupatcher.exe,0"
    "UninstallString=\"$dir_win\\uninstall.exe\""
    "QuietUninstallString=\"$dir_win\\uninstall.exe\" /S"
    "NoModify=dword:00000001"
    "NoRepair=dword:00000001"
  )
  for pair in "${expected_values[@]}"; do
    [ "$(value "${pair%%=*}")" = "${pair#*=}" ] ||
      fail "$case: ${pair%%=*} is '$(value "${pair%%=*}")', expected '${pair#*=}'"
  done
  # EstimatedSize in KiB: that of the installed files, give or take rounding
  # per file and the uninstaller.
  local size files_kib
  size=$((16#$(value EstimatedSize | sed 's/^dword://')))
  files_kib=$(grep -vx -e uninstall.exe -e zupatcher-install.log "$work/expected" | (cd "$payload" && xargs -d '\n' stat -c %s) |
    awk '{ s += $1 } END { print int(s / 1024) }')
  ((size >= files_kib - 64 && size <= files_kib + 256)) ||
    fail "$case: EstimatedSize is $size KiB, the installed files $files_kib KiB"
}

# uninstall_and_check CASE FOLDER [KEPT_FILE...]
# The kept files (relative paths) are the player's, which must stay, with
# the folders that hold them and nothing else.
uninstall_and_check() {
  local case=$1 dir=$2
  shift 2
  # As Windows runs it from the uninstall entry's QuietUninstallString.
  wine "$dir/uninstall.exe" /S >"$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log" >&2; fail "$case: the silent uninstaller failed to start"; }
  wait_for_wine
  for link in "$start_menu" "$desktop"; do
    [ ! -e "$link" ] || fail "$case: the uninstaller left $link"
  done
  if wine reg.exe query "$uninstall_key" >/dev/null 2>&1; then
    fail "$case: the uninstaller left the uninstall entry"
  fi
  if (($#)); then
    local kept left
    for kept in "$@"; do
      [ -f "$dir/$kept" ] || fail "$case: the uninstaller removed the player's $kept"
    done
    left=$(cd "$dir" && find . -mindepth 1 -type f | sed 's|^\./||' | { grep -vxF "$(printf '%s\n' "$@")" || true; } |
      tr '\n' ' ')
    [ -z "$left" ] || fail "$case: the uninstaller left $left"
  else
    [ ! -e "$dir" ] || fail "$case: the uninstaller left $dir: $(cd "$dir" && find . -mindepth 1 | tr '\n' ' ')"
  fi
  [ -f "$planted_state" ] || fail "$case: the uninstaller removed the launcher's state folder"
}

fresh="$work/Juegos de ñandú/$product_name"
install_and_check "new folder" "$fresh"
# The Start-menu shortcut starts the installed launcher, which draws its first
# screen (screenshot mode, which ends by itself).
shot=$work/first-screen.png
ZUPATCHER_SHOT=$(windows_path "$shot") wine start /wait /unix "$start_menu" >"$work/launcher.log" 2>&1 ||
  { cat "$work/launcher.log" >&2; fail "the launcher started from the Start menu did not run to its end"; }
wait_for_wine
[ -s "$shot" ] || fail "the launcher started from the Start menu drew no picture"
uninstall_and_check "new folder" "$fresh"

game="$work/Juego con cliente ü/Cobalt"
install_and_check "game folder" "$game" "cobalt.grf"
# An install made before the install log existed (its uninstall entry names
# this folder) is installed over silently, and its files become recorded.
rm "$game/zupatcher-install.log"
wine cmd.exe /c "$(windows_path "$setup") /S /D=$(windows_path "$game")" >"$work/upgrade.log" 2>&1 ||
  { cat "$work/upgrade.log" >&2; fail "the install over one without an install log failed"; }
[ -s "$game/zupatcher-install.log" ] || fail "the install over one without an install log wrote no log"
# A file the player keeps among the launcher's licences.
echo "the player's notes" >"$game/licenses/notas.txt"
uninstall_and_check "game folder" "$game" "cobalt.grf" "licenses/notas.txt"

# A client folder with its own uninstaller and a licence file named as one of
# the launcher's: the silent install refuses, names them, and leaves the
# folder as it was, with no shortcut or uninstall entry.
client="$work/Cliente propio"
mkdir -p "$client/licenses"
echo "the client's own uninstaller" >"$client/uninstall.exe"
echo "the client's own licence" >"$client/licenses/OFL-Cinzel.txt"
echo "game data" >"$client/cobalt.grf"
(cd "$client" && find . -type f -exec sha256sum {} + | sort) >"$work/client-before"
status=0
wine cmd.exe /c "$(windows_path "$setup") /S /D=$(windows_path "$client")" >"$work/refused.log" 2>&1 || status=$?
((status != 0)) || fail "foreign files: the silent install into a folder holding a foreign uninstall.exe succeeded"
for f in 'uninstall.exe' 'licenses\OFL-Cinzel.txt'; do
  grep -qF "$f" "$work/refused.log" || { cat "$work/refused.log" >&2; fail "foreign files: the message does not name $f"; }
done
(cd "$client" && find . -type f -exec sha256sum {} + | sort) | diff -u "$work/client-before" - >&2 ||
  fail "foreign files: the refused install changed the folder"
for link in "$start_menu" "$desktop"; do
  [ ! -e "$link" ] || fail "foreign files: the refused install made $link"
done
if wine reg.exe query "$uninstall_key" >/dev/null 2>&1; then
  fail "foreign files: the refused install wrote the uninstall entry"
fi

rm -f "$planted_state"
echo "$name-setup.exe: installs $(wc -l <"$work/expected") files per user and removes exactly them"
