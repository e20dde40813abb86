#!/usr/bin/env bash
# The launcher run as a player runs it, under wine on an X display: the Linux
# zupatch publishes a small client and serves it over HTTPS, zupatcher.exe
# (built for that loopback server) is started from an empty game folder,
# brings it up to date, and is then closed from outside with WM_CLOSE (what
# Windows sends when the player closes it from the taskbar). It must exit by
# itself within a few seconds with status 0, and the folder must equal the
# publication: `zupatch check` finds nothing pending and every file's BLAKE3
# equals that of a Linux update. A second run in capture mode keeps a picture
# of each phase in RUN_DIR/capture, and ends by itself at the ready screen.
#   normal_run.sh LINUX_ZUPATCH LAUNCHER_EXE WINE_RUN PREFIX RUN_DIR PORT PUBLIC_KEY
# The launcher trusts RUN_DIR/tls/ca.pem and the key and port it was built
# with; the authority is made there on first use and kept.
set -euo pipefail
source "$(dirname "$0")/wine_display.sh"
linux_zupatch=$1
launcher=$2
run_dir=$5
port=$6
public_key=$7
server=
launcher_pid=
cleanup_test() {
  if [ -n "$launcher_pid" ]; then kill "$launcher_pid" 2>/dev/null || true; fi
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
}
wine_display_session "$3" "$4"

# The tests' signing key: the launcher was built with its public key.
python3 -c "print(''.join('%02x' % (i * 7 + 1) for i in range(32)))" >"$work/key"
chmod 600 "$work/key"
[ "$("$linux_zupatch" pubkey --key "$work/key")" = "$public_key" ] ||
  fail "the test key's public key is not the one the launcher was built with"

# A small client: loose files, a GRF folder, a raw file and the game's
# executable (without it the launcher stops at "client missing").
client=$work/client
mkdir -p "$client/System" "$client/BGM" "$client/grf/cobalt/texture" "$client/video"
fill() { local i; for ((i = 0; i < $2; i++)); do printf '%s %05d cobalt reach\n' "$3" "$i"; done >"$1"; }
for i in 1 2 3; do fill "$client/System/config$i.lub" 30 "system $i"; done
for i in 1 2; do fill "$client/BGM/0$i.mp3" 400 "bgm $i"; done
for i in $(seq -w 1 12); do fill "$client/grf/cobalt/texture/tex$i.bmp" 80 "texture $i"; done
fill "$client/video/intro.bik" 2000 "video"
fill "$client/Cobalt Reach Embervale.exe" 50 "game"
cat >"$work/release.json" <<JSON
{
  "client_version": 1,
  "base_url": "https://localhost:$port/",
  "default_grf": "cobalt.grf",
  "channel": "production",
  "grf": [{"from": "grf/cobalt", "archive": "cobalt.grf", "prefix": "data"}],
  "groups": [{"name": "system", "match": ["System", "*.exe"]}],
  "raw": ["video"],
  "bundle_size": 65536
}
JSON
mkdir -p "$work/site" "$run_dir"
"$linux_zupatch" serve "$work/site" --tls-dir "$run_dir/tls" --prepare-tls >/dev/null
"$linux_zupatch" publish "$client" --release "$work/release.json" --key "$work/key" --out "$work/site" >/dev/null
"$linux_zupatch" serve "$work/site" --port "$port" --tls-dir "$run_dir/tls" >"$work/serve.out" 2>"$work/serve.log" &
server=$!
for _ in $(seq 100); do
  grep -q '^serving' "$work/serve.out" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$work/serve.log" >&2; fail "the server did not start (port $port busy?)"; }
  sleep 0.1
done
options=(--manifest-url "https://localhost:$port/manifest.json" --pubkey "$public_key"
  --ca-file "$run_dir/tls/ca.pem" --server-id wine-run-check)

# The reference: the Linux tool's update of the same publication.
LOCALAPPDATA=$work/linux-data "$linux_zupatch" update --game-dir "$work/linux-game" "${options[@]}" >/dev/null

# The launcher keeps its state under the prefix's %LOCALAPPDATA%: a fresh one.
state_dir=$windows_data/cobalt-reach-zu-wine-run
same_files() { # same_files GAME_FOLDER WHEN
  (cd "$work/linux-game" && find . -type f | sort | xargs -d '\n' b3sum) >"$work/expected.b3"
  (cd "$1" && find . -type f ! -name zupatcher.exe | sort | xargs -d '\n' b3sum) >"$work/actual.b3"
  diff -u "$work/expected.b3" "$work/actual.b3" >&2 || fail "$2: the game folder differs from the publication"
  local pending
  pending=$(LOCALAPPDATA=$work/linux-data "$linux_zupatch" check --game-dir "$1" "${options[@]}" 2>&1 | tail -n 1)
  [ "$pending" = "pending 0 files (0 bytes)" ] || fail "$2: zupatch check: $pending"
}

# The normal run. The game folder is the launcher's own folder.
rm -rf "$state_dir"
game=$work/game
mkdir -p "$game"
cp "$launcher" "$game/zupatcher.exe"
wine "$game/zupatcher.exe" >"$work/launcher.out" 2>&1 &
launcher_pid=$!
# Ready once the update has recorded the client version in the state.
for _ in $(seq 600); do
  grep -q '"last_client_version": *1' "$state_dir/zupatcher/state.json" 2>/dev/null && break
  kill -0 "$launcher_pid" 2>/dev/null || { cat "$work/launcher.out" >&2; fail "the launcher ended before the update"; }
  sleep 0.2
done
grep -q '"last_client_version": *1' "$state_dir/zupatcher/state.json" 2>/dev/null ||
  fail "the launcher did not finish the update within 120 s"
sleep 2  # the ready screen
kill -0 "$launcher_pid" 2>/dev/null || fail "the launcher ended by itself at the ready screen"
wine taskkill /im zupatcher.exe >"$work/taskkill.out" 2>&1 || { cat "$work/taskkill.out" >&2; fail "taskkill"; }
for _ in $(seq 50); do
  kill -0 "$launcher_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$launcher_pid" 2>/dev/null && fail "the launcher is still running 5 s after the close request"
status=0
wait "$launcher_pid" || status=$?
launcher_pid=
[ "$status" -eq 0 ] || { cat "$work/launcher.out" >&2; fail "the launcher exited with status $status"; }
same_files "$game" "after the normal run"
echo "normal run: patched, closed on request, exit status 0"

# The same in capture mode: a picture of each phase, the window closed by the
# launcher itself once ready.
rm -rf "$state_dir" "$run_dir/capture"
game=$work/capture-game
mkdir -p "$game"
cp "$launcher" "$game/zupatcher.exe"
ZUPATCHER_CAPTURE="Z:$run_dir/capture" timeout 180 "$wine_run" "$prefix" "$game/zupatcher.exe" \
  >"$work/capture.out" 2>&1 || { cat "$work/capture.out" >&2; fail "the capture run did not end ready"; }
same_files "$game" "after the capture run"
tr -d '\r' <"$work/capture.out"
