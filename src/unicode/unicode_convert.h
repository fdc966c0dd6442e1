// Conversion between the double-byte codings and UTF-16.
#pragma once

namespace qz {

// 1 when the units are to go the table way, 0 when through the process's
// ANSI code page: 0 exactly when no unit is above U+21FF and at least one
// is U+0100 or more among the first count units. A count of 0 or less
// gives 1.
int Conv_UseUnicodeTable(const unsigned short *units, int count);

}  // namespace qz
