#!/usr/bin/env bash
# Installs the native and the Windows builds under a prefix each and checks
# that the installed trees hold what they should and that the installed
# tool runs from there. Expects build/native and build/windows to be built.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
base=${1:?usage: check-install.sh DIR}
status=0
need() { [ -e "$1" ] || { echo "missing from the installed tree: $1"; status=1; }; }

native=$base/native
cmake --install build/native --prefix "$native" >/dev/null
need "$native/include/qzdbcs32.h"
need "$native/lib/libqzdbcs32.so"
need "$native/bin/qzdbcs"
for table in data/*.TAB; do
  [ -e "$table" ] && need "$native/share/qzdbcs32/$(basename "$table")"
done
# The installed tool runs from anywhere, finding its library and tables
# relative to itself.
(cd / && "$native/bin/qzdbcs" scan --coding gb "$root/examples/sample-gb.txt" >/dev/null) \
  || { echo "installed qzdbcs does not run"; status=1; }

windows=$base/windows
cmake --install build/windows --prefix "$windows" >/dev/null
need "$windows/include/qzdbcs32.h"
need "$windows/bin/QZDBCS32.DLL"
need "$windows/bin/qzdbcs.exe"
need "$windows/lib/libQZDBCS32.dll.a"
need "$windows/lib/QZDBCS32.def"
for table in data/*.TAB; do
  [ -e "$table" ] && need "$windows/bin/$(basename "$table")"
done
# Nothing of the toolchain has to stand beside the DLL.
for dll in libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll; do
  [ -e "$windows/bin/$dll" ] && { echo "toolchain DLL installed: $dll"; status=1; }
done
for f in "$windows/bin/QZDBCS32.DLL" "$windows/bin/qzdbcs.exe"; do
  if i686-w64-mingw32-objdump -p "$f" | grep -E "DLL Name: (libgcc|libstdc|libwinpthread)"; then
    echo "$f depends on a toolchain DLL"; status=1
  fi
done
WINEPREFIX=$root/build/windows/wineprefix "$root/scripts/wine-run" "$windows/bin/qzdbcs.exe" \
  scan --coding gb "$root/examples/sample-gb.txt" >/dev/null \
  || { echo "installed qzdbcs.exe does not run under Wine"; status=1; }

[ $status -eq 0 ] && echo "installed trees are complete"
exit $status
