/* A small C program that uses the installed conversion API: it converts a
 * line of UTF-8 to UTF-16LE in chunks of three bytes, so that characters
 * are cut between calls, and counts what could not be converted to
 * ISO-8859-1, and converts GBK to UTF-8 through the installed table
 * files, which the library finds relative to itself. Built against an installed tree with CMake (find_package)
 * or with pkg-config. */
#include <stdio.h>
#include <string.h>

#include <qzconv.h>

static int convert_all(qz_converter *c, const char *in, size_t size, unsigned char *out,
                       size_t room, size_t *written) {
  size_t pos = 0;
  *written = 0;
  for (;;) {
    size_t n = size - pos < 3 ? size - pos : 3, used = 0, wrote = 0;
    int final = pos + n == size;
    int r = qz_convert(c, in + pos, n, &used, out + *written, room - *written, &wrote, final);
    pos += used;
    *written += wrote;
    if (r != QZ_OK) return r;
    if (final) return QZ_OK;
  }
}

int main(void) {
  /* "a", U+00E9, U+6F22, U+20AC, "\n" */
  static const char text[] = "a\xC3\xA9\xE6\xBC\xA2\xE2\x82\xAC\n";
  static const unsigned char expected[] = {0x61, 0, 0xE9, 0, 0x22, 0x6F, 0xAC, 0x20, 0x0A, 0};
  unsigned char out[64];
  size_t written = 0;
  int failures = 0;
  qz_error error;
  qz_options options;
  qz_stats stats;
  qz_converter *c = qz_open("utf-8", "utf-16le", NULL, &error);
  if (c == NULL) {
    fprintf(stderr, "qz_open: %s\n", error.message);
    return 1;
  }
  if (convert_all(c, text, strlen(text), out, sizeof out, &written) != QZ_OK ||
      written != sizeof expected || memcmp(out, expected, sizeof expected) != 0)
    ++failures;
  qz_close(c);

  qz_options_init(&options);
  options.policy = QZ_POLICY_REPLACE;
  c = qz_open("UTF-8", "latin1", &options, &error);
  if (c == NULL) {
    fprintf(stderr, "qz_open: %s\n", error.message);
    return 1;
  }
  if (convert_all(c, text, strlen(text), out, sizeof out, &written) != QZ_OK) ++failures;
  qz_get_stats(c, &stats);
  if (stats.unmappable != 2 || written != 5) ++failures; /* a, e-acute, ?, ?, newline */
  qz_close(c);

  {
    /* "中文" and a lone lead byte before a newline: the newline stays. */
    static const char gbk[] = "\xD6\xD0\xCE\xC4\x81\n";
    static const char utf8[] = "\xE4\xB8\xAD\xE6\x96\x87\xEF\xBF\xBD\n";
    qz_issue issue;
    c = qz_open("gbk", "utf-8", NULL, &error);
    if (c == NULL) {
      fprintf(stderr, "qz_open: %s\n", error.message);
      return 1;
    }
    if (convert_all(c, gbk, strlen(gbk), out, sizeof out, &written) != QZ_OK ||
        written != strlen(utf8) || memcmp(out, utf8, written) != 0)
      ++failures;
    if (!qz_last_issue(c, &issue) || issue.offset != 4 || issue.length != 1) ++failures;
    qz_close(c);
  }

  printf("qzconv %s: %d codings, %s\n", qz_version(), qz_coding_count(), failures ? "FAILED" : "ok");
  return failures ? 1 : 0;
}
