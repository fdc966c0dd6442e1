/*
 * qzconv.h - the conversion API: converters between any two codings that
 * follow the code pages, lose nothing and report every bad sequence with
 * its offset, and a detector that names the coding of a text.
 *
 * Plain C interface, usable from C and C++ (and from the Python module).
 * Independent of the process-wide state of qzdbcs32.h: every converter and
 * detector is an object of its own, and several threads may each use their
 * own at once. The functions that take no object (the coding list, the
 * one-shot detector) may be called from any thread at any time.
 *
 * Built natively as libqzconv.so and libqzconv_static.a, on Windows as
 * QZCONV.DLL (cdecl) beside QZDBCS32.DLL, whose export table it leaves
 * untouched.
 */
#ifndef QZCONV_H
#define QZCONV_H

#include <stddef.h>
#include <stdint.h>

#define QZCONV_VERSION_MAJOR 0
#define QZCONV_VERSION_MINOR 2
#define QZCONV_VERSION_PATCH 0
#define QZCONV_VERSION "0.2.0"

#if defined(QZCONV_BUILDING) && !defined(_WIN32)
#  define QZCONV_API __attribute__((visibility("default")))
#elif defined(_WIN32) && defined(QZCONV_BUILDING) && !defined(QZCONV_STATIC)
#  define QZCONV_API __declspec(dllexport)
#elif defined(_WIN32) && !defined(QZCONV_BUILDING) && !defined(QZCONV_STATIC)
#  define QZCONV_API __declspec(dllimport)
#else
#  define QZCONV_API
#endif
#if defined(_WIN32)
#  define QZCONV_CALL __cdecl
#else
#  define QZCONV_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, "MAJOR.MINOR.PATCH"; equals QZCONV_VERSION for
 * the headers it was built with. */
QZCONV_API const char *QZCONV_CALL qz_version(void);

/* ---- Results ---------------------------------------------------------- */

#define QZ_OK              0   /* done: all input taken (and, if final, ended) */
#define QZ_OUTPUT_FULL     1   /* the output buffer is full: call again */
#define QZ_STOPPED         2   /* QZ_POLICY_STOP met a bad sequence, now taken (see qz_last_issue) */
#define QZ_ERR_CODING     -1   /* a coding name that is not known */
#define QZ_ERR_TABLE      -2   /* a table file missing, unreadable or damaged */
#define QZ_ERR_ARGUMENT   -3   /* a null pointer or a value out of range */
#define QZ_ERR_MEMORY     -4   /* out of memory */

/* One line of English for a result above. */
QZCONV_API const char *QZCONV_CALL qz_strerror(int result);

/* Why an open failed: the result and a message that names the coding or
 * the file (and where it was looked for). */
typedef struct qz_error {
  int result;
  char message[512];
} qz_error;

/* ---- Codings ----------------------------------------------------------- */

/* Codings by index. Names are matched without regard to case, with the
 * aliases iconv and the WHATWG Encoding Standard give them. */
#define QZ_UTF8          0   /* UTF-8 */
#define QZ_UTF16LE       1   /* UTF-16LE */
#define QZ_UTF16BE       2   /* UTF-16BE */
#define QZ_ASCII         3   /* ASCII (US-ASCII) */
#define QZ_ISO8859_1     4   /* ISO-8859-1 (Latin-1) */
#define QZ_WINDOWS1252   5   /* WINDOWS-1252 */
#define QZ_GB2312        6   /* GB2312: GB 2312 in EUC form (EUC-CN) */
#define QZ_GBK           7   /* GBK: code page 936 */
#define QZ_GB18030       8   /* GB18030, four-byte ranges included */
#define QZ_HZ            9   /* HZ (HZ-GB-2312, RFC 1843) */
#define QZ_BIG5         10   /* BIG5 */
#define QZ_CP950        11   /* CP950 */
#define QZ_BIG5HKSCS    12   /* BIG5-HKSCS */
#define QZ_SHIFTJIS     13   /* SHIFT_JIS (JIS X 0208 with JIS X 0201) */
#define QZ_CP932        14   /* CP932 (Windows-31J) */
#define QZ_EUCJP        15   /* EUC-JP (8E half-width kana, 8F JIS X 0212) */
#define QZ_ISO2022JP    16   /* ISO-2022-JP (RFC 1468) */
#define QZ_EUCKR        17   /* EUC-KR (KS C 5601 in EUC form) */
#define QZ_CP949        18   /* CP949 (Unified Hangul Code) */
#define QZ_UTF16        19   /* UTF-16: byte order from a BOM (dropped), else little-endian;
                                written little-endian with a BOM */

