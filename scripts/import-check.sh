#!/usr/bin/env bash
# The release exe may import statically only KnownDLLs, which Windows always
# takes from the system folder. Any other DLL would first be looked for in the
# exe's own folder, where a planted file of that name would run inside the
# tool; those are delay-loaded (cmake/delay_import.cmake).
set -uo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/windows/bin/quorvane.exe}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs on Windows 10
# and 11 (ntdll is always the system's own).
known=" advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32
        kernel32 msctf msvcrt normaliz nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi
        shcore shell32 shlwapi user32 wldap32 ws2_32 ntdll "

[ -f "$exe" ] || { echo "import check: $exe not found" >&2; exit 1; }
names=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p') || exit 1
[ -n "$names" ] || { echo "import check: no import table read from $exe" >&2; exit 1; }
status=0
while read -r dll; do
  base=$(tr 'A-Z' 'a-z' <<<"${dll%.*}")
  case "|$(echo $known | tr ' ' '|')|" in
    *"|$base|"*) ;;
    *) echo "import check: $exe imports $dll statically, which is not a KnownDLL" >&2; status=1 ;;
  esac
done <<<"$names"
[ "$status" -eq 0 ] && echo "import check: $(wc -l <<<"$names") DLLs imported statically, all KnownDLLs"
exit "$status"
