#!/usr/bin/env bash
# Checks that VO4Launcher.exe is a 32-bit GUI program that needs only
# Windows' own DLLs, and prints its size and imports.
set -euo pipefail
exe=$1
dump=$(i686-w64-mingw32-objdump -p "$exe")
imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$dump" | sort -u)
size=$(stat -c %s "$exe")
echo "$(basename "$exe"): $size bytes ($((size / 1024)) KiB); imports: $(echo $imports)"
status=0
grep -q 'Magic.*010b' <<<"$dump" || { echo "not a PE32 (32-bit) image"; status=1; }
grep -q 'Subsystem.*Windows GUI' <<<"$dump" || { echo "not a GUI-subsystem program"; status=1; }
for dll in $imports; do
  case $dll in
    kernel32.dll | user32.dll | advapi32.dll | shell32.dll | msvcrt.dll) ;;
    *) echo "imports $dll, which Windows does not ship"; status=1 ;;
  esac
done
# A goal, not a rule: say so, and let whoever reads it decide.
[ "$size" -le $((300 * 1024)) ] || echo "note: above the 300 KiB goal"
exit $status