/* Number of codings; indexes run from 0 to qz_coding_count() - 1. */
QZCONV_API int QZCONV_CALL qz_coding_count(void);
/* The coding's name as `qzdbcs convert -l` spells it; NULL for an index
 * out of range. */
QZCONV_API const char *QZCONV_CALL qz_coding_name(int coding);
/* Its aliases, each followed by a zero, the list ended by an empty string;
 * NULL for an index out of range. */
QZCONV_API const char *QZCONV_CALL qz_coding_aliases(int coding);
/* The index of a name or alias (any case), or -1. */
QZCONV_API int QZCONV_CALL qz_coding_find(const char *name);

/* ---- Converters --------------------------------------------------------- */

/* What a converter does with a bad sequence. */
#define QZ_POLICY_REPLACE  0   /* write U+FFFD towards Unicode, the target's own substitute otherwise */
#define QZ_POLICY_SKIP     1   /* write nothing for it */
#define QZ_POLICY_STOP     2   /* take it, write nothing and return QZ_STOPPED at once */

/* Kinds of bad sequence. */
#define QZ_ISSUE_INVALID     1   /* bytes that are no character of the source coding */
#define QZ_ISSUE_UNMAPPABLE  2   /* a character the target coding does not have */
#define QZ_ISSUE_TRUNCATED   3   /* the input ended inside a character */

/* One bad sequence, as reported to the handler and by qz_last_issue. An
 * issue covers exactly the bytes of the bad, unmappable or cut sequence:
 * bytes beside it that make no character (a byte order mark, an escape
 * sequence, an HZ shift or soft line break) are never counted into its
 * offset or length, so both are the same wherever the input was split. */
typedef struct qz_issue {
  uint64_t offset;          /* byte offset of its first byte in the whole input */
  uint32_t length;          /* bytes of input it takes (what was replaced or skipped) */
  unsigned char bytes[8];   /* its first bytes (min(length, 8)) */
  uint32_t code_point;      /* QZ_ISSUE_UNMAPPABLE: the character; else 0 */
  int kind;                 /* QZ_ISSUE_* */
  int action;               /* QZ_POLICY_* that was applied */
} qz_issue;

/* Called for every bad sequence as it is met, before its replacement is
 * written. Must not call back into the same converter. */
typedef void (QZCONV_CALL *qz_issue_handler)(void *context, const qz_issue *issue);

/* Flags. */
#define QZ_WRITE_BOM      0x0001u  /* UTF-8/UTF-16 output starts with a byte order mark */
#define QZ_KEEP_BOM       0x0002u  /* a BOM at the start of UTF input is kept (default: read and dropped) */
#define QZ_VIA_UNICODE    0x0004u  /* GB2312 <-> BIG5 character for character, without the choice by context */
/* Without QZ_VIA_UNICODE, GB2312 or GBK to BIG5 or CP950, and back, go
 * straight through QZB2G.TAB: simplified characters become traditional
 * ones, chosen among several by the characters before and after (the
 * converter's own context: the choice is the same however the text is cut
 * into chunks), and back; a character the table has no counterpart for
 * goes through Unicode. Other pairs always go through Unicode. */
#define QZ_WIDEN_KANA     0x0008u  /* half-width katakana become full width (sound marks folded;
                                      a mark alone becomes U+309B or U+309C) */

typedef struct qz_options {
  uint32_t size;             /* sizeof(qz_options): set by qz_options_init */
  int policy;                /* QZ_POLICY_*; default QZ_POLICY_REPLACE */
  uint32_t flags;            /* QZ_* flags above; default 0 */
  qz_issue_handler on_issue; /* optional */
  void *context;             /* passed to on_issue */
  const char *table_dir;     /* NULL: $QZCONV_TABLES, else the installed data directory */
} qz_options;

/* Fills options with the defaults. */
QZCONV_API void QZCONV_CALL qz_options_init(qz_options *options);

