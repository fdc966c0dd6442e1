// Dispatchers: convert a buffer in place by naming a coding id only. Each
// coding is paired with its exchange coding, the other 8-bit coding of the
// same script (GB with Big5, EUC-JIS with Shift-JIS); the 7-bit forms are
// HZ for the Chinese codings and ISO-2022 for the Japanese ones. Other ids
// have no converter here and change nothing.
#include <cstring>

#include "qzdbcs32.h"

namespace {

// The end of the range [buf, buf + len); a length below zero is an empty
// text.
unsigned char *End(unsigned char *buf, int len) { return len > 0 ? buf + len : buf; }

bool Holds(const unsigned char *buf, const char *marker) {
  return std::strstr(reinterpret_cast<const char *>(buf), marker) != nullptr;
}

}  // namespace

extern "C" {

// Decodes HZ (codings 1, 2) or JIS 7-bit text (17, 18) in place when the
// zero-terminated buffer shows the markers of that form. With len -1 it
// only asks: 0 when the markers are there, -1 when not.
int Conv_7Bit_To_CurrentCode(int coding, unsigned char *buf, int len) {
  switch (coding) {
    case DBCODE_GB:
    case DBCODE_BIG5:
      if (!(Holds(buf, "~{") && Holds(buf, "~}"))) return len;
      if (len == -1) return 0;
      return Conv_HZ_To_Internal_Str(buf, buf, len);
    case DBCODE_EUCJIS:
    case DBCODE_SHIFTJIS:
      if (!(Holds(buf, "\x1b$") || Holds(buf, "\x1bK"))) return len;
      if (len == -1) return 0;
      return Conv_JIS7Bit_To_Internal_Str(buf, buf, len);
    default:
      return len;
  }
}

// The Japanese conversions have no result of their own: these give 1 for
// them, as for a GB/Big5 conversion that was done, and 0 for an id without
// a converter.
int Conv_8Bit_To_CurrentCode(int coding, unsigned char *buf, int len) {
  unsigned char *end = End(buf, len);
  switch (coding) {
    case DBCODE_GB:
      return Conv_Big5_To_GB_Str(buf, end);
    case DBCODE_BIG5:
      return Conv_GB_To_Big5_Str(buf, end);
    case DBCODE_EUCJIS:
      Conv_ShiftJIS_To_EUC_Str(buf, end);
      return 1;
    case DBCODE_SHIFTJIS:
      Conv_EUC_To_ShiftJIS_Str(buf, end);
      return 1;
    default:
      return 0;
  }
}

// As Conv_8Bit_To_CurrentCode, except that Shift-JIS to EUC-JIS also widens
// half-width katakana and may grow the text inside the size bytes of the
// buffer; the text and the byte after it (its terminator) stay within
// those size bytes. Returns the new length for coding 17, else size.
int Conv_8Bit_To_CurrentCode2(int coding, unsigned char *buf, int len, int size) {
  unsigned char *end = End(buf, len);
  switch (coding) {
    case DBCODE_GB:
      Conv_Big5_To_GB_Str(buf, end);
      return size;
    case DBCODE_BIG5:
      Conv_GB_To_Big5_Str(buf, end);
      return size;
    case DBCODE_EUCJIS:
      // The limit is the last byte of the buffer: the text may grow to
      // size - 1 bytes, its terminator moving along to the last byte.
      return Conv_ShiftJIS_To_EUC_Str2(buf, end, size > 0 ? buf + (size - 1) : buf);
    case DBCODE_SHIFTJIS:
      Conv_EUC_To_ShiftJIS_Str(buf, end);
      return size;
    default:
      return size;
  }
}

// Converts from the given coding to its exchange coding; results as
// Conv_8Bit_To_CurrentCode.
int Conv_CurrentCode_To_ExCode(int coding, unsigned char *buf, int len) {
  unsigned char *end = End(buf, len);
  switch (coding) {
    case DBCODE_GB:
      return Conv_GB_To_Big5_Str(buf, end);
    case DBCODE_BIG5:
      return Conv_Big5_To_GB_Str(buf, end);
    case DBCODE_EUCJIS:
      Conv_EUC_To_ShiftJIS_Str(buf, end);
      return 1;
    case DBCODE_SHIFTJIS:
      Conv_ShiftJIS_To_EUC_Str(buf, end);
      return 1;
    default:
      return 0;
  }
}

}  // extern "C"
