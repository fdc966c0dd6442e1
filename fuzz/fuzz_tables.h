// The Unicode table files held in memory, read once from beside the
// program, and installed as the library's mapped table without a file,
// so that a target can switch codings, or hand the library a malformed
// table, at the cost of a few stores.
#pragma once

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qzdbcs32.h"
#include "tables/table_file.h"
#include "unicode/unicode_table.h"

namespace fuzz_tables {

// The file of each coding and direction: tags GB, B5, JS (both Japanese
// codings), KS; -1 for a coding without tables.
inline int TagIndex(int coding) {
  switch (coding) {
    case DBCODE_GB:
      return 0;
    case DBCODE_BIG5:
      return 1;
    case DBCODE_EUCJIS:
    case DBCODE_SHIFTJIS:
      return 2;
    case DBCODE_KS:
      return 3;
    default:
      return -1;
  }
}

inline const std::vector<unsigned char> &File(int tag, int direction) {
  static const std::vector<std::vector<unsigned char>> files = [] {
    static const char *const kTags[] = {"GB", "B5", "JS", "KS"};
    std::vector<std::vector<unsigned char>> all;
    for (int d = 0; d < 2; ++d)
      for (const char *t : kTags) {
        std::string name =
            d == 0 ? std::string("QZ") + t + "2UC.TAB" : std::string("QZUC2") + t + ".TAB";
        std::ifstream in(std::string(QZ_FUZZ_TABLE_DIR) + "/" + name, std::ios::binary);
        all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (all.back().empty()) std::abort();
      }
    return all;
  }();
  return files[static_cast<std::size_t>(direction * 4 + tag)];
}

// Makes bytes[0, size) the mapped table of coding and direction, as a new
// mapping (what the library derived from the one before is dropped).
inline void Install(const unsigned char *bytes, std::size_t size, int coding, int direction) {
  qz::Conv_CloseUnicodeTable(&qz::UnicodeTableMap);
  qz::UnicodeTableMap.MapHandle = nullptr;
  qz::UnicodeTableMap.MapView = bytes;
  qz::UnicodeTableMap.MapSize = size;
  qz::UnicodeTableMap.MapOpen = 1;
  qz::UnicodeTableCoding = coding;
  qz::UnicodeTableDirection = direction;
}

// The real table of coding and direction; false for a coding without.
inline bool UseReal(int coding, int direction) {
  const int tag = TagIndex(coding);
  if (tag < 0) return false;
  if (qz::UnicodeTableCoding == coding && qz::UnicodeTableDirection == direction) return true;
  const std::vector<unsigned char> &f = File(tag, direction);
  // As the library maps it: the layout, without the checksum trailer.
  Install(f.data(), qz::tables::LayoutSize(f.data(), f.size()), coding, direction);
  return true;
}

}  // namespace fuzz_tables
