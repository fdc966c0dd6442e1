// HZ (RFC 1843): ASCII with GB 2312 between "~{" and "~}". Its GB 2312
// characters come from the GB2312 table (QZCVGB.TAB, EUC-CN): a pair
// written in HZ is the EUC-CN pair with bit 7 cleared.
//
// Decoding: "~~" is a tilde, "~" and a line end (LF, or CR LF as CRLF text
// writes it) a soft line break that gives nothing; in GB mode pairs of
// 0x21..0x7E until "~}". A line end inside GB mode ends the run (a
// well-formed text closes it first; readers take the line end as the end
// of the run rather than lose the rest of the text). Bytes of 0x80 and up,
// any other "~" sequence, and a pair without a character are bad.
//
// Encoding: GB mode opened before a GB 2312 character and closed before
// any ASCII byte, so a line end never falls inside a run; "~" is written
// "~~". Lines are not folded (the folding encoder is the tool's).
//
// Straight paths to UTF-8 and UTF-16LE take ASCII and whole closed runs
// (below); those from UTF-8 and UTF-16LE write ASCII, tildes and each run
// the encoder would close (convert/seven_bit_encode.h).
//
// State: word[0] is 1 in GB mode, 0 in ASCII mode.

#include "convert/codec.h"
#include "convert/codecs.h"
#include "convert/seven_bit_encode.h"
#include "convert/seven_bit_pairs.h"
#include "convert/tables.h"
#include "core/seven_bit_runs.h"

