/* A C program linked with both static libraries, the fixed routines'
 * (libqzdbcs32_static.a) and the conversion API's (libqzconv_static.a):
 * each holds its own layer, so the program gets every object once. It uses
 * a routine of each that needs no table file. */
#include <stdio.h>

#include <qzconv.h>
#include <qzdbcs32.h>

int main(void) {
  SetDBCoding(DBCODE_GB);
  if (GetDBCSByte(DBP_FIRST_LEAD) != 0xA1) {
    printf("GetDBCSByte: unexpected first GB lead byte\n");
    return 1;
  }
  if (qz_coding_find("gbk") != QZ_GBK || qz_coding_find("no such coding") >= 0) {
    printf("qz_coding_find: unexpected result\n");
    return 1;
  }
  printf("both static libraries: ok\n");
  return 0;
}
