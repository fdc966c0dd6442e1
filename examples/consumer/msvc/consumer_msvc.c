/* A caller built the way Visual Studio builds one: MSVC mode, linked with
 * QZDBCS32.lib and QZCONV.lib, no mingw runtime and no C runtime at all (so
 * that it needs nothing beyond what Wine or Windows provides). It calls
 * routines by name, both stdcall routines among them, converts GBK text
 * through the conversion API, and exits 0 when every answer is right.
 *
 *   clang --target=i686-pc-windows-msvc -ffreestanding -c consumer_msvc.c
 *   lld-link /entry:consumer_start /subsystem:console consumer_msvc.obj
 *            QZDBCS32.lib QZCONV.lib kernel32.lib
 */
#include <qzconv.h>
#include <qzdbcs32.h>

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *data, unsigned long size,
                                              unsigned long *written, void *overlapped);

static void say(const char *text) {
  unsigned long length = 0, written = 0;
  while (text[length]) ++length;
  WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0);
}

void consumer_start(void) {
  /* "a", two hanzi (GB B0A1 B0A2), "b", then the terminator. */
  static const unsigned char text[] = {0x61, 0xB0, 0xA1, 0xB0, 0xA2, 0x62, 0x00};
  /* "中文" in GB (not const: the routine may rewrite EUC-JIS text in place). */
  static unsigned char zhongwen[] = {0xD6, 0xD0, 0xCE, 0xC4, 0x00};
  unsigned short units[4] = {0, 0, 0, 0};
  unsigned char bytes[8 + 3] = {0};
  int failures = 0, first_failed = 0, check = 0, pos, chars = 0;
#define CHECK(ok) do { ++check; if (!(ok)) { ++failures; if (!first_failed) first_failed = check; } } while (0)

  SetDBCoding(DBCODE_GB);
  CHECK(GetDBCoding() == DBCODE_GB);
  for (pos = 0; pos < 6; pos = DBCSNextChar(text, pos)) ++chars;
  CHECK(chars == 4);
  CHECK(IndexGB(0xD7, 0xF9, 0xB0) == 3754);
  CHECK(GetDBCSWord(DBP_LEVEL1_COUNT) == 3755);

  /* The stdcall routines: a wrong convention at the call would leave the
   * stack unbalanced and the checks below would not survive it. */
  CHECK(DBCS2Unicode(DBCODE_GB, zhongwen, 4, units, 3) == 2);
  CHECK(units[0] == 0x4E2D && units[1] == 0x6587 && units[2] == 0);
  CHECK(Unicode2DBCS(DBCODE_GB, units, 2, bytes, 8) == 4);
  CHECK(bytes[0] == 0xD6 && bytes[1] == 0xD0 && bytes[2] == 0xCE && bytes[3] == 0xC4);

  {
    /* GBK "镕" (0xE946, outside GB 2312) and "a" to UTF-8 (E9 95 95 61). */
    static const unsigned char gbk[] = {0xE9, 0x46, 0x61};
    unsigned char utf8[16];
    size_t used = 0, made = 0;
    qz_converter *converter = qz_open("GBK", "UTF-8", 0, 0);
    CHECK(converter != 0);
    if (converter) {
      CHECK(qz_convert(converter, gbk, sizeof gbk, &used, utf8, sizeof utf8, &made, 1) == QZ_OK);
      CHECK(used == 3 && made == 4);
      CHECK(utf8[0] == 0xE9 && utf8[1] == 0x95 && utf8[2] == 0x95 && utf8[3] == 0x61);
      qz_close(converter);
    }
  }

  if (failures) {
    char number[4];
    number[0] = (char)('0' + first_failed / 10);
    number[1] = (char)('0' + first_failed % 10);
    number[2] = '\n';
    number[3] = 0;
    say("msvc consumer: FAILED at check ");
    say(number);
  } else {
    say("msvc consumer: ok\n");
  }
  ExitProcess(failures ? 1u : 0u);
}
