// Big5 to GB 2312: a lookup in the Big5-to-GB table with a range check and
// a substitute. The word of Big5 (lead, trail) is number
//   (lead - 0xA1) * 157 + the Big5 column of trail (core/codespace.h)
// and the table has 14480 words (leads 0xA1..0xFC, and 0xFD up to 0x63).
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "chinese/b2g_table.h"
#include "chinese/b2g_writer.h"
#include "core/codespace.h"
#include "core/coding.h"
#include "qzdbcs32.h"

namespace qz {

namespace {

// The highest lead byte looked up: the last lead of the current coding
// plus 4 (0xFD in Big5, 0xFB in GB).
int LeadBound() { return static_cast<int>(GetDBCSByte(DBP_LAST_LEAD)) + 4; }

// The table index of (lead, trail), or -1 when the character cannot be
// looked up, an index past the table included.
int Big5Index(int lead, int trail, int bound) {
  const int column = Big5Column(trail);
  if (lead < 0xA1 || lead > bound || column < 0) return -1;
  int index = (lead - 0xA1) * BIG5_CELLS + column;
  return index < B2G_WORDS ? index : -1;
}

// The column of each trail byte in a Big5 row; a trail outside both
// ranges gets a column so large that no row brings its index into the table.
constexpr std::array<std::uint16_t, 256> kColumn = [] {
  std::array<std::uint16_t, 256> c{};
  for (int t = 0; t < 256; ++t) {
    const int column = Big5Column(t);
    c[static_cast<std::size_t>(t)] = static_cast<std::uint16_t>(column >= 0 ? column : 0x8000);
  }
  return c;
}();

// The word of one character read from the file itself, for the call whose
// load failed although the file is there.
bool ReadWordFromFile(int index, std::uint16_t *code) {
  std::FILE *file = B2GOpenFile("QZB2G.TAB");
  if (file == nullptr) {
    Conv_ReportB2GMissing();
    return false;
  }
  long offset = 0;
  unsigned char word[2] = {0, 0};
  if (!Conv_ReadB2GOffset(file, &offset)) {
    // No block offset to go by: the character has no counterpart.
    *code = GB_SUBSTITUTE;
  } else {
    if (std::fseek(file, offset + 2L * index, SEEK_SET) == 0) {
      if (std::fread(word, 1, 2, file) != 2) word[0] = word[1] = 0;
    }
    *code = static_cast<std::uint16_t>(Load16LE(word) + B2G_BIAS);
  }
  std::fclose(file);
  return true;
}

}  // namespace

}  // namespace qz

using namespace qz;

extern "C" {

int Conv_Big5_To_GB_Char(int *lead, int *trail) {
  if (Big5ToGBState == TABLE_FAILED) return 0;
  if (Big5ToGBState == TABLE_NOT_TRIED) Conv_LoadB2GTable(DBCODE_GB);
  std::uint16_t code = GB_SUBSTITUTE;
  int index = Big5Index(*lead, *trail, LeadBound());
  if (index >= 0) {
    if (Big5ToGBState == TABLE_LOADED) {
      code = Big5ToGBTable[index];
    } else if (!ReadWordFromFile(index, &code)) {
      return 0;
    }
  }
  *lead = code >> 8;
  *trail = code & 0xFF;
  return code == GB_SUBSTITUTE ? -1 : 1;
}

int Conv_Big5_To_GB_Str(unsigned char *start, unsigned char *end) {
  if (Conv_LoadB2GTable(DBCODE_GB) == -1) return -1;
  const int bound = LeadBound();
  const std::uint16_t *table = Big5ToGBTable;
  Conv_WalkInPlace(
      start, end,
      [table, bound](const unsigned char *, const unsigned char *, unsigned char b, unsigned char t,
                     unsigned char, unsigned char) {
        std::uint16_t code = GB_SUBSTITUTE;
        if (b <= bound) {
          unsigned index = static_cast<unsigned>(b - 0xA1) * unsigned{BIG5_CELLS} + kColumn[t];
          if (index < static_cast<unsigned>(B2G_WORDS)) code = table[index];
        }
        return code;
      });
  return 1;
}

}  // extern "C"
