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
need "$native/include/qzconv.h"
need "$native/lib/libqzconv.so"
need "$native/lib/libqzconv_static.a"
need "$native/lib/cmake/qzconv/qzconvConfig.cmake"
need "$native/lib/pkgconfig/qzconv.pc"
need "$native/bin/qzdbcs"
need "$native/share/man/man1/qzdbcs.1"
need "$native/share/bash-completion/completions/qzdbcs"
for table in data/*.TAB; do
  # The detector's model is compiled into the library.
  [ "$(basename "$table")" = QZDETECT.TAB ] && continue
  [ -e "$table" ] && need "$native/share/qzdbcs32/$(basename "$table")"
done
# The installed tool runs from anywhere, finding its library and tables
# relative to itself.
(cd / && "$native/bin/qzdbcs" scan --coding gb "$root/examples/sample-gb.txt" >/dev/null) \
  || { echo "installed qzdbcs does not run"; status=1; }
(cd / && printf 'abc\n' | "$native/bin/qzdbcs" convert -f gb -t utf-8 >/dev/null) \
  || { echo "installed qzdbcs convert does not find its tables"; status=1; }
# The Python module imports from the installed tree and finds its tables
# there (through libqzconv, relative to the library).
if [ -d "$native/lib/python3/dist-packages/qzdbcs" ]; then
  (cd / && PYTHONPATH="$native/lib/python3/dist-packages" /usr/bin/python3 -c \
     "import qzdbcs, sys; sys.exit(qzdbcs.decode('中文'.encode('gbk'), 'gbk') != '中文')") \
    || { echo "installed Python module does not import or convert"; status=1; }
else
  echo "missing from the installed tree: $native/lib/python3/dist-packages/qzdbcs"; status=1
fi

windows=$base/windows
cmake --install build/windows --prefix "$windows" >/dev/null
need "$windows/include/qzdbcs32.h"
need "$windows/bin/QZDBCS32.DLL"
need "$windows/bin/qzdbcs.exe"
need "$windows/lib/libQZDBCS32.dll.a"
need "$windows/lib/QZDBCS32.def"
need "$windows/lib/QZDBCS32.lib"
need "$windows/lib/QZCONV.lib"
need "$windows/include/qzconv.h"
need "$windows/bin/QZCONV.DLL"
need "$windows/lib/libQZCONV.dll.a"
need "$windows/lib/libqzconv_static.a"
need "$windows/lib/cmake/qzconv/qzconvConfig.cmake"
for table in data/*.TAB; do
  [ "$(basename "$table")" = QZDETECT.TAB ] && continue
  [ -e "$table" ] && need "$windows/bin/$(basename "$table")"
done
# Nothing of the toolchain has to stand beside the DLL.
for dll in libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll; do
  [ -e "$windows/bin/$dll" ] && { echo "toolchain DLL installed: $dll"; status=1; }
done
for f in "$windows/bin/QZDBCS32.DLL" "$windows/bin/QZCONV.DLL" "$windows/bin/qzdbcs.exe"; do
  if i686-w64-mingw32-objdump -p "$f" | grep -E "DLL Name: (libgcc|libstdc|libwinpthread)"; then
    echo "$f depends on a toolchain DLL"; status=1
  fi
done
WINEPREFIX=$root/build/windows/wineprefix "$root/scripts/wine-run" "$windows/bin/qzdbcs.exe" \
  scan --coding gb "$root/examples/sample-gb.txt" >/dev/null \
  || { echo "installed qzdbcs.exe does not run under Wine"; status=1; }

# A C consumer built against each installed tree: with find_package and
# with pkg-config natively, cross-built for Windows and run under Wine.
consumer=$root/examples/consumer
work=$base/consumer
cmake -S "$consumer" -B "$work/native" -G Ninja -DCMAKE_PREFIX_PATH="$native" >/dev/null \
  && cmake --build "$work/native" >/dev/null && "$work/native/consumer" \
  || { echo "native consumer (find_package) failed"; status=1; }
# The conversion API's consumer, run from elsewhere so that the library
# finds its tables relative to itself.
(cd / && "$work/native/consumer_convert") || { echo "native consumer_convert (find_package) failed"; status=1; }
# A program linked with the static library lies outside the installed
# tree: it is told where the tables are.
(cd / && QZCONV_TABLES="$native/share/qzdbcs32" "$work/native/consumer_convert_static") \
  || { echo "native consumer_convert_static (find_package) failed"; status=1; }
"$work/native/consumer_both_static" | grep -q "both static libraries: ok" \
  || { echo "native consumer_both_static (find_package) failed"; status=1; }
mkdir -p "$work/pc"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o "$work/pc/consumer" "$consumer/consumer.c" \
  $(PKG_CONFIG_PATH="$native/lib/pkgconfig" pkg-config --cflags --libs qzdbcs32) \
  -Wl,-rpath,"$native/lib" && "$work/pc/consumer" \
  || { echo "native consumer (pkg-config) failed"; status=1; }
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o "$work/pc/consumer_convert" "$consumer/convert.c" \
  $(PKG_CONFIG_PATH="$native/lib/pkgconfig" pkg-config --cflags --libs qzconv) \
  -Wl,-rpath,"$native/lib" && (cd / && "$work/pc/consumer_convert") \
  || { echo "native conversion consumer (pkg-config) failed"; status=1; }
i686-w64-mingw32-dlltool -d "$consumer/ordinals.def" -l "$work/libqz_ordinals.a"
cmake -S "$consumer" -B "$work/windows" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_PREFIX_PATH="$windows" \
  -DQZ_ORDINAL_IMPORTS="$work/libqz_ordinals.a" >/dev/null \
  && cmake --build "$work/windows" >/dev/null \
  && WINEPATH="Z:${windows//\//\\}\\bin" WINEPREFIX=$root/build/windows/wineprefix \
     "$root/scripts/wine-run" "$work/windows/consumer.exe" \
  || { echo "Windows consumer failed"; status=1; }
WINEPATH="Z:${windows//\//\\}\\bin" WINEPREFIX=$root/build/windows/wineprefix \
  "$root/scripts/wine-run" "$work/windows/consumer_convert.exe" \
  || { echo "Windows consumer_convert failed"; status=1; }
QZCONV_TABLES="Z:${windows//\//\\}\\bin" WINEPREFIX=$root/build/windows/wineprefix \
  "$root/scripts/wine-run" "$work/windows/consumer_convert_static.exe" \
  || { echo "Windows consumer_convert_static failed"; status=1; }
WINEPREFIX=$root/build/windows/wineprefix "$root/scripts/wine-run" "$work/windows/consumer_both_static.exe" \
  | grep -q "both static libraries: ok" || { echo "Windows consumer_both_static failed"; status=1; }
# The consumer imports the listed routines by ordinal, the rest by name.
imports=$(i686-w64-mingw32-objdump -p "$work/windows/consumer.exe" 2>/dev/null | sed -n '/DLL Name: QZDBCS32.DLL/,/^$/p')
for ordinal in 117 125 126; do
  echo "$imports" | grep -qE "^\s+8[0-9a-f]{7}\s+$ordinal\s+<none>" \
    || { echo "consumer does not import ordinal $ordinal by ordinal"; status=1; }
done
echo "$imports" | grep -q "IsDBCS1stByte" || { echo "consumer does not import IsDBCS1stByte by name"; status=1; }

# A caller built in MSVC mode against the installed headers, QZDBCS32.lib
# and QZCONV.lib.
bash "$consumer/msvc/build.sh" "$windows/include" "$windows/lib" "$work/msvc" \
  && WINEPATH="Z:${windows//\//\\}\\bin" WINEPREFIX=$root/build/windows/wineprefix \
     "$root/scripts/wine-run" "$work/msvc/consumer_msvc.exe" | grep -q "msvc consumer: ok" \
  || { echo "MSVC-mode consumer failed"; status=1; }

[ $status -eq 0 ] && echo "installed trees are complete"
exit $status