typedef struct qz_converter qz_converter;

/* A converter from one coding to another (names as qz_coding_find takes
 * them). options may be NULL for the defaults. On failure returns NULL
 * and, when error is not NULL, says why there. */
QZCONV_API qz_converter *QZCONV_CALL qz_open(const char *from, const char *to,
                                             const qz_options *options, qz_error *error);
/* The same by coding index. */
QZCONV_API qz_converter *QZCONV_CALL qz_open_index(int from, int to,
                                                   const qz_options *options, qz_error *error);
/* Frees a converter; NULL is allowed. */
QZCONV_API void QZCONV_CALL qz_close(qz_converter *converter);
/* Back to the state of a new converter: offsets from zero, counts cleared,
 * a cut character and any shift state forgotten. */
QZCONV_API void QZCONV_CALL qz_reset(qz_converter *converter);

/* Converts the next chunk of input into out. Chunks may be cut anywhere:
 * a character cut by the end of a chunk is kept (up to 8 bytes) and
 * completed by the next call. Writes only into out[0 .. out_size), never
 * allocates. *in_used and *out_used receive the bytes taken and written.
 * final != 0 says that no more input follows: a cut character is then
 * reported as QZ_ISSUE_TRUNCATED and a stateful output (ISO-2022-JP, HZ)
 * returns to its initial state.
 * Returns QZ_OK (all input taken; with final, the output complete),
 * QZ_OUTPUT_FULL (call again with the rest of the input and more room),
 * QZ_STOPPED (QZ_POLICY_STOP met a bad sequence: it is taken, counted in
 * *in_used and written as nothing, qz_last_issue describes it, and the
 * next call goes on after it; so a caller can write a replacement of its
 * own, or give up) or QZ_ERR_ARGUMENT. */
QZCONV_API int QZCONV_CALL qz_convert(qz_converter *converter,
                                      const void *in, size_t in_size, size_t *in_used,
                                      void *out, size_t out_size, size_t *out_used,
                                      int final);

/* Room that always suffices for converting in_size bytes in one call
 * (final included). */
QZCONV_API size_t QZCONV_CALL qz_max_output(const qz_converter *converter, size_t in_size);

/* Counts since the converter was opened or reset. */
typedef struct qz_stats {
  uint64_t input_bytes;      /* bytes of input taken */
  uint64_t output_bytes;     /* bytes written */
  uint64_t replaced;         /* bad sequences replaced */
  uint64_t skipped;          /* bad sequences skipped */
  uint64_t invalid;          /* of them QZ_ISSUE_INVALID (and TRUNCATED) */
  uint64_t unmappable;       /* of them QZ_ISSUE_UNMAPPABLE */
} qz_stats;

QZCONV_API void QZCONV_CALL qz_get_stats(const qz_converter *converter, qz_stats *stats);
/* The last bad sequence met; 0 if none yet, else 1 and *issue filled. */
QZCONV_API int QZCONV_CALL qz_last_issue(const qz_converter *converter, qz_issue *issue);

/* ---- Detection ------------------------------------------------------------ */

/* One candidate coding with its confidence in [0, 1]. */
typedef struct qz_guess {
  int coding;          /* coding index, as above */
  double confidence;
} qz_guess;

/* The codings data may be in, best first, up to max_guesses of them;
 * returns how many were written (0 for empty input). The superset is named
 * when the text uses it (GBK when GBK-only characters occur, else GB2312). */
QZCONV_API size_t QZCONV_CALL qz_detect(const void *data, size_t size,
                                        qz_guess *guesses, size_t max_guesses);

/* The same over a text fed in chunks, in bounded memory. */
typedef struct qz_detector qz_detector;
QZCONV_API qz_detector *QZCONV_CALL qz_detector_open(void);
QZCONV_API void QZCONV_CALL qz_detector_feed(qz_detector *detector, const void *data, size_t size);
QZCONV_API size_t QZCONV_CALL qz_detector_result(const qz_detector *detector,
                                                 qz_guess *guesses, size_t max_guesses);
QZCONV_API void QZCONV_CALL qz_detector_close(qz_detector *detector);

#ifdef __cplusplus
}
#endif

#endif /* QZCONV_H */
