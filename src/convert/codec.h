// The codec interface of the conversion API.
//
// Every coding is one decoder (bytes -> code points) and one encoder (code
// points -> bytes). A converter joins the decoder of its source with the
// encoder of its target through a block of code points (the pivot), so a
// codec knows nothing of the other side, of policies, offsets, issue
// reports or chunk seams: the converter (converter.cpp) does all of that.
//
// A codec's state lives in the converter (CodecState, a few plain words the
// codec gives meaning to; all zero is the initial state unless the codec's
// init function says otherwise). Tables are read through the CodingData the
// converter loaded for the coding (tables.h); codecs keep no state of their
// own anywhere else, so converters are independent and thread-safe.
//
// Adding a coding: write its decode and encode functions (and init/finish
// when it has shift states) in a file of its own under src/convert/,
// declare its Codec in codecs.h, and give it a row in registry.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qz::convert {

struct CodingData;  // tables.h

// Words of state a codec keeps between calls, held by the converter.
struct CodecState {
  std::uint32_t word[4];
};

// The longest byte sequence of one character (or escape sequence) in any
// coding: a decoder that meets a cut character hands back at most this
// many bytes, which the converter keeps until the next chunk.
inline constexpr std::size_t kMaxSequence = 8;
// The most code points one character decodes to (Big5-HKSCS has pairs
// that decode to a letter and a combining mark).
inline constexpr std::size_t kMaxDecodedPerCharacter = 2;

// ---- Decoders ----------------------------------------------------------

enum class Decoded {
  kDone,        // all of the input taken
  kOutputFull,  // the next character's code points do not fit in the room left
  kBad,         // in[read .. read + bad_length) is no character of the coding
  kCut,         // in[read .. size) begins a character that the input cuts off
};

struct DecodeResult {
  Decoded status;
  std::size_t read;         // bytes taken: whole characters (and escapes) only
  std::size_t written;      // code points written
  std::uint32_t bad_length; // kBad: length of the bad sequence, at least 1
};

// Decodes in[0 .. size) into out[0 .. room) and stops at the first of the
// four cases above. room may be as small as 1 (the converter finds where a
// character begins by decoding again with a room that ends there), so a
// character whose code points do not all fit is left for the next call.
//
// Rules every decoder keeps:
//  - `state` always describes the input up to `read`: whole characters and
//    escape sequences only. A bad sequence does not change it.
//  - A bad sequence never takes a byte that cannot continue it: for a
//    double-byte coding a lead byte followed by a byte that is no trail is
//    a bad sequence of length 1, and the byte after it is decoded on its
//    own (a newline stays a newline).
//  - kCut only for a true prefix of a character (size - read < kMaxSequence):
//    the converter keeps those bytes and calls again with them and the next
//    chunk joined; at the end of the input it reports them as truncated.
//  - Code points written are scalar values: never a surrogate, never above
//    U+10FFFF.
//  - The same state and input give the same result (the converter decodes
//    a block again to find the offset of an unmappable character).
using DecodeFn = DecodeResult (*)(CodecState &state, const CodingData &data,
                                  const std::uint8_t *in, std::size_t size, char32_t *out,
                                  std::size_t room);

// ---- Encoders ----------------------------------------------------------

enum class Encoded {
  kDone,         // all of the code points taken
  kOutputFull,   // the next code point's bytes do not fit in the room left
  kUnmappable,   // in[read] has no form in the coding; nothing of it written
};

struct EncodeResult {
  Encoded status;
  std::size_t read;     // code points taken
  std::size_t written;  // bytes written
};

// Encodes in[0 .. count) into out[0 .. room), any room from 1 on. Values
// that are no scalar value (surrogates, above U+10FFFF) are kUnmappable.
// An encoder may take a code point into its state and write it later (a
// letter that may be followed by a combining mark it forms a pair with),
// counting it as read; it writes such a held code point before anything
// that follows it (before returning kUnmappable for the next one too), and
// at the latest in its finish function.
using EncodeFn = EncodeResult (*)(CodecState &state, const CodingData &data,
                                  const char32_t *in, std::size_t count, std::uint8_t *out,
                                  std::size_t room);

// At the end of the text: writes what brings the output back to its
// initial state (an escape back to ASCII) and any held code point.
// kOutputFull, with nothing written, when that does not fit in room.
using FinishFn = EncodeResult (*)(CodecState &state, const CodingData &data,
                                  std::uint8_t *out, std::size_t room);

// Sets up the state of a new or reset converter; `flags` are the
// converter's QZ_* flags (QZ_KEEP_BOM, QZ_WRITE_BOM, ...).
using InitFn = void (*)(CodecState &state, std::uint32_t flags);

// ---- Fast paths ----------------------------------------------------------

// A codec may also convert straight to or from UTF-8 and UTF-16LE, without
// the pivot, for the plain case only: it takes whole characters from the
// start of `in` while each is a character of both sides (no bad sequence,
// nothing unmappable, nothing cut, nothing it would keep in its state, room
// enough) and stops before the first that is not, which the converter's
// general path then takes; stopping early is always allowed. The converter
// uses a fast path only while the states of both sides are all zero, and a
// fast path leaves them so. For a to_* path `in` is the coding's bytes and
// `out` UTF-8 or UTF-16LE; for a from_* path the other way round.
struct FastResult {
  std::size_t read, written;
};
using FastFn = FastResult (*)(const CodingData &data, const std::uint8_t *in, std::size_t size,
                              std::uint8_t *out, std::size_t room);
struct FastPaths {
  FastFn to_utf8, to_utf16le, from_utf8, from_utf16le;
};

// ---- The codec ---------------------------------------------------------

struct Codec {
  DecodeFn decode;
  EncodeFn encode;
  InitFn init_decoder;    // null: all-zero state
  InitFn init_encoder;    // null: all-zero state
  FinishFn finish;        // null: nothing to write at the end
  // The table file the codec reads through CodingData, or null.
  const char *table_file;
  // The most bytes one code point can take in this coding, shift
  // sequences included (sizes the converter's overflow buffer).
  unsigned max_bytes_per_code_point;
  // The most bytes a finish call writes.
  unsigned max_finish_bytes;
  // The code point written for a bad or unmappable sequence under
  // QZ_POLICY_REPLACE: U+FFFD for the Unicode forms, '?' for the others.
  char32_t substitute;
  // Optional straight paths to and from UTF-8 and UTF-16LE.
  const FastPaths *fast = nullptr;
};

}  // namespace qz::convert
