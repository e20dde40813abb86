#!/usr/bin/env bash
# The release artefact, made by scripts/windows-package from the programs of
# this build (no second build): the zip holds exactly the expected files in
# one top folder; both programs are 64-bit Windows executables (PE32+,
# x86-64) that import no DLL beyond Windows' own, so they start on a machine
# with nothing installed; the unpacked zupatch.exe starts under wine and
# prints the version; the read-me names the version and has Windows line ends.
#   check_package.sh SOURCE_DIR BUILD_DIR VERSION WINE_RUN PREFIX
set -euo pipefail
source_dir=$1
build=$2
version=$3
wine_run=$4
prefix=$5

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/zu-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

name=cobalt-reach-zu-$version-win64
"$source_dir/scripts/windows-package" --from "$build" --out "$work" >/dev/null
zip=$work/$name.zip
[ -f "$zip" ] || fail "no $name.zip"

expected="README.txt THIRD_PARTY_NOTICES.md zupatch.exe zupatcher.exe
licenses/Apache-2.0.txt licenses/GPL-3.txt licenses/LICENSE-DejaVu.txt licenses/OFL-Cinzel.txt
licenses/blake3.txt licenses/cli11.txt licenses/cpp-httplib.txt licenses/curl.txt licenses/fmt.txt
licenses/gcc-runtime.txt licenses/glfw.txt licenses/imgui.txt licenses/libdeflate.txt
licenses/mingw-w64-runtime.txt licenses/openssl.txt licenses/simdjson.txt licenses/spdlog.txt
licenses/stb.txt licenses/zlib.txt licenses/zstd.txt"
unzip -Z1 "$zip" | grep -v '/$' | sort >"$work/listing"
tr ' ' '\n' <<<"$expected" | sed "/^$/d; s|^|$name/|" | sort >"$work/expected"
diff -u "$work/expected" "$work/listing" >&2 || fail "the zip's files differ from the expected list"
unzip -q "$zip" -d "$work/unpacked"
package=$work/unpacked/$name

# What every Windows 10 and 11 has; anything else would have to ship beside
# the programs.
system_dlls=(advapi32 bcrypt crypt32 gdi32 kernel32 msvcrt ole32 opengl32 rstrtmgr shell32 user32 winhttp ws2_32)
for exe in zupatcher.exe zupatch.exe; do
  header=$(x86_64-w64-mingw32-objdump -p "$package/$exe")
  grep -q 'file format pei-x86-64' <<<"$header" || fail "$exe is not an x86-64 PE file"
  grep -Eq '^Magic[[:space:]]+020b' <<<"$header" || fail "$exe is not PE32+"
  grep -q 'HAS_DEBUG\|\.debug_' < <(x86_64-w64-mingw32-objdump -h -f "$package/$exe") &&
    fail "$exe is not stripped"
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$header" | tr 'A-Z' 'a-z')
  [ -n "$imports" ] || fail "$exe: no import table found"
  for dll in $imports; do
    [[ " ${system_dlls[*]} " == *" ${dll%.dll} "* ]] || fail "$exe imports $dll, which is not part of Windows"
  done
done

printed=$("$wine_run" "$prefix" "$package/zupatch.exe" --version | tr -d '\r')
[ "$printed" = "$version" ] || fail "zupatch.exe --version printed '$printed', expected '$version'"

readme=$package/README.txt
grep -q "Cobalt Reach ZU $version for 64-bit Windows" "$readme" || fail "README.txt does not name version $version"
grep -q '@VERSION@' "$readme" && fail "README.txt still holds @VERSION@"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] || fail "README.txt does not have Windows line ends"
echo "$name.zip: $(wc -l <"$work/listing") files, both programs PE32+ x86-64 importing only Windows' own DLLs"
