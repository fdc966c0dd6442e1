// A second process for the sharing test. It runs in a directory without
// table files, so it can convert through a table only when another
// process holds that table's mapping.
//   share_helper mark       exits with the coding mark of a GB text
//   share_helper platform   exits 0 when the conversions it makes are the
//                           platform's own with the coding's code page
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "qzdbcs32.h"

namespace {

int Mark() {
  const unsigned short units[] = {0x41, 0x4E2D};
  unsigned char bytes[8 + 3] = {};
  int n = Unicode2DBCS(DBCODE_GB, units, 2, bytes, 8);
  if (n < 0 || n > 8) return 100;
  return bytes[n + 1];
}

int Platform() {
  // Big5 bytes to Unicode, against code page 950.
  unsigned char big5[] = {0x41, 0xA4, 0xA4, 0xA4, 0x40, 0xC6, 0xA1, 0x42};
  unsigned short ours[16] = {}, ref[16] = {};
  int n = DBCS2Unicode(DBCODE_BIG5, big5, 8, ours, 15);
  int m = qz::platform::MultiByteToUtf16(950, big5, 8, ref, 15);
  if (n != m || std::memcmp(ours, ref, sizeof(unsigned short) * (static_cast<unsigned>(m) + 1)) != 0)
    return 11;
  // Unicode to GB against code page 936, marked 0.
  const unsigned short units[] = {0x41, 0x4E2D, 0x20AC, 0x3042};
  unsigned char bytes[16 + 3] = {}, want[16] = {};
  n = Unicode2DBCS(DBCODE_GB, units, 4, bytes, 16);
  m = qz::platform::Utf16ToMultiByte(936, units, 4, want, 16);
  if (n != m || std::memcmp(bytes, want, static_cast<unsigned>(m)) != 0) return 12;
  if (bytes[n] != 0 || bytes[n + 1] != 0 || bytes[n + 2] != 0xFF) return 13;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "mark") == 0) return Mark();
  if (argc == 2 && std::strcmp(argv[1], "platform") == 0) return Platform();
  return 99;
}
