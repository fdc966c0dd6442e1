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

/* The version of these headers and of the library built from them
 * (qzconv.h has its own, QZCONV_VERSION). */
#define QZDBCS32_VERSION_MAJOR 0
#define QZDBCS32_VERSION_MINOR 1
#define QZDBCS32_VERSION_PATCH 0
#define QZDBCS32_VERSION "0.1.0"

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

/* Cell index of (lead, trail) counted from row `first` (a lead byte above
 * 0xA0, else a row number); 0 when lead or trail is below 0xA1. */
QZ_API int QZ_CDECL IndexEucJIS(int lead, int trail, int first);
/* Shift-JIS cell index, 188 cells a row (first: a lead byte above 0x81,
 * else a row number); 0 when lead < 0x80 or trail < 0x20. */
QZ_API int QZ_CDECL IndexShiftJIS(int lead, int trail, int first);
/* GB 2312 cell index, 94 cells a row; as IndexEucJIS. */
QZ_API int QZ_CDECL IndexGB(int lead, int trail, int first);
/* KS C 5601 cell index, 94 cells a row; as IndexEucJIS. */
QZ_API int QZ_CDECL IndexKS(int lead, int trail, int first);
/* Big5 cell index, 157 cells a row (0xC6D8 shares 0xB5DB's cell); 0 when
 * lead <= 0xA0 or trail < 0x40, 91 - first row for other invalid pairs. */
QZ_API int QZ_CDECL IndexBig5(int lead, int trail, int first);
/* Cell index in the current coding; -1 for a coding other than the five. */
QZ_API int QZ_CDECL IndexDBCS(int lead, int trail, int first);
/* Big5 compact number (without 0xC6A1..0xC8FE, which give -1) when Big5 is
 * current, else as HashFullDBCS. */
QZ_API int QZ_CDECL hashDBCS(int lead, int trail, int first);
/* Writes the code of cell n counted from the row of first_lead in the
 * current coding (nothing for another coding); returns 0. */
QZ_API int QZ_CDECL Hash2FullQuWei(int n, int *lead, int *trail, int first_lead);
/* Cell index in the current coding; -1 for a coding other than the five. */
QZ_API int QZ_CDECL HashFullDBCS(int lead, int trail, int first);
/* Inverse of hashDBCS: writes the code of compact number n; returns 0. */
QZ_API int QZ_CDECL hash2QuWei(int n, int *lead, int *trail, int first_lead);
/* Cell of the current coding's character (lead, trail) in a font of coding
 * font_coding that starts at row first (lead byte or row number) and leaves
 * gap rows out before its ideographs; Shift-JIS text with an EUC-JP font,
 * GB with Big5 and Big5 with GB are converted first. */
QZ_API int QZ_CDECL IndexDBCSFont(int lead, int trail, int first, int gap, int font_coding);

/* ---- Coding detection ------------------------------------------------ */

/* 1 when str[0..len) reads as text in coding or may do so, 0 when it does
 * not; 0 for any coding but GB, Big5, EUC-JIS and Shift-JIS. Keeps no state.
 * len <= 0 scans nothing. str must be readable for len + 1 bytes: a lead
 * byte in the last position takes str[len] as its trail. */
QZ_API int QZ_CDECL DbcsIsCurrentCode(int coding, const unsigned char *str, int len);
/* 1 when the piece str[0..len) at position (x, y) of context is, or is
 * taken to be, in coding; 0 when it is not. Short pieces fall back on the
 * memory of earlier calls (mode 1 or 2 stores the position and resets the
 * memory on a new context; mode 0 does neither). len < 0: up to the zero
 * byte. Never reads past str[len - 1] or a zero byte. Not thread-safe. */
QZ_API int QZ_CDECL DbcsIsCurrentCode2(int coding, const unsigned char *str, int len, int x,
                                       int y, int context, int mode);

/* ---- GB 2312 <-> Big5 ------------------------------------------------ */

/* Converts one GB character (lead, trail) to Big5 in place, choosing among
 * several Big5 candidates by the context of Conv_SetPrevNextChar (cleared
 * afterwards). 1 converted, -1 the substitute 0xA1BC, 0 table unavailable
 * (ints and context untouched). */
QZ_API int QZ_CDECL Conv_GB_To_Big5_Char(int *lead, int *trail);
/* Converts one Big5 character (lead, trail) to GB in place. 1 converted,
 * -1 the substitute 0xA1F5, 0 table unavailable (ints untouched). */
QZ_API int QZ_CDECL Conv_Big5_To_GB_Char(int *lead, int *trail);
/* Converts the GB text [start, end) to Big5 in place; the byte at end may
 * be read and rewritten as the trail of a last lead byte, unless it is the
 * terminating zero. 1 done, -1 table unavailable (text untouched). */
