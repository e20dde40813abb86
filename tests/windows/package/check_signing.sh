#!/usr/bin/env bash
# Authenticode signing by scripts/windows-package, with a throwaway CA, a
# code-signing certificate it issued and a loopback RFC 3161 timestamp
# authority (tsa_server.py) keyed by the same CA: both programs, the
# installer and its uninstaller carry a SHA-256 signature that
# `osslsigncode verify -CAfile` accepts, timestamp included; the zip's
# launcher is the signed file. Without a certificate the package says it is
# unsigned. A file that is not a certificate, a wrong password, an expired
# certificate and a timestamp authority that does not answer each stop the
# script with a clear message, and no artefact is written.
#   check_signing.sh SOURCE_DIR VERSION [BUILD_DIR]
# Without BUILD_DIR the programs are stand-ins (tiny PE files built with the
# mingw compiler) in a folder laid out like a Windows build's.
set -euo pipefail
source_dir=$1
version=$2
build=${3:-}

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/zu-signing-XXXXXX")
tsa=
trap '[ -n "$tsa" ] && kill "$tsa" 2>/dev/null; [ -n "${ZU_KEEP:-}" ] || rm -rf "$work"' EXIT
name=cobalt-reach-zu-$version-win64

if [ -z "$build" ]; then
  build=$work/build
  mkdir -p "$build/apps/zupatcher/licenses" "$build/tools/zupatch"
  echo 'int main(void) { return 0; }' >"$work/main.c"
  x86_64-w64-mingw32-gcc -o "$build/apps/zupatcher/zupatcher.exe" "$work/main.c"
  cp "$build/apps/zupatcher/zupatcher.exe" "$build/tools/zupatch/zupatch.exe"
  echo licence >"$build/apps/zupatcher/licenses/OFL-Cinzel.txt"
  printf 'ZUPATCHER_SERVER_NAME:STRING=Cobalt Reach ZU\nZUPATCHER_SERVER_ID:STRING=cobalt-reach-zu\n' \
    >"$build/CMakeCache.txt"
fi

