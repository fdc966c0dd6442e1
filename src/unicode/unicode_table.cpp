// Finding, mapping and releasing the Unicode table files, and the code
// page and index routine of each coding.
#include "unicode/unicode_table.h"

#include "core/join_path.h"
#include "qzdbcs32.h"
#include "tables/table_file.h"

namespace qz {

UnicodeTableRecord UnicodeTableMap = {nullptr, nullptr, 0, 0};
int UnicodeTableCoding = 0;
int UnicodeTableDirection = -1;
unsigned UnicodeTableChanges = 0;

namespace {

// The tag of a coding in the file names; null for a coding without tables.
const char *TagOfCoding(int coding) {
  switch (coding) {
    case DBCODE_GB: return "GB";
    case DBCODE_BIG5: return "B5";
    case DBCODE_EUCJIS:
    case DBCODE_SHIFTJIS: return "JS";
    case DBCODE_KS: return "KS";
    default: return nullptr;
  }
}

}  // namespace

int Conv_CodePageOfCoding(int coding) {
  switch (coding) {
    case DBCODE_GB: return 936;
    case DBCODE_BIG5: return 950;
    case DBCODE_EUCJIS:
    case DBCODE_SHIFTJIS: return 932;
    case DBCODE_KS: return 949;
    default: return 1252;
  }
}

int Conv_IndexOfCoding(int coding, int lead, int trail, int first) {
  switch (coding) {
    case DBCODE_GB: return IndexGB(lead, trail, first);
    case DBCODE_BIG5: return IndexBig5(lead, trail, first);
    case DBCODE_EUCJIS: return IndexEucJIS(lead, trail, first);
    case DBCODE_SHIFTJIS: return IndexShiftJIS(lead, trail, first);
    case DBCODE_KS: return IndexKS(lead, trail, first);
    default: return 0;
  }
}

void Conv_CloseUnicodeTable(UnicodeTableRecord *map) {
  if (map == nullptr) return;
  ++UnicodeTableChanges;
  if (map->MapView != nullptr) qz::platform::UnmapView(map->MapView, map->MapSize);
  if (map->MapHandle != nullptr) qz::platform::CloseMapping(map->MapHandle);
  map->MapView = nullptr;
  map->MapHandle = nullptr;
  map->MapSize = 0;
  map->MapOpen = 0;
}

int Conv_OpenUnicodeTable(UnicodeTableRecord *map, const char *name) {
  // The file: on the search path, else in the home directory named by the
  // second settings file ("\name", the root of the current drive, when
  // that names none). The search is made every time; its result counts
  // only when the mapping has to be made from the file. A home directory
  // too long for its buffer would be cut; it is refused instead, so that
  // no file is opened by a cut path.
  char path[UNICODE_PATH_SIZE];
  bool have_path = qz::platform::SearchFileOnPath(name, path, UNICODE_PATH_SIZE) != 0;
  if (!have_path) {
    char home[UNICODE_HOME_SIZE + 1];  // one more, to see a value too long
    const int length = qz::platform::ReadSettingsValue("DORVA.INI", "DORVA Options", "Home Directory", "",
                                                       home, static_cast<int>(sizeof home));
    have_path = length < UNICODE_HOME_SIZE && JoinPath(path, UNICODE_PATH_SIZE, home, name);
  }
  map->MapOpen = 0;
  ++UnicodeTableChanges;
  // Another process may hold the table already: share its mapping.
  map->MapHandle = qz::platform::OpenNamedMapping(name);
  if (map->MapHandle == nullptr) {
    if (!have_path) return 0;
    map->MapHandle = qz::platform::CreateNamedMappingOfFile(path, name);
    if (map->MapHandle == nullptr) return 0;
  }
  map->MapView = qz::platform::MapWholeView(map->MapHandle, &map->MapSize);
  if (map->MapView == nullptr) {
    qz::platform::CloseMapping(map->MapHandle);
    map->MapHandle = nullptr;
    map->MapSize = 0;
    return 0;
  }
  // A checksum trailer after the layout is never read as entries.
  map->MapSize = qz::tables::LayoutSize(map->MapView, map->MapSize);
  map->MapOpen = 1;
  return 1;
}

int Conv_SelectUnicodeTable(int coding, int direction) {
  if (coding == UnicodeTableCoding && direction == UnicodeTableDirection) return 1;
  const char *tag = TagOfCoding(coding);
  if (tag == nullptr) return 0;
  char name[16];
  qz::platform::FormatString(name, static_cast<int>(sizeof name),
                             direction == CODING_TO_UNICODE ? "QZ%s2UC.TAB" : "QZUC2%s.TAB", tag);
  if (UnicodeTableMap.MapOpen) {
    Conv_CloseUnicodeTable(&UnicodeTableMap);
    UnicodeTableCoding = 0;
    UnicodeTableDirection = -1;
  }
  Conv_OpenUnicodeTable(&UnicodeTableMap, name);
  if (!UnicodeTableMap.MapOpen) return 0;
  UnicodeTableCoding = coding;
  UnicodeTableDirection = direction;
  return 1;
}

}  // namespace qz
