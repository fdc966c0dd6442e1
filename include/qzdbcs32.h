/*
 * qzdbcs32.h - routines for double-byte CJK text: GB 2312 (EUC form), Big5,
 * Shift-JIS, EUC-JP and KS C 5601 (EUC-KR).
 *
 * Plain C interface, usable from C and C++. On 32-bit Windows every routine
 * is cdecl except DBCS2Unicode and Unicode2DBCS, which are stdcall; all are
 * exported from QZDBCS32.DLL under their plain names at fixed ordinals.
 *
 * Most routines work in the process-wide current coding (SetDBCoding).
 * The library keeps all its state per process and takes no locks: callers
 * that use it from several threads serialise their calls.
 */
#ifndef QZDBCS32_H
#define QZDBCS32_H

#if defined(_WIN32)
#  define QZ_CDECL __cdecl
#  define QZ_STDCALL __stdcall
#else
#  define QZ_CDECL
#  define QZ_STDCALL
#endif

#if defined(QZDBCS32_BUILDING) && !defined(_WIN32)
#  define QZ_API __attribute__((visibility("default")))
#elif defined(_WIN32) && !defined(QZDBCS32_BUILDING) && !defined(QZDBCS32_STATIC)
#  define QZ_API __declspec(dllimport)
#else
#  define QZ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Coding ids. Any other value may be made current; each routine states
 * what it does then. */
#define DBCODE_GB        1    /* GB 2312, EUC form (Simplified Chinese) */
#define DBCODE_BIG5      2    /* Big5 (Traditional Chinese) */
#define DBCODE_EUCJIS    17   /* JIS X 0208, EUC form (Japanese) */
#define DBCODE_SHIFTJIS  18   /* Shift-JIS (Japanese) */
#define DBCODE_KS        33   /* KS C 5601, EUC form (Korean) */

/* Indexes of the per-coding parameters read by GetDBCSWord/GetDBCSByte. */
#define DBP_CODING_ID             0   /* the coding's own id */
#define DBP_LEVEL1_COUNT          1   /* first-level ideographs (KS: hangul) */
#define DBP_IDEOGRAPH_CELLS       2   /* size of the ideograph area */
#define DBP_TRAILS_PER_LEAD       3   /* trail values under one lead byte */
#define DBP_LAST_LEAD             4   /* highest lead byte of the character area */
#define DBP_LEVEL_BOUNDARY_LEAD   5   /* lead byte between level 1 and level 2 */
#define DBP_FIRST_IDEOGRAPH_LEAD  6   /* first lead byte of the ideographs */
#define DBP_FIRST_IDEOGRAPH_ROW   7   /* row of that lead, first lead's row = 1 */
#define DBP_BYTE_MASK             8   /* 0x7F for the EUC codings, else 0xFF */
#define DBP_HIGH_BIT              9   /* 0x80 for the EUC codings, else 0 */
#define DBP_FIRST_LEAD            10  /* lowest lead byte */
#define DBP_FIRST_TRAIL           11  /* lowest trail byte */
#define DBP_HIRAGANA_LEAD         12  /* lead byte of the hiragana row */
#define DBP_KATAKANA_LEAD         13  /* lead byte of the katakana row */
#define DBP_OPEN_BRACKET          14  /* full-width left lenticular bracket */
#define DBP_CLOSE_BRACKET         15  /* full-width right lenticular bracket */

/* ---- Coding model ---------------------------------------------------- */

/* The current coding (initially DBCODE_GB). */
QZ_API int QZ_CDECL GetDBCoding(void);
/* Makes coding current, whatever its value; returns the previous one. */
QZ_API int QZ_CDECL SetDBCoding(int coding);
/* Low 16 bits of parameter index of the current coding; 0 outside 0..15
 * or for a coding other than the five. */
QZ_API unsigned short QZ_CDECL GetDBCSWord(int index);
/* Low 8 bits of the same parameter; 0 in the same cases. */
QZ_API unsigned char QZ_CDECL GetDBCSByte(int index);
/* Writes the ideographic space of the current coding; nothing for a coding
 * other than the five. */
QZ_API void QZ_CDECL DBCSDefChar(int *lead, int *trail);

/* ---- Byte classes and validity (current coding); 1 true, 0 false ---- */

QZ_API int QZ_CDECL IsDBCS1stByte(int b);
QZ_API int QZ_CDECL IsDBCS2ndByte(int b);
QZ_API int QZ_CDECL IsDBCSValid(int lead, int trail);
/* A valid pair whose lead is at least DBP_FIRST_IDEOGRAPH_LEAD. */
QZ_API int QZ_CDECL IsHanziValid(int lead, int trail);
/* Any byte of 0x80 or more in s[0..len) (len < 0: up to the zero byte). */
QZ_API int QZ_CDECL IsDBCString(const char *s, int len);
/* Any adjacent pair of units that IsDBCSValid accepts (count < 0: up to
 * the zero unit). */
QZ_API int QZ_CDECL IsDBCStringW(const unsigned short *v, int count);

/* ---- Stepping by whole characters (current coding) ------------------ */

/* p + 2 on a lead byte, else p + 1; reads only *p. */
QZ_API const unsigned char *QZ_CDECL DBCSNext(const unsigned char *p);
/* Start of the character that ends just before cur, never before begin. */
QZ_API const unsigned char *QZ_CDECL DBCSPrev(const unsigned char *cur,
                                              const unsigned char *begin);
/* Offset of the character after the one at pos. */
QZ_API int QZ_CDECL DBCSNextChar(const unsigned char *s, int pos);
/* Offset of the character before pos. */
QZ_API int QZ_CDECL DBCSPrevChar(const unsigned char *s, int pos);
/* 1 if offset pos falls on a character boundary of s; reads up to s[pos]. */
QZ_API int QZ_CDECL IsDBCursorChar(const unsigned char *s, int pos);

/* ---- Glyph addressing: code indexes, hashes, font index ------------- */

/* ---- Coding detection ------------------------------------------------ */

/* ---- GB 2312 <-> Big5 ------------------------------------------------ */

/* ---- Japanese: Shift-JIS <-> EUC, ISO-2022 and MIME decoding --------- */

/* ---- Transfer forms: HZ, the 7-bit encoder, dispatchers -------------- */

/* ---- Unicode (stdcall on 32-bit Windows) ----------------------------- */

/* ---- Line-breaking classes ------------------------------------------- */

/* ---- Number, date and time words ------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* QZDBCS32_H */
