// UTF-8, UTF-16LE, UTF-16BE and UTF-16 (byte order from a BOM).
//
// Bad sequences follow the Unicode Standard's "maximal subpart" practice
// (as the WHATWG decoders and ICU do): a lead byte with the continuation
// bytes that may still follow it is one bad sequence, and the first byte
// that cannot continue it starts afresh. A BOM at the start of the input is
// dropped unless QZ_KEEP_BOM; QZ_WRITE_BOM starts the output with one.
#include <cstring>

#include "convert/codec.h"
#include "convert/codecs.h"
#include "convert/utf.h"
#include "core/codespace.h"
#include "qzconv.h"

namespace qz::convert {
namespace {

// Decoder state word 0: a BOM may still come (nothing decoded yet).
// UTF-16 word 1: 1 once the byte order is known, word 2: 1 for big-endian.
// Encoder state word 0: a BOM is still to be written.
constexpr unsigned kAtStart = 0;

void InitDecoder(CodecState &state, std::uint32_t flags) {
  state.word[kAtStart] = (flags & QZ_KEEP_BOM) != 0 ? 0u : 1u;
}
void InitUtf16Decoder(CodecState &state, std::uint32_t flags) {
  InitDecoder(state, flags);
  state.word[3] = (flags & QZ_KEEP_BOM) != 0 ? 1u : 0u;  // keep a BOM that decides the order
  state.word[kAtStart] = 1;
}
void InitEncoder(CodecState &state, std::uint32_t flags) {
  state.word[kAtStart] = (flags & QZ_WRITE_BOM) != 0 ? 1u : 0u;
}
void InitUtf16Encoder(CodecState &state, std::uint32_t) { state.word[kAtStart] = 1; }

DecodeResult DecodeUtf8(CodecState &state, const CodingData &, const std::uint8_t *in,
                        std::size_t size, char32_t *out, std::size_t room) {
  std::size_t i = 0, n = 0;
  while (i < size) {
    if (n == room) return {Decoded::kOutputFull, i, n, 0};
    unsigned b = in[i];
    if (b < 0x80) {
      // ASCII runs without the general path.
      std::size_t limit = size - i < room - n ? size - i : room - n;
      std::size_t k = 0;
      while (k < limit && in[i + k] < 0x80) {
        out[n + k] = in[i + k];
        ++k;
      }
      i += k;
      n += k;
      state.word[kAtStart] = 0;
      continue;
    }
    unsigned length = Utf8SequenceLength(b);
    if (length == 0) return {Decoded::kBad, i, n, 1};
    unsigned low, high;
    Utf8SecondRange(b, &low, &high);
    char32_t c = b & (0x7F >> length);
    unsigned k = 1;
    for (; k < length; ++k) {
      if (i + k >= size) return {Decoded::kCut, i, n, 0};
      unsigned t = in[i + k];
      if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) return {Decoded::kBad, i, n, k};
      c = c << 6 | (t & 0x3F);
    }
    i += length;
    if (c == 0xFEFF && state.word[kAtStart] != 0) {
      state.word[kAtStart] = 0;
      continue;
    }
    state.word[kAtStart] = 0;
    out[n++] = c;
  }
  return {Decoded::kDone, i, n, 0};
}

EncodeResult EncodeUtf8(CodecState &state, const CodingData &, const char32_t *in,
                        std::size_t count, std::uint8_t *out, std::size_t room) {
  std::size_t i = 0, w = 0;
  if (count > 0 && state.word[kAtStart] != 0) {
    if (room < 3) return {Encoded::kOutputFull, 0, 0};
    out[0] = 0xEF;
    out[1] = 0xBB;
    out[2] = 0xBF;
    w = 3;
    state.word[kAtStart] = 0;
  }
  for (; i < count; ++i) {
    char32_t c = in[i];
    if (c < 0x80 && w < room) {
      out[w++] = static_cast<std::uint8_t>(c);
      continue;
    }
    if (!IsScalarValue(c)) return {Encoded::kUnmappable, i, w};
    if (room - w < Utf8Length(c)) return {Encoded::kOutputFull, i, w};
    w += PutUtf8(c, out + w);
  }
  return {Encoded::kDone, i, w};
}

// ---- UTF-16 --------------------------------------------------------------

unsigned Unit(const std::uint8_t *p, bool big_endian) {
  return big_endian ? Load16BE(p) : Load16LE(p);
}

DecodeResult DecodeUtf16(CodecState &state, const std::uint8_t *in, std::size_t size,
                         char32_t *out, std::size_t room, bool big_endian) {
  std::size_t i = 0, n = 0;
  while (i < size) {
    if (n == room) return {Decoded::kOutputFull, i, n, 0};
    if (size - i < 2) return {Decoded::kCut, i, n, 0};
    unsigned u = Unit(in + i, big_endian);
    if (u < 0xD800 || u > 0xDFFF) {
      i += 2;
      if (u == 0xFEFF && state.word[kAtStart] != 0) {
        state.word[kAtStart] = 0;
        continue;
      }
      state.word[kAtStart] = 0;
      out[n++] = u;
      continue;
    }
    if (IsLowSurrogate(u)) return {Decoded::kBad, i, n, 2};  // a low surrogate alone
    if (size - i < 4) return {Decoded::kCut, i, n, 0};
    unsigned v = Unit(in + i + 2, big_endian);
    if (!IsLowSurrogate(v)) return {Decoded::kBad, i, n, 2};  // a high one alone
    out[n++] = FromSurrogates(u, v);
    state.word[kAtStart] = 0;
    i += 4;
  }
  return {Decoded::kDone, i, n, 0};
}

DecodeResult DecodeUtf16LE(CodecState &state, const CodingData &, const std::uint8_t *in,
                           std::size_t size, char32_t *out, std::size_t room) {
  return DecodeUtf16(state, in, size, out, room, false);
}
DecodeResult DecodeUtf16BE(CodecState &state, const CodingData &, const std::uint8_t *in,
                           std::size_t size, char32_t *out, std::size_t room) {
  return DecodeUtf16(state, in, size, out, room, true);
}

// UTF-16 with the byte order from a BOM: FE FF big-endian, FF FE (or no
// BOM) little-endian, as iconv reads it.
DecodeResult DecodeUtf16Marked(CodecState &state, const CodingData &, const std::uint8_t *in,
                               std::size_t size, char32_t *out, std::size_t room) {
  std::size_t skip = 0;
  if (state.word[1] == 0) {
    if (size < 2) return {size == 0 ? Decoded::kDone : Decoded::kCut, 0, 0, 0};
    state.word[1] = 1;
    state.word[2] = in[0] == 0xFE && in[1] == 0xFF ? 1u : 0u;
    // The BOM that decided the order is dropped unless kept.
    if (state.word[3] == 0 && ((in[0] == 0xFE && in[1] == 0xFF) || (in[0] == 0xFF && in[1] == 0xFE)))
      skip = 2;
    state.word[kAtStart] = 0;
  }
  DecodeResult r = DecodeUtf16(state, in + skip, size - skip, out, room, state.word[2] != 0);
  r.read += skip;
  return r;
}

template <bool kBigEndian>
EncodeResult EncodeUtf16(CodecState &state, const CodingData &, const char32_t *in,
                         std::size_t count, std::uint8_t *out, std::size_t room) {
  auto put = [&](unsigned u, std::size_t at) {
    out[at + (kBigEndian ? 0 : 1)] = static_cast<std::uint8_t>(u >> 8);
    out[at + (kBigEndian ? 1 : 0)] = static_cast<std::uint8_t>(u & 0xFF);
  };
  std::size_t i = 0, w = 0;
  if (count > 0 && state.word[kAtStart] != 0) {
    if (room < 2) return {Encoded::kOutputFull, 0, 0};
    put(0xFEFF, 0);
    w = 2;
    state.word[kAtStart] = 0;
  }
  for (; i < count; ++i) {
    // Eight code points of the BMP (none a surrogate) at a time, with one
    // test for the eight: most text is nothing else.
    while (count - i >= 8 && room - w >= 16) {
      std::uint32_t wide = 0, surrogate = 0;
      unsigned char units[16];
      for (std::size_t k = 0; k < 8; ++k) {
        const std::uint32_t c = in[i + k];
        wide |= c;
        surrogate |= static_cast<std::uint32_t>(c - 0xD800 < 0x800);
        Store16LE(units + 2 * k, static_cast<std::uint16_t>(kBigEndian ? (c >> 8 & 0xFF) | (c & 0xFF) << 8 : c));
      }
      if ((wide >> 16 | surrogate) != 0) break;
      std::memcpy(out + w, units, sizeof units);
      i += 8;
      w += 16;
    }
    if (i == count) break;
    char32_t c = in[i];
    if (!IsScalarValue(c)) return {Encoded::kUnmappable, i, w};
    if (c < 0x10000) {
      if (room - w < 2) return {Encoded::kOutputFull, i, w};
      put(c, w);
      w += 2;
    } else {
      if (room - w < 4) return {Encoded::kOutputFull, i, w};
      put(HighSurrogate(c), w);
      put(LowSurrogate(c), w + 2);
      w += 4;
    }
  }
  return {Encoded::kDone, i, w};
}

}  // namespace

const Codec kUtf8Codec = {DecodeUtf8, EncodeUtf8, InitDecoder, InitEncoder, nullptr, nullptr,
                          4 + 3, 0, 0xFFFD};
const Codec kUtf16LECodec = {DecodeUtf16LE, EncodeUtf16<false>, InitDecoder, InitEncoder, nullptr,
                             nullptr, 4 + 2, 0, 0xFFFD};
const Codec kUtf16BECodec = {DecodeUtf16BE, EncodeUtf16<true>, InitDecoder, InitEncoder, nullptr,
                             nullptr, 4 + 2, 0, 0xFFFD};
const Codec kUtf16Codec = {DecodeUtf16Marked, EncodeUtf16<false>, InitUtf16Decoder,
                           InitUtf16Encoder, nullptr, nullptr, 4 + 2, 0, 0xFFFD};

}  // namespace qz::convert
