#!/usr/bin/env bash
# Signs one Windows program in place with Authenticode (SHA-256 digest), with
# an RFC 3161 timestamp when a timestamp URL is set. Run by
# scripts/windows-package for the programs and by makensis (!finalize,
# !uninstfinalize) for the installer and its uninstaller. The settings come
# from the environment, which windows-package has checked:
#   ZU_SIGN_PKCS12         the operator's certificate and key (PKCS#12)
#   ZU_SIGN_PASSWORD_FILE  a file holding its password
#   ZU_SIGN_TIMESTAMP_URL  the timestamp authority (empty: no timestamp)
#   ZU_SIGN_DESCRIPTION    the program's name shown by Windows' prompts
#   ZU_SIGN_KEEP_DIR       (tests) a folder that receives a copy of every
#                          signed file: the uninstaller exists only packed
#                          inside the installer
# The file is replaced only by its signed copy; when signing fails it is
# removed, so no unsigned file is left under the name of a signed one.
#   sign_in_place.sh FILE
set -euo pipefail
file=${1:?sign_in_place.sh FILE}
signed=$file.signed
timestamp=()
if [ -n "${ZU_SIGN_TIMESTAMP_URL:-}" ]; then timestamp=(-ts "$ZU_SIGN_TIMESTAMP_URL"); fi
if ! osslsigncode sign -pkcs12 "$ZU_SIGN_PKCS12" -readpass "$ZU_SIGN_PASSWORD_FILE" -h sha256 \
  -n "${ZU_SIGN_DESCRIPTION:-}" "${timestamp[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
  sed 's/^/  /' "$signed.log" >&2
  rm -f "$signed" "$signed.log" "$file"
  echo "windows-package: signing $(basename "$file") failed" >&2
  exit 1
fi
rm -f "$signed.log"
mv -f "$signed" "$file"
if [ -n "${ZU_SIGN_KEEP_DIR:-}" ]; then cp "$file" "$ZU_SIGN_KEEP_DIR/"; fi
