// The Unicode table files and the one table a process keeps mapped.
//
// Two files per script, named from a tag ("GB", "B5", "JS", "KS"):
//   "QZ<tag>2UC.TAB"  direction 0, coding -> UTF-16: little-endian 16-bit
//                     code units, entry i for the character of index i
//                     (Conv_IndexOfCoding with first row 0xA1; the "JS"
//                     file is indexed by the Shift-JIS form with
//                     IndexShiftJIS and first row 0: 188 cells per lead)
//   "QZUC2<tag>.TAB"  any other direction, UTF-16 -> coding: 65536 entries
//                     of two bytes, entry u the character for unit u (first
//                     byte, then second byte or 0); "JS" holds Shift-JIS.
// Both Japanese codings share the "JS" files.
//
// The mapped table is found by the file's bare name as a named read-only
// mapping shared by all processes; only one table is mapped at a time.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace qz {

// A mapped table: the mapping object, its read-only view and whether a
// view of a whole table file is mapped. MapSize is the number of bytes of
// the mapped file; no entry at or past it is ever read.
struct UnicodeTableRecord {
  qz::platform::MappingHandle MapHandle;
  const unsigned char *MapView;
  int MapOpen;
  std::size_t MapSize;
};

// The one table the process keeps mapped.
extern UnicodeTableRecord UnicodeTableMap;
extern int UnicodeTableCoding;
extern int UnicodeTableDirection;

// Counts every mapping and release of a table, so that what a converter
// derives from a mapped view can tell that the view is no longer the one
// it was made from (a new view may come back at the same address).
extern unsigned UnicodeTableChanges;

// The directions of a table: from the coding to Unicode, and from Unicode
// to the coding (which any value but 0 also means).
inline constexpr int CODING_TO_UNICODE = 0;
inline constexpr int UNICODE_TO_CODING = 1;

// The buffers of Conv_OpenUnicodeTable: a home directory of up to 259
// characters, and the path: that directory, a backslash, a file name of up
// to 11 characters and the terminating zero.
inline constexpr int UNICODE_HOME_SIZE = 260;
inline constexpr int UNICODE_PATH_SIZE = 272;

// What an entry outside the mapped file yields: the replacement character
// towards Unicode, "?" towards the coding, as a missing character does in
// the table files themselves.
inline constexpr unsigned short UNICODE_NO_UNIT = 0xFFFD;
inline constexpr unsigned char UNICODE_NO_BYTE = '?';

// Makes the table of coding and direction the mapped one: 1 when mapped,
// 0 when there is none for the request.
int Conv_SelectUnicodeTable(int coding, int direction);
// Finds the file of that name and maps it; 1 on success, 0 on failure.
int Conv_OpenUnicodeTable(UnicodeTableRecord *map, const char *name);
// Releases the view and the mapping of map (nothing for a null map).
void Conv_CloseUnicodeTable(UnicodeTableRecord *map);
// The Windows code page of a coding: 936, 950, 932, 949, else 1252.
int Conv_CodePageOfCoding(int coding);
// The index routine of the given coding (not the current one); 0 for a
// coding other than the five.
int Conv_IndexOfCoding(int coding, int lead, int trail, int first);

}  // namespace qz
