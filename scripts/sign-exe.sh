#!/usr/bin/env bash
# Signs a Windows program in place with Authenticode (SHA-256), as the
# release does: VO4_SIGN_CERT (PEM certificate chain) and VO4_SIGN_KEY (PEM
# private key); the signing time is SOURCE_DATE_EPOCH, so the same key gives
# the same bytes. With VO4_SIGN_TSA_CERT and VO4_SIGN_TSA_KEY also given, an
# RFC 3161 time-stamp made with them, at the same time; or one from the
# server VO4_SIGN_TSA_URL.
#   sign-exe.sh FILE
set -euo pipefail
file=$1
: "${VO4_SIGN_CERT:?}" "${VO4_SIGN_KEY:?}" "${SOURCE_DATE_EPOCH:?}"
args=(-certs "$VO4_SIGN_CERT" -key "$VO4_SIGN_KEY" -h sha256 -n "VO4 Launcher" -time "$SOURCE_DATE_EPOCH")
if [ -n "${VO4_SIGN_TSA_CERT:-}" ] && [ -n "${VO4_SIGN_TSA_KEY:-}" ]; then
  args+=(-TSA-certs "$VO4_SIGN_TSA_CERT" -TSA-key "$VO4_SIGN_TSA_KEY" -TSA-time "$SOURCE_DATE_EPOCH")
elif [ -n "${VO4_SIGN_TSA_URL:-}" ]; then
  args+=(-ts "$VO4_SIGN_TSA_URL")
fi
osslsigncode sign "${args[@]}" -in "$file" -out "$file.signed" >/dev/null
mv -f "$file.signed" "$file"