QZ_API int QZ_CDECL Conv_GB_To_Big5_Str(unsigned char *start, unsigned char *end);
/* Converts the Big5 text [start, end) to GB in place, same contract as
 * Conv_GB_To_Big5_Str. 1 done, -1 table unavailable (text untouched). */
QZ_API int QZ_CDECL Conv_Big5_To_GB_Str(unsigned char *start, unsigned char *end);
/* Sets the GB characters before and after the one that the next
 * Conv_GB_To_Big5_Char converts (0, 0 for none); low 8 bits of each. */
QZ_API void QZ_CDECL Conv_SetPrevNextChar(int prevLead, int prevTrail, int nextLead,
                                          int nextTrail);

/* ---- Japanese: Shift-JIS <-> EUC, ISO-2022 and MIME decoding --------- */

/* Converts one Shift-JIS character (lead, trail) to EUC-JP in place. */
QZ_API void QZ_CDECL Conv_ShiftJIS_To_EUC_Char(int *lead, int *trail);
/* Converts one EUC-JP (or 7-bit JIS X 0208) character to Shift-JIS in place. */
QZ_API void QZ_CDECL Conv_EUC_To_ShiftJIS_Char(int *lead, int *trail);
/* Converts the Shift-JIS text [start, end) to EUC-JP in place, same length;
 * half-width katakana stay, bytes 0xF0..0xFF and the byte after become "??".
 * A last lead byte takes the byte at end as its trail, unless that byte is
 * the terminating zero (then both are left). */
QZ_API void QZ_CDECL Conv_ShiftJIS_To_EUC_Str(unsigned char *start, unsigned char *end);
/* Converts the EUC-JP text [start, end) to Shift-JIS in place; same contract. */
QZ_API void QZ_CDECL Conv_EUC_To_ShiftJIS_Str(unsigned char *start, unsigned char *end);
/* As Conv_ShiftJIS_To_EUC_Str, widening half-width katakana (with a following
 * sound mark folded in where the marked kana exists). The text grows while
 * limit lies after its end; nothing is written past the larger of end and
 * limit. Returns the new length. */
QZ_API int QZ_CDECL Conv_ShiftJIS_To_EUC_Str2(unsigned char *start, unsigned char *end,
                                              unsigned char *limit);
/* Decodes ISO-2022 text (ESC $ x runs, shift-out/shift-in runs, ESC K runs)
 * from src into dst: double-byte characters in EUC form, or Shift-JIS or
 * Big5 when that is current; with brackets set each escape sequence is
 * marked by "[" and "]". length bounds both the bytes read and written; dst
 * needs length + 4 bytes (length + 2 without brackets); src may be dst.
 * Returns the bytes written before the terminating zero. */
QZ_API int QZ_CDECL Conv_ISO2022_To_EUC_Str(unsigned char *src, unsigned char *dst, int length,
                                            int brackets);
/* The same as Conv_ISO2022_To_EUC_Str. */
QZ_API int QZ_CDECL Conv_JIS7Bit_To_EUC_Str(unsigned char *src, unsigned char *dst, int length,
                                            int brackets);
/* Conv_JIS7Bit_To_EUC_Str without brackets. */
QZ_API int QZ_CDECL Conv_JIS7Bit_To_Internal_Str(unsigned char *src, unsigned char *dst,
                                                 int length);
/* Removes the B and Q transfer encodings of MIME encoded words, writing the
 * decoded bytes as they are (no character set conversion); dst needs
 * length + 3 bytes; src may be dst. Returns the bytes written before the
 * terminating zero. */
QZ_API int QZ_CDECL Conv_MIME_To_EUC_Str(unsigned char *src, unsigned char *dst, int length);

/* ---- Transfer forms: HZ, the 7-bit encoder, dispatchers -------------- */

/* Decodes len bytes of HZ text at src into dst (which may be src): GB 2312
 * in EUC form, or Big5 when Big5 is current. Zero-terminated; returns the
 * output length (at most len). */
QZ_API int QZ_CDECL Conv_HZ_To_Internal_Str(unsigned char *src, unsigned char *dst, int len);
/* Decodes at most len bytes of HZ text (also "{~" and a lone "}", 8-bit GB
 * inside a run) into a separate dst of len + 2 bytes, stopping at a zero
 * byte; keep non-zero writes the escapes as "~{" and "~}". Zero-terminated;
 * returns the output length. */
