#!/usr/bin/env bash
# End to end across the two systems: the Linux zupatch publishes a small
# client and serves it over HTTPS; the Windows zupatch.exe, under wine, brings
# an empty game folder (spaces and non-ASCII letters in its path) up to date,
# finds nothing pending, and its files equal those of a Linux update from the
# same publication. Then one GRF entry and one loose file are damaged and a
# repair under wine brings both back.
# With "deep" as fifth argument the game folder lies so deep that its path
# alone is 300 characters long as Windows sees it, past MAX_PATH with every
# file in it.
#   update_from_linux_server.sh LINUX_ZUPATCH WINDOWS_ZUPATCH_EXE WINE_RUN WINEPREFIX [deep]
# Schannel matches the server certificate by DNS name only: the URLs use
# "localhost" (the serve certificate names it) and the serve CA file.
set -euo pipefail
linux_zupatch=$1
windows_zupatch=$2
wine_run=$3
prefix=$4
depth=${5:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/zu-cross-XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A small client: loose files, two GRF folders, a raw file.
client=$work/client
mkdir -p "$client/System" "$client/BGM" "$client/grf/cobalt/texture" "$client/grf/cobalt/sprite" "$client/video"
fill() { local i; for ((i = 0; i < $2; i++)); do printf '%s %05d cobalt reach\n' "$3" "$i"; done >"$1"; }
for i in 1 2 3 4 5; do fill "$client/System/config$i.lub" 30 "system $i"; done
for i in 1 2 3; do fill "$client/BGM/0$i.mp3" 400 "bgm $i"; done
for i in $(seq -w 1 20); do fill "$client/grf/cobalt/texture/tex$i.bmp" 80 "texture $i"; done
for i in $(seq -w 1 10); do fill "$client/grf/cobalt/sprite/spr$i.spr" 50 "sprite $i"; done
fill "$client/video/intro.bik" 2000 "video"

# The server starts first on any free port; the publication, which names
# the port, is written into its folder afterwards.
"$linux_zupatch" keygen --out "$work/key" >/dev/null
pubkey=$("$linux_zupatch" pubkey --key "$work/key")
mkdir -p "$work/site"
"$linux_zupatch" serve "$work/site" --tls-dir "$work/tls" --prepare-tls >/dev/null
"$linux_zupatch" serve "$work/site" --port 0 --tls-dir "$work/tls" >"$work/serve.out" 2>"$work/serve.log" &
server=$!
for _ in $(seq 100); do
  grep -q '^serving' "$work/serve.out" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$work/serve.log" >&2; fail "the server did not start"; }
  sleep 0.1
done
port=$(sed -n 's|^serving .* at https://[^:]*:\([0-9]*\)/.*|\1|p' "$work/serve.out")
[ -n "$port" ] || fail "no port in: $(cat "$work/serve.out")"

cat >"$work/release.json" <<JSON
{
  "client_version": 1,
  "base_url": "https://localhost:$port/",
  "default_grf": "cobalt.grf",
  "channel": "production",
  "grf": [{"from": "grf/cobalt", "archive": "cobalt.grf", "prefix": "data"}],
  "groups": [{"name": "system", "match": ["System"]}],
  "raw": ["video"],
  "bundle_size": 65536
}
JSON
"$linux_zupatch" publish "$client" --release "$work/release.json" --key "$work/key" --out "$work/site" >/dev/null

options=(--manifest-url "https://localhost:$port/manifest.json" --pubkey "$pubkey"
  --ca-file "$work/tls/ca.pem" --server-id cross-system-test)
wine_zupatch() { "$wine_run" "$prefix" "$windows_zupatch" "$@"; }

# The reference: the Linux tool's update of the same publication.
# Its state goes into the test folder, not the working folder.
LOCALAPPDATA="$work/appdata" "$linux_zupatch" update --game-dir "$work/linux-game" "${options[@]}" >/dev/null
game="$work/Juego Cobalt ñandú"
if [ "$depth" = deep ]; then
  # wine shows the Unix root as drive Z:, so "Z:" comes before the path.
  while [ $((${#game} + 2)) -lt 304 ]; do game="$game/carpeta del juego $((${#game} % 97))"; done
  echo "game folder: $((${#game} + 2)) characters"
fi
mkdir -p "$game"

# The CA file is what the Schannel build trusts: another authority's file is
# refused at the handshake (under wine the system store would accept any).
"$linux_zupatch" serve "$work/site" --tls-dir "$work/other-tls" --prepare-tls >/dev/null
wrong_ca=("${options[@]}")
wrong_ca[5]="$work/other-tls/ca.pem"
if [ "$depth" != deep ] && wine_zupatch update --game-dir "$game" "${wrong_ca[@]}" >"$work/wrong-ca.out" 2>&1; then
  fail "zupatch.exe update trusted a server outside the CA file"
fi
wine_zupatch update --game-dir "$game" "${options[@]}" >"$work/update.out" 2>&1 ||
  { cat "$work/update.out" >&2; fail "zupatch.exe update"; }

pending() {
  wine_zupatch check --game-dir "$game" "${options[@]}" 2>&1 | tr -d '\r' | tail -n 1
}
same_files() {
  # Every file the Linux update wrote, with the same BLAKE3, and no other file
  # outside the patcher's own state.
  (cd "$work/linux-game" && find . -type f | sort | xargs -d '\n' b3sum) >"$work/expected.b3"
  (cd "$game" && find . -type f | sort | xargs -d '\n' b3sum) >"$work/actual.b3"
  diff -u "$work/expected.b3" "$work/actual.b3" >&2 || fail "$1: the files differ from the Linux update"
}
[ "$(pending)" = "pending 0 files (0 bytes)" ] || fail "check after the update: $(pending)"
same_files "after the update"

# Damage one entry inside the GRF archive (a byte in its first entry's data,
# right after the 46-byte header) and one loose file.
printf 'X' | dd of="$game/cobalt.grf" bs=1 seek=100 conv=notrunc status=none
printf 'damaged' >"$game/System/config3.lub"
damaged=$(wine_zupatch check --game-dir "$game" "${options[@]}" 2>&1 | tr -d '\r')
# check lists a GRF entry by its name inside the archive.
for want in '^data/' '^System/config3.lub$'; do
  grep -q "$want" <<<"$damaged" || fail "check does not list the damaged $want: $damaged"
done
wine_zupatch update --repair --game-dir "$game" "${options[@]}" >"$work/repair.out" 2>&1 ||
  { cat "$work/repair.out" >&2; fail "zupatch.exe update --repair"; }
[ "$(pending)" = "pending 0 files (0 bytes)" ] || fail "check after the repair: $(pending)"
same_files "after the repair"
echo "cross-system update and repair${depth:+ ($depth game folder)}: ok"
