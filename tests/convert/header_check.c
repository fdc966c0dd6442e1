/* qzconv.h is a C header: this file only has to compile as C99. */
#include "qzconv.h"

int qz_header_check_opens(void);
int qz_header_check_opens(void) {
  qz_options options;
  qz_options_init(&options);
  return qz_coding_find("utf-8") == QZ_UTF8 && options.policy == QZ_POLICY_REPLACE;
}
