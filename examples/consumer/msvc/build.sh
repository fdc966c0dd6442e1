#!/usr/bin/env bash
# Builds consumer_msvc.exe the way Visual Studio would link it, with Debian's
# LLVM tools: clang in MSVC mode, lld-link, the MSVC-format import libraries
# QZDBCS32.lib and QZCONV.lib found in LIB_DIR.
#   build.sh INCLUDE_DIR LIB_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
include=${1:?usage: build.sh INCLUDE_DIR LIB_DIR OUT_DIR}
lib=${2:?usage: build.sh INCLUDE_DIR LIB_DIR OUT_DIR}
out=${3:?usage: build.sh INCLUDE_DIR LIB_DIR OUT_DIR}
mkdir -p "$out"
clang --target=i686-pc-windows-msvc -ffreestanding -O1 -Wall -Wextra -Werror \
  -I"$include" -c "$here/consumer_msvc.c" -o "$out/consumer_msvc.obj"
llvm-dlltool -m i386 -k -d "$here/kernel32.def" -l "$out/kernel32.lib"
lld-link /nologo /entry:consumer_start /subsystem:console /out:"$out/consumer_msvc.exe" \
  "$out/consumer_msvc.obj" "$lib/QZDBCS32.lib" "$lib/QZCONV.lib" "$out/kernel32.lib"
