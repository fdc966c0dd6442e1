// ASCII, ISO-8859-1 and Windows-1252.
//
// Windows-1252 follows the code page's mapping file (and iconv): the five
// bytes 81, 8D, 8F, 90 and 9D have no character and are bad sequences, not
// the C1 controls the WHATWG decoder gives them; A0..FF are ISO-8859-1.
#include "convert/codec.h"
#include "convert/codecs.h"

namespace qz::convert {
namespace {

// Windows-1252 bytes 80..9F (from Python's cp1252 codec; 0: no character).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// The byte of c in Windows-1252, or -1.
int Windows1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kWindows1252High[i] != 0 && kWindows1252High[i] == c) return 0x80 + i;
  return -1;
}

// Bytes below `limit` are their own code points; Windows-1252 maps 80..9F
// through its table.
template <unsigned kLimit, bool kWindows>
DecodeResult DecodeSingle(CodecState &, const CodingData &, const std::uint8_t *in,
                          std::size_t size, char32_t *out, std::size_t room) {
  std::size_t n = size < room ? size : room;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned b = in[i];
    if (kWindows && b >= 0x80 && b < 0xA0) {
      char16_t c = kWindows1252High[b - 0x80];
      if (c == 0) return {Decoded::kBad, i, i, 1};
      out[i] = c;
      continue;
    }
    if (b >= kLimit) return {Decoded::kBad, i, i, 1};
    out[i] = b;
  }
  return {n == size ? Decoded::kDone : Decoded::kOutputFull, n, n, 0};
}

template <unsigned kLimit, bool kWindows>
EncodeResult EncodeSingle(CodecState &, const CodingData &, const char32_t *in,
                          std::size_t count, std::uint8_t *out, std::size_t room) {
  std::size_t n = count < room ? count : room;
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = in[i];
    int b = kWindows ? Windows1252Byte(c) : (c < kLimit ? static_cast<int>(c) : -1);
    if (b < 0) return {Encoded::kUnmappable, i, i};
    out[i] = static_cast<std::uint8_t>(b);
  }
  return {n == count ? Encoded::kDone : Encoded::kOutputFull, n, n};
}

}  // namespace

const Codec kAsciiCodec = {DecodeSingle<0x80, false>, EncodeSingle<0x80, false>, nullptr, nullptr,
                           nullptr, nullptr, 1, 0, '?'};
const Codec kLatin1Codec = {DecodeSingle<0x100, false>, EncodeSingle<0x100, false>, nullptr,
                            nullptr, nullptr, nullptr, 1, 0, '?'};
const Codec kWindows1252Codec = {DecodeSingle<0x100, true>, EncodeSingle<0x100, true>, nullptr,
                                 nullptr, nullptr, nullptr, 1, 0, '?'};

}  // namespace qz::convert
