/* A small C program that uses the installed library: it steps through a
 * line of GB text, converts it to Big5 and to UTF-16 through the installed
 * table files, and prints what it finds. Built against an installed tree
 * with CMake (find_package) or with pkg-config. */
#include <stdio.h>
#include <string.h>

#include <qzdbcs32.h>

int main(void) {
  /* "a", two hanzi (GB B0A1 B0A2), "b". */
  static const unsigned char text[] = {0x61, 0xB0, 0xA1, 0xB0, 0xA2, 0x62, 0x00};
  int length = (int)strlen((const char *)text);
  int previous = SetDBCoding(DBCODE_GB);
  int pos, chars = 0, doubles = 0, failures = 0;

  for (pos = 0; pos < length; pos = DBCSNextChar(text, pos)) {
    ++chars;
    if (IsDBCS1stByte(text[pos])) {
      ++doubles;
      if (!IsHanziValid(text[pos], text[pos + 1])) ++failures;
    }
  }
  if (chars != 4 || doubles != 2) ++failures;
  if (DBCSPrevChar(text, length) != 5 || IsDBCursorChar(text, 2) != 0) ++failures;
  if (GetDBCSWord(DBP_LEVEL1_COUNT) != 3755) ++failures;

  {
    /* "中文" in GB, converted in place to Big5 (A4A4 A4E5), then to UTF-16
     * (U+4E2D U+6587) through the stdcall routine. */
    unsigned char big5[] = {0xD6, 0xD0, 0xCE, 0xC4, 0x00};
    unsigned short units[4] = {0};
    if (Conv_GB_To_Big5_Str(big5, big5 + 4) != 1 || big5[0] != 0xA4 || big5[1] != 0xA4 ||
        big5[2] != 0xA4 || big5[3] != 0xE5)
      ++failures;
    DBCS2Unicode(DBCODE_BIG5, big5, 4, units, 3);
    if (units[0] != 0x4E2D || units[1] != 0x6587 || units[2] != 0) ++failures;
  }

  printf("coding %d (was %d): %d characters, %d double-byte, %s\n", GetDBCoding(), previous,
         chars, doubles, failures ? "FAILED" : "ok");
  return failures ? 1 : 0;
}
