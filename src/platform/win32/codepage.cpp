// Code-page conversion: the Win32 conversions themselves.
#include <windows.h>

#include "platform/platform.h"

namespace qz::platform {

int MultiByteToUtf16(int codePage, const unsigned char *bytes, int count, unsigned short *units,
                     int capacity) {
  // With flags 0, invalid bytes do not make the call fail. A capacity of 0 writes nothing and
  // returns the number of units needed.
  return MultiByteToWideChar(static_cast<UINT>(codePage), 0, reinterpret_cast<LPCCH>(bytes),
                             count, reinterpret_cast<LPWSTR>(units), capacity);
}

int Utf16ToMultiByte(int codePage, const unsigned short *units, int count, unsigned char *bytes,
                     int size) {
  // Both trailing pointers are null: the system default character replaces what the code page
  // lacks, and UTF-8 conversion rejects non-null values here.
  return WideCharToMultiByte(static_cast<UINT>(codePage), 0, reinterpret_cast<LPCWCH>(units),
                             count, reinterpret_cast<LPSTR>(bytes), size, nullptr, nullptr);
}

int AnsiCodePage() { return static_cast<int>(GetACP()); }

}  // namespace qz::platform
