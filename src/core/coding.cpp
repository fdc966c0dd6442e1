// Coding registry and parameters.
#include "core/coding.h"

#include <cstdint>

namespace qz {

// Until SetDBCoding is called, the getters below read the GB row.
int CurrentDBCoding = DBCODE_GB;

namespace {

struct CodingParams {
  int coding;
  std::uint32_t values[DBP_COUNT];
};

// One row per coding, indexed by DBP_*. Entries 4 (DBP_LAST_LEAD) and 6
// (DBP_FIRST_IDEOGRAPH_LEAD) are read inside the library; the rest are for
// callers.
constexpr CodingParams CodingParamTable[] = {
    {DBCODE_BIG5,
     {2, 5401, 13060, 157, 0xF9, 0xC7, 0xA4, 4, 0xFF, 0x00, 0xA1, 0x40, 0xC7, 0xC7,
      0xA169, 0xA16A}},
    {DBCODE_GB,
     {1, 3755, 6768, 94, 0xF7, 0xD8, 0xB0, 16, 0x7F, 0x80, 0xA1, 0xA1, 0xA4, 0xA5,
      0xA1BE, 0xA1BF}},
    {DBCODE_KS,
     {33, 2350, 8460, 94, 0xFD, 0xC8, 0xB0, 16, 0x7F, 0x80, 0xA1, 0xA1, 0xA4, 0xA5,
      0xA1BC, 0xA1BD}},
    {DBCODE_EUCJIS,
     {17, 2965, 6398, 94, 0xF4, 0xCF, 0xB0, 16, 0x7F, 0x80, 0xA1, 0xA1, 0xA4, 0xA5,
      0xA1DA, 0xA1DB}},
    {DBCODE_SHIFTJIS,
     {18, 2965, 6398, 188, 0xEA, 0x98, 0x88, 8, 0xFF, 0x00, 0x81, 0x40, 0x82, 0x83,
      0x8179, 0x817A}},
};

// Returns a pointer into the static table, so it stays valid, or null when no row has this coding;
// both getters turn that null into 0.
const std::uint32_t *ParamsOf(int coding) {
  for (const auto &row : CodingParamTable)
    if (row.coding == coding) return row.values;
  return nullptr;
}

}  // namespace

}  // namespace qz

using namespace qz;

extern "C" {

int GetDBCoding(void) { return CurrentDBCoding; }

// Stores the value as given and returns the one it replaced, so a caller can switch coding for a
// while and then put the old one back.
int SetDBCoding(int coding) {
  int previous = CurrentDBCoding;
  CurrentDBCoding = coding;
  return previous;
}

// A result of 0 can mean an unknown coding or an index outside 0..15, but also a stored zero, such
// as entry 9 of the Big5 row.
unsigned short GetDBCSWord(int index) {
  const std::uint32_t *params = ParamsOf(CurrentDBCoding);
  if (params == nullptr || index < 0 || index >= DBP_COUNT) return 0;
  return static_cast<unsigned short>(params[index] & 0xFFFF);
}

unsigned char GetDBCSByte(int index) {
  const std::uint32_t *params = ParamsOf(CurrentDBCoding);
  if (params == nullptr || index < 0 || index >= DBP_COUNT) return 0;
  // Keeps the low byte only: entry 1 under GB is 3755 (0xEAB), which comes back as 0xAB, so wider
  // entries need GetDBCSWord.
  return static_cast<unsigned char>(params[index] & 0xFF);
}

// The ideographic space (U+3000) of the current coding.
void DBCSDefChar(int *lead, int *trail) {
  switch (CurrentDBCoding) {
    case DBCODE_GB:
    case DBCODE_EUCJIS:
    case DBCODE_KS:
      *lead = 0xA1;
      *trail = 0xA1;
      break;
    case DBCODE_BIG5:
      *lead = 0xA1;
      *trail = 0x40;
      break;
    case DBCODE_SHIFTJIS:
      *lead = 0x81;
      *trail = 0x40;
      break;
    // With an unknown coding neither output is written, so the caller's values remain.
    default:
      break;
  }
}

}  // extern "C"
