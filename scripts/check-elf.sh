#!/usr/bin/env bash
# Checks that the POSIX program as it ships links the C library dynamically
# (so its security updates reach it) and needs nothing else at start; prints
# its size. (libyaml is loaded later, only to read a prefix manager's YAML;
# the packages depend on it.)
set -euo pipefail
program=$1
needed=$(LC_ALL=C readelf -d "$program" | awk '/\(NEEDED\)/ {gsub(/[][]/, "", $5); print $5}' | sort -u)
size=$(stat -c %s "$program")
echo "$(basename "$program"): $size bytes ($((size / 1024)) KiB); needs: $(echo $needed)"
status=0
grep -qx 'libc.so.6' <<<"$needed" || { echo "does not link the C library dynamically"; status=1; }
for library in $needed; do
  case $library in
    libc.so.6 | libm.so.6 | ld-linux*.so.*) ;;  # all of them the C library (libc6)
    *) echo "needs $library, beyond the C library"; status=1 ;;
  esac
done
LC_ALL=C readelf -h "$program" | grep -q 'Type:.*DYN\|Type:.*EXEC' || { echo "not an ELF program"; status=1; }
exit $status