namespace qz::convert {
namespace {

constexpr std::uint32_t kAscii = 0, kGb = 1;

bool InGbRange(unsigned b) { return b - 0x21 <= 0x7E - 0x21; }

DecodeResult Decode(CodecState &state, const CodingData &data, const std::uint8_t *in,
                    std::size_t size, char32_t *out, std::size_t room) {
  std::uint32_t &mode = state.word[0];
  std::size_t i = 0, w = 0;
  auto bad = [&](std::uint32_t length) { return DecodeResult{Decoded::kBad, i, w, length}; };
  while (i < size) {
    const unsigned c = in[i];
    if (c == '~') {
      if (i + 1 >= size) return {Decoded::kCut, i, w, 0};
      const unsigned d = in[i + 1];
      if (mode == kGb) {
        if (d != '}') return bad(1);
        mode = kAscii;
        i += 2;
        continue;
      }
      if (d == '~') {
        if (w == room) return {Decoded::kOutputFull, i, w, 0};
        out[w++] = U'~';
        i += 2;
      } else if (d == '{') {
        mode = kGb;
        i += 2;
      } else if (d == '\n') {
        i += 2;
      } else if (d == '\r') {
        if (i + 2 >= size) return {Decoded::kCut, i, w, 0};
        if (in[i + 2] != '\n') return bad(1);
        i += 3;
      } else {
        return bad(1);
      }
      continue;
    }
    if (c >= 0x80) return bad(1);
    if (mode == kGb) {
      if (c == '\n' || c == '\r') {
        if (w == room) return {Decoded::kOutputFull, i, w, 0};
        mode = kAscii;  // the run ends with its line
      } else {
        if (!InGbRange(c)) return bad(1);
        if (i + 1 >= size) return {Decoded::kCut, i, w, 0};
        const unsigned d = in[i + 1];
        if (!InGbRange(d)) return bad(1);
        const std::uint32_t cp = data.grid.At(c | 0x80, d | 0x80);
        if (cp == 0 || (cp & kPairFlag) != 0) return bad(2);
        if (w == room) return {Decoded::kOutputFull, i, w, 0};
        out[w++] = static_cast<char32_t>(cp);
        i += 2;
        continue;
      }
    }
    if (w == room) return {Decoded::kOutputFull, i, w, 0};
    out[w++] = static_cast<char32_t>(c);
    ++i;
  }
  return {Decoded::kDone, i, w, 0};
}

// ---- The straight paths to UTF-8 and UTF-16LE -------------------------------

// They start and end in ASCII mode: ASCII up to the next "~" (32 or 16
// bytes a step where the CPU has AVX2 or SSE2, core/seven_bit_runs.h),
// "~~", "~" LF, and whole runs "~{ ... ~}" of GB 2312 characters, each from
// the pair tables with one load. Anything else (a run the input cuts off or
// that holds a line end or a bad pair, "~" CR LF, a byte from 0x80) is
// left to Decode, which reports it.
using AsciiStops = RunStops<'~', '~', true>;
// In GB mode "~" is a shift only as a lead.
using GbStops = PairStops<RunStops<'~', '~', false>>;

template <bool kUtf16>
struct Straight {
  template <class Runs>
  static FastResult Run(const CodingData &data, const std::uint8_t *in, std::size_t size, std::uint8_t *out,
                       std::size_t room) {
    constexpr std::size_t kUnit = kUtf16 ? 2 : 1;
    std::size_t i = 0, w = 0;
    for (;;) {
      TakePlain<Runs, AsciiStops, kUtf16>(in, size, out, room, i, w);
      if (size - i < 2 || in[i] != '~') break;
      const unsigned d = in[i + 1];
      if (d == '~') {
        if (room - w < kUnit) break;
        out[w] = '~';
        if (kUtf16) out[w + 1] = 0;
        w += kUnit;
        i += 2;
        continue;
      }
      if (d == '\n') {
        i += 2;
        continue;
      }
      if (d != '{') break;
      // A run, taken only when it is closed: its pairs that fit the room,
      // up to the first that is none, then "~}".
      const std::size_t j = i + 2, fits = PairsFitting<kUtf16>(room - w);
      const std::size_t span = Runs::template PairSpan<GbStops>(in + j, size - j < fits ? size - j : fits);
      const PairsWritten pairs = WritePairs<kUtf16>(data, in + j, span, out + w);
      const std::size_t end = j + span;
      if (pairs.read != span || size - end < 2 || in[end] != '~' || in[end + 1] != '}') break;
      i = end + 2;
      w += pairs.written;
    }
    return {i, w};
  }
};

// ---- The straight paths from UTF-8 and UTF-16LE -----------------------------

// GB mode between "~{" and "~}", "~" written "~~" (convert/seven_bit_encode.h).
struct HzForm {
  static constexpr std::size_t kEscape = 2;
  static constexpr unsigned char kOpen[kEscape] = {'~', '{'}, kClose[kEscape] = {'~', '}'};
  static constexpr bool kDoubledTilde = true;
  static bool Writes(unsigned value) { return IsEucPairValue(value); }
#ifdef QZ_X86
  QZ_AVX2_HELPER static __m128i WritesLanes(__m128i values) { return EucPairLanes(values); }
#endif
};

constexpr FastPaths kStraightPaths = {FastestRuns<Straight<false>>::Run, FastestRuns<Straight<true>>::Run,
                                      FastestRuns<SevenBitEncoder<HzForm>::FromUtf8>::Run,
                                      FastestRuns<SevenBitEncoder<HzForm>::FromUtf16>::Run};

EncodeResult Encode(CodecState &state, const CodingData &data, const char32_t *in,
                    std::size_t count, std::uint8_t *out, std::size_t room) {
  std::uint32_t &mode = state.word[0];
  std::size_t r = 0, w = 0;
  for (; r < count; ++r) {
    const char32_t cp = in[r];
    if (cp < 0x80) {
      const std::size_t need = (mode == kGb ? 2 : 0) + (cp == U'~' ? 2 : 1);
      if (room - w < need) return {Encoded::kOutputFull, r, w};
      if (mode == kGb) {
        out[w++] = '~';
        out[w++] = '}';
        mode = kAscii;
      }
      out[w++] = static_cast<std::uint8_t>(cp);
      if (cp == U'~') out[w++] = '~';
      continue;
    }
    const unsigned pair = EucPairOf(data, cp);
    if (pair == 0) return {Encoded::kUnmappable, r, w};
    const std::size_t need = (mode == kAscii ? 2 : 0) + 2;
    if (room - w < need) return {Encoded::kOutputFull, r, w};
    if (mode == kAscii) {
      out[w++] = '~';
      out[w++] = '{';
      mode = kGb;
    }
    out[w++] = static_cast<std::uint8_t>((pair >> 8) & 0x7F);
    out[w++] = static_cast<std::uint8_t>(pair & 0x7F);
  }
  return {Encoded::kDone, r, w};
}

EncodeResult Finish(CodecState &state, const CodingData &, std::uint8_t *out, std::size_t room) {
  if (state.word[0] == kAscii) return {Encoded::kDone, 0, 0};
  if (room < 2) return {Encoded::kOutputFull, 0, 0};
  out[0] = '~';
  out[1] = '}';
  state.word[0] = kAscii;
  return {Encoded::kDone, 0, 2};
}

}  // namespace

FastPaths HZEncodePathsWith(RunLoop loop) { return SevenBitEncodePaths<HzForm>(loop); }

// "~{" and a pair, or "~}" and "~~": 4 bytes at most for one code point.
const Codec kHZCodec = {Decode, Encode, nullptr, nullptr, Finish, "QZCVGB.TAB", 4, 2, '?', &kStraightPaths};

}  // namespace qz::convert