QZ_API int QZ_CDECL Conv_HZ_To_GB_Str(unsigned char *src, unsigned char *dst, int len, int keep);
/* Writes srclen bytes of 8-bit text of coding (1, 2: HZ; others: ISO-2022
 * with ESC $ B / ESC ( J) to dst, folding lines. *inout: the size of dst on
 * entry (negative: folding mode, else chunk mode, which may stop early), the
 * bytes written on return (the zero not counted). Returns the first source
 * byte not encoded. src must be readable one byte past srclen. */
QZ_API const unsigned char *QZ_CDECL Conv_CurrentCode_To_7Bit(int coding, const unsigned char *src,
                                                              int srclen, unsigned char *dst,
                                                              int *inout);
/* Decodes HZ (codings 1, 2) or JIS 7-bit text (17, 18) in place into the
 * current coding when the zero-terminated buf holds its markers; returns the
 * new length, or len when there is nothing to decode. len -1 only asks:
 * 0 markers present, -1 absent. Other codings: len. */
QZ_API int QZ_CDECL Conv_7Bit_To_CurrentCode(int coding, unsigned char *buf, int len);
/* Converts buf[0..len) in place from the exchange coding (Big5, GB,
 * Shift-JIS, EUC-JIS) into coding 1, 2, 17 or 18. 1 done, -1 GB/Big5 table
 * unavailable, 0 no converter for coding. */
QZ_API int QZ_CDECL Conv_8Bit_To_CurrentCode(int coding, unsigned char *buf, int len);
/* As Conv_8Bit_To_CurrentCode; for coding 17 half-width katakana are
 * widened and the text may grow within the size bytes of buf (its
 * terminator included). Returns the new length for 17, else size. */
QZ_API int QZ_CDECL Conv_8Bit_To_CurrentCode2(int coding, unsigned char *buf, int len, int size);
/* Converts buf[0..len) in place from coding into its exchange coding.
 * Results as Conv_8Bit_To_CurrentCode. */
QZ_API int QZ_CDECL Conv_CurrentCode_To_ExCode(int coding, unsigned char *buf, int len);

/* ---- Unicode (stdcall on 32-bit Windows) ----------------------------- */

/* Converts byteCount bytes of coding (negative: up to the zero byte) into
 * at most unitCapacity UTF-16 units followed by a zero unit (units holds
 * unitCapacity + 1). EUC-JIS source is left in Shift-JIS form. Returns the
 * number of units written, the zero unit not counted. */
QZ_API int QZ_STDCALL DBCS2Unicode(int coding, unsigned char *bytes, int byteCount,
                                   unsigned short *units, int unitCapacity);
/* Converts unitCount UTF-16 units (negative: up to the zero unit) into bytes
 * of coding; behind the text come a zero byte, the coding mark (coding when
 * the table converted it without units of 0xA1..0xFF, else 0) and 0xFF, so
 * bytes holds byteSize + 3. Returns the number of bytes of text. */
QZ_API int QZ_STDCALL Unicode2DBCS(int coding, const unsigned short *units, int unitCount,
                                   unsigned char *bytes, int byteSize);

/* ---- Line-breaking classes ------------------------------------------- */

/* 1 if (lead, trail) of the current coding must not end a line (opening
 * brackets and quotes, currency and similar signs), else 0. */
QZ_API int QZ_CDECL IsLeadingChar(int lead, int trail);
/* 1 if it must not begin a line (closing brackets, punctuation, small
 * kana, prolonged-sound and iteration marks, units), else 0. */
QZ_API int QZ_CDECL IsFollowingChar(int lead, int trail);
/* 1 if it is punctuation that may hang past the end of a full line. */
QZ_API int QZ_CDECL IsOverflowChar(int lead, int trail);
/* 1 if it is a full-width digit 0 to 9. */
QZ_API int QZ_CDECL IsNumberChar(int lead, int trail);

/* ---- Number, date and time words ------------------------------------- */

/* Writes n in the numerals of the current coding (1 to 99999; 0 and
 * negative numbers give ""), or in decimal digits for n > 99999 and for
 * codings without words; returns the length. buf: 19 bytes. */
QZ_API int QZ_CDECL FormatDBCSNumber(char *buf, int n);
/* Writes "Y 年 M 月 D 日" in the current coding, or "Y-MM-DD"; returns the
 * length. buf: 45 bytes. */
QZ_API int QZ_CDECL FormatDBCSDate(char *buf, int year, int month, int day);
/* Writes "H 时 M 分" (時 outside GB) in the current coding, or "HH:MM";
 * returns the length. buf: 30 bytes. */
QZ_API int QZ_CDECL FormatDBCSTime(char *buf, int hour, int minute);

#ifdef __cplusplus
}
#endif

#endif /* QZDBCS32_H */
