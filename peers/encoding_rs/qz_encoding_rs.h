/* encoding_rs through a C interface: a peer for benchmarks and tests,
 * never linked into the library. Link the CMake target qz::encoding_rs
 * (defined when QZ_PEER_ENCODING_RS is on; QZ_HAVE_ENCODING_RS is then
 * defined for the sources that link it). */
#ifndef QZ_ENCODING_RS_H
#define QZ_ENCODING_RS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qz_ers_codec_s qz_ers_codec;

/* The codec of a WHATWG label ("gbk", "big5", "shift_jis", "euc-jp",
 * "euc-kr", "iso-2022-jp", ...); null for an unknown label. */
const qz_ers_codec *qz_ers_find(const char *label);

/* One whole text from the initial state; malformed input becomes U+FFFD
 * (decoding), unmappable characters numeric character references
 * (encoding; UTF-8 input that is not well formed gives -1). *replaced (when not null) is 1 when either happened. The
 * result is the number of units or bytes written, -1 when they do not fit. */
ptrdiff_t qz_ers_decode_utf16(const qz_ers_codec *codec, const unsigned char *src, size_t len,
                              unsigned short *dst, size_t capacity, int *replaced);
ptrdiff_t qz_ers_encode_utf16(const qz_ers_codec *codec, const unsigned short *units, size_t count,
                              unsigned char *dst, size_t size, int *replaced);
ptrdiff_t qz_ers_encode_utf8(const qz_ers_codec *codec, const unsigned char *src, size_t len,
                             unsigned char *dst, size_t size, int *replaced);
ptrdiff_t qz_ers_decode_utf8(const qz_ers_codec *codec, const unsigned char *src, size_t len,
                             unsigned char *dst, size_t size, int *replaced);

#ifdef __cplusplus
}
#endif

#endif