# The CA, a code-signing certificate, an expired one and the TSA's.
pki=$work/pki
mkdir -p "$pki"
cd "$pki"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3 -subj "/CN=Zu Test Root CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
issue() { # issue NAME EXTENDED_KEY_USAGE [START END]
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=Zu Test $1" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,%s\n' "$2" \
    >"$1.ext"
  if [ $# -eq 4 ]; then
    # An expired certificate: `openssl ca` is the one that takes fixed dates.
    mkdir -p ca-db
    : >ca-db/index.txt
    printf '[ca]\ndefault_ca=test\n[test]\ndatabase=ca-db/index.txt\nnew_certs_dir=ca-db\nserial=ca-db/serial\n'`
      `'default_md=sha256\npolicy=any\nunique_subject=no\n[any]\ncommonName=supplied\n' >ca.cnf
    echo 01 >ca-db/serial
    openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in "$1.csr" -out "$1.pem" -extfile "$1.ext" \
      -startdate "$3" -enddate "$4" -notext 2>/dev/null
  else
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -sha256 -extfile "$1.ext" \
      -out "$1.pem" 2>/dev/null
  fi
}
issue signer codeSigning
issue expired codeSigning 20200101000000Z 20200201000000Z
issue tsa timeStamping
password='correct horse 1'
printf '%s\n' "$password" >password
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -passout "pass:$password" -out signer.p12
openssl pkcs12 -export -inkey expired.key -in expired.pem -certfile ca.pem -passout "pass:$password" -out expired.p12
head -c 3000 /dev/urandom >junk.p12
cat >tsa.cnf <<CNF
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = $pki/tsa-serial
crypto_device = builtin
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = no
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
echo 01 >tsa-serial
cd - >/dev/null

python3 "$(dirname "$0")/tsa_server.py" "$pki/tsa.key" "$pki/tsa.pem" "$pki/tsa.cnf" "$work/tsa.port" &
tsa=$!
for _ in $(seq 100); do [ -s "$work/tsa.port" ] && break; sleep 0.1; done
[ -s "$work/tsa.port" ] || fail "the test timestamp authority did not start"
tsa_url=http://127.0.0.1:$(cat "$work/tsa.port")/

package() { # package OUT [OPTIONS...]: windows-package's output, its status in $status
  local out=$1
  shift
  status=0
  "$source_dir/scripts/windows-package" "$@" --from "$build" --out "$out" >"$work/out.txt" 2>&1 || status=$?
}
verify() { # verify FILE WHAT
  osslsigncode verify -CAfile "$pki/ca.pem" -TSA-CAfile "$pki/ca.pem" -in "$1" >"$work/verify.txt" 2>&1 ||
    { cat "$work/verify.txt" >&2; fail "$2: the signature does not verify"; }
  grep -q 'Message digest algorithm *: SHA256' "$work/verify.txt" ||
    { cat "$work/verify.txt" >&2; fail "$2: not a SHA-256 signature"; }
  grep -q 'Zu Test signer' "$work/verify.txt" || fail "$2: not signed by the test certificate"
  grep -q 'Timestamp time:' "$work/verify.txt" && grep -q 'Timestamp verified using' "$work/verify.txt" ||
    { cat "$work/verify.txt" >&2; fail "$2: no verified timestamp"; }
}

# Signed and timestamped, the password from a file.
signed=$work/signed
mkdir -p "$work/kept"
ZU_SIGN_KEEP_DIR=$work/kept package "$signed" --sign-pkcs12 "$pki/signer.p12" --sign-password-file "$pki/password" \
  --timestamp-url "$tsa_url"
[ "$status" -eq 0 ] || { cat "$work/out.txt" >&2; fail "signed packaging failed"; }
grep -q "^signed with the certificate of .*Zu Test signer" "$work/out.txt" ||
  { cat "$work/out.txt" >&2; fail "the package does not say it is signed"; }
unzip -q "$signed/$name.zip" -d "$work/unpacked"
verify "$work/unpacked/$name/zupatcher.exe" zupatcher.exe
verify "$work/unpacked/$name/zupatch.exe" zupatch.exe
verify "$signed/$name-setup.exe" "the installer"
# makensis hands the uninstaller to the signing command under a temporary name.
uninstaller=$(cd "$work/kept" && ls | grep -v -x -e zupatcher.exe -e zupatch.exe -e "$name-setup.exe" || true)
[ "$(wc -w <<<"$uninstaller")" -eq 1 ] || fail "the uninstaller was not signed (signed files: $(ls "$work/kept"))"
verify "$work/kept/$uninstaller" "the uninstaller"
cmp -s "$work/kept/zupatcher.exe" "$work/unpacked/$name/zupatcher.exe" ||
  fail "the zip's launcher is not the file that was signed"

# The password from the environment, no timestamp.
ZU_SIGN_PKCS12=$pki/signer.p12 ZU_SIGN_PASSWORD=$password package "$work/env"
[ "$status" -eq 0 ] || { cat "$work/out.txt" >&2; fail "signing with the password in ZU_SIGN_PASSWORD failed"; }
osslsigncode verify -CAfile "$pki/ca.pem" -in "$work/env/$name-setup.exe" >"$work/verify.txt" 2>&1 ||
  { cat "$work/verify.txt" >&2; fail "the installer signed through the environment does not verify"; }

# Unsigned, and saying so.
package "$work/unsigned"
[ "$status" -eq 0 ] || { cat "$work/out.txt" >&2; fail "unsigned packaging failed"; }
grep -q '^UNSIGNED: ' "$work/out.txt" || fail "an unsigned package does not say so"
osslsigncode verify -CAfile "$pki/ca.pem" -in "$work/unsigned/$name-setup.exe" >/dev/null 2>&1 &&
  fail "the unsigned installer carries a signature"

# Bad certificates: a clear message, and nothing under the artefacts' names.
refused() { # refused WHAT EXPECTED_MESSAGE OPTIONS...
  local what=$1 message=$2
  shift 2
  mkdir -p "$work/refused"
  echo stale >"$work/refused/$name.zip"
  echo stale >"$work/refused/$name-setup.exe"
  package "$work/refused" "$@"
  [ "$status" -ne 0 ] || fail "$what: windows-package succeeded"
  grep -q "$message" "$work/out.txt" || { cat "$work/out.txt" >&2; fail "$what: no message '$message'"; }
  # An older artefact is left as it was or removed, never replaced.
  local f
  for f in "$work/refused"/*; do
    [ -e "$f" ] || continue
    [ "$(cat "$f")" = stale ] || fail "$what: $(basename "$f") was written"
  done
}
refused "not a certificate" "is not a PKCS#12 certificate file" --sign-pkcs12 "$pki/junk.p12" \
  --sign-password-file "$pki/password"
echo wrong >"$work/wrong-password"
refused "wrong password" "wrong password for the certificate" --sign-pkcs12 "$pki/signer.p12" \
  --sign-password-file "$work/wrong-password"
refused "expired certificate" "expired on" --sign-pkcs12 "$pki/expired.p12" --sign-password-file "$pki/password"
refused "timestamp authority down" "signing zupatcher.exe failed" --sign-pkcs12 "$pki/signer.p12" \
  --sign-password-file "$pki/password" --timestamp-url "http://127.0.0.1:1/"
echo "signed: both programs, the installer and the uninstaller verify with their timestamps; unsigned said;" \
  "a junk file, a wrong password, an expired certificate and a dead timestamp authority refused"
