// The straight paths from UTF-16LE and UTF-8 into the 7-bit codings (HZ,
// ISO-2022-JP): ASCII as it is, each run of double-byte characters as the
// coding's escape in, the pairs of the 94 x 94 set with bit 7 cleared, and
// the escape out. They write what the coding's encoder writes, for the
// plain case only (codec.h): a run is taken only when the path sees the
// ASCII character that closes it (the encoder closes a run before any
// ASCII and only then), so that the path ends in ASCII as it began, and
// the path stops before anything else the encoder must decide: a code
// point the set lacks or the coding writes otherwise (ISO-2022-JP's
// JIS-Roman, JIS X 0212, katakana), a surrogate, a four-byte UTF-8 form,
// output room that ends inside a run. An open run it cannot close it
// gives back whole.
//
// Where the CPU has AVX2, eight units a turn: each looked up in the set's
// table (unicode/narrow_units.h), and the one or two bytes of each, with
// an escape wherever a run begins or ends among them, placed with one
// shuffle from a table by the block's wide lanes and whether a run is
// open before it (at most 32 bytes: blocks that would take more, which
// only ISO-2022-JP's three-byte escapes between one-unit runs make, and
// blocks with anything else go one unit at a time). Sixteen ASCII units
// at once outside a run (as the double-byte encoders take them from
// UTF-16LE) measured slower here.
// From UTF-8 the text is decoded into units on the stack between runs of
// ASCII, which are copied (convert/utf8_blocks.h).
//
// A coding gives its form as a class with:
//   kEscape                the length of its escapes
//   kOpen[], kClose[]      the escapes into and out of a run
//   kDoubledTilde          whether "~" is written "~~" (HZ)
//   Writes(value)          whether the table value of a code point is a
//                          pair of a run
//   WritesLanes(values)    the same for eight 16-bit lanes (all ones where
//                          it is), on x86
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "convert/codec.h"
#include "convert/tables.h"
#include "convert/utf.h"
#include "convert/utf8_blocks.h"
#include "core/codespace.h"
#include "core/cpu_vectors.h"
#include "core/seven_bit_runs.h"
#include "unicode/narrow_units.h"

namespace qz::convert {

#ifdef QZ_X86

// For each block of eight units (index: 256 when a run is open before it,
// plus the lanes that are pairs as bits 0..7), the shuffle that writes it
// from its eight lanes (pairs high byte first) and the escapes (marked
// with bit 7: bytes 0.. of the escape vector are the escape out, kEscape..
// the escape in), and its length; 0 for blocks of more than 32 bytes.
template <std::size_t kEscape>
struct RunShuffles {
  alignas(32) unsigned char order[512][32];
  unsigned char length[512];
};

template <std::size_t kEscape>
constexpr RunShuffles<kEscape> MakeRunShuffles() {
  RunShuffles<kEscape> s{};
  for (unsigned index = 0; index < 512; ++index) {
    unsigned char order[8 * (2 + kEscape)]{};
    unsigned at = 0;
    bool run = index >= 256;
    for (unsigned k = 0; k < 8; ++k) {
      const bool pair = (index >> k & 1) != 0;
      if (pair != run) {
        for (std::size_t e = 0; e < kEscape; ++e)
          order[at++] = static_cast<unsigned char>(0x80 | ((pair ? kEscape : 0) + e));
        run = pair;
      }
      if (pair) order[at++] = static_cast<unsigned char>(2 * k + 1);
      order[at++] = static_cast<unsigned char>(2 * k);
    }
    if (at > 32) continue;
    for (unsigned j = 0; j < 32; ++j) s.order[index][j] = j < at ? order[j] : 0x80;
    s.length[index] = static_cast<unsigned char>(at);
  }
  return s;
}

template <std::size_t kEscape>
inline constexpr RunShuffles<kEscape> kRunShuffles = MakeRunShuffles<kEscape>();

// The lanes of eight table values that are pairs of a 94 x 94 set in EUC
// form (both bytes 0xA1..0xFE), all ones; as IsEucPairValue.
QZ_AVX2_HELPER inline __m128i EucPairLanes(__m128i values) {
  // Each byte less 0xA1 at most 0x5D, both bytes of a lane.
  const __m128i offset = _mm_sub_epi8(values, _mm_set1_epi8(static_cast<char>(0xA1)));
  const __m128i bytes_in = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(0x5D)), offset);
  return _mm_cmpeq_epi16(bytes_in, _mm_set1_epi16(-1));
}

struct BlocksDone {
  std::size_t i, w;
  bool in_run;
};

// Blocks of eight units from unit i, output byte w, while a block and its
// 32 bytes fit; stops before a block with a unit that is neither ASCII nor
// a pair of a run (HZ: a tilde too) or one longer than 32 bytes.
template <class Form>
QZ_AVX2_HELPER inline BlocksDone EncodeRunBlocks(const std::uint16_t *bmp, const std::uint8_t *units,
                                                 std::size_t n, std::uint8_t *out, std::size_t room,
                                                 std::size_t i, std::size_t w, bool in_run) {
  constexpr std::size_t kEscape = Form::kEscape;
  const RunShuffles<kEscape> &shuffles = kRunShuffles<kEscape>;
  alignas(16) unsigned char escape_bytes[16] = {};
  for (std::size_t e = 0; e < kEscape; ++e) {
    escape_bytes[e] = Form::kClose[e];
    escape_bytes[kEscape + e] = Form::kOpen[e];
  }
  const __m256i escapes =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(escape_bytes)));
  const __m256i marked = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m128i not_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
  while (n - i >= 8 && room - w >= 32) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + 2 * i));
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(u, not_ascii), _mm_setzero_si128());
    const __m128i v = _mm_blendv_epi8(LookUpUnits8(bmp, units + 2 * i), u, ascii);
    __m128i stop = _mm_andnot_si128(_mm_or_si128(ascii, Form::WritesLanes(v)), _mm_set1_epi16(-1));
    if constexpr (Form::kDoubledTilde) stop = _mm_or_si128(stop, _mm_cmpeq_epi16(u, _mm_set1_epi16('~')));
    if (_mm_movemask_epi8(stop) != 0) break;
    const unsigned pairs = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, ascii))) & 0xFF;
    const unsigned index = (in_run ? 256u : 0u) | pairs;
    const unsigned length = shuffles.length[index];
    if (length == 0) break;
    const __m256i bytes = _mm256_broadcastsi128_si256(_mm_and_si128(v, _mm_set1_epi16(0x7F7F)));
    const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i *>(shuffles.order[index]));
    const __m256i written = _mm256_or_si256(_mm256_shuffle_epi8(bytes, order),
                                            _mm256_shuffle_epi8(escapes, _mm256_xor_si256(order, marked)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + w), written);
    w += length;
    i += 8;
    in_run = pairs >> 7 != 0;
  }
  return {i, w, in_run};
}

#endif  // QZ_X86

struct UnitsDone {
  std::size_t read, written;
  bool ended;  // came to the end of the units (read short of it: an open run given back)
};

// Units (UTF-16LE) into the coding from ASCII to ASCII; a run open at the
// end is closed when ascii_next says that an ASCII character follows the
// units (and the room holds it, for the caller to write), else given back.
// kBlocks: with the AVX2 blocks.
template <class Form, bool kBlocks>
UnitsDone EncodeUnits(const std::uint16_t *bmp, const std::uint8_t *units, std::size_t n, bool ascii_next,
                      std::uint8_t *out, std::size_t room) {
  constexpr std::size_t kEscape = Form::kEscape;
  std::size_t i = 0, w = 0;
  bool in_run = false, ended = false;
  for (;;) {
#ifdef QZ_X86
    if constexpr (kBlocks) {
      const BlocksDone blocks = EncodeRunBlocks<Form>(bmp, units, n, out, room, i, w, in_run);
      i = blocks.i;
      w = blocks.w;
      in_run = blocks.in_run;
    }
#endif
    // After the blocks stop, the next eight units (or the last few) one
    // at a time.
    const std::size_t until = kBlocks && n - i >= 16 ? i + 8 : n;
    for (; i < until; ++i) {
      const unsigned c = Load16LE(units + 2 * i);
      if (c < 0x80) {
        const bool tilde = Form::kDoubledTilde && c == '~';
        if (room - w < (in_run ? kEscape : 0) + (tilde ? 2 : 1)) break;
        if (in_run) {
          for (std::size_t e = 0; e < kEscape; ++e) out[w++] = Form::kClose[e];
          in_run = false;
        }
        out[w++] = static_cast<std::uint8_t>(c);
        if (tilde) out[w++] = '~';
        continue;
      }
      const unsigned v = bmp[c];
      if (!Form::Writes(v) || room - w < (in_run ? 0 : kEscape) + 2) break;
      if (!in_run) {
        for (std::size_t e = 0; e < kEscape; ++e) out[w++] = Form::kOpen[e];
        in_run = true;
      }
      out[w] = static_cast<std::uint8_t>(v >> 8 & 0x7F);
      out[w + 1] = static_cast<std::uint8_t>(v & 0x7F);
      w += 2;
    }
    if (i < until) break;
    if (until == n) {
      ended = true;
      break;
    }
  }
  if (!in_run) return {i, w, ended};
  // Closed only with room for the ASCII character too (two bytes for a
  // tilde), which the caller then writes.
  if (ended && ascii_next && room - w >= kEscape + (Form::kDoubledTilde ? 2 : 1)) {
    for (std::size_t e = 0; e < kEscape; ++e) out[w++] = Form::kClose[e];
    return {n, w, true};
  }
  // Every unit of the open run is a pair (ASCII closes it), and the run
  // began after the first unit that is not one.
  std::size_t start = i;
  while (start > 0 && Load16LE(units + 2 * (start - 1)) >= 0x80) --start;
  return {start, w - 2 * (i - start) - kEscape, ended};
}

// The two straight paths of a form, from UTF-16LE and UTF-8, as walks over
// the steps of core/seven_bit_runs.h (ASCII copied 32 or 16 bytes a step;
// the AVX2 blocks with Avx2Runs).
template <class Form>
struct SevenBitEncoder {
#ifdef QZ_X86
  template <class Runs>
  static constexpr bool kBlocks = std::is_same_v<Runs, Avx2Runs>;
#else
  template <class Runs>
  static constexpr bool kBlocks = false;
#endif

  struct FromUtf16 {
    template <class Runs>
    static FastResult Run(const CodingData &d, const std::uint8_t *in, std::size_t size, std::uint8_t *out,
                          std::size_t room) {
      if (d.bmp == nullptr) return {0, 0};
      const UnitsDone done = EncodeUnits<Form, kBlocks<Runs>>(d.bmp, in, size / 2, false, out, room);
      return {2 * done.read, done.written};
    }
  };

  struct FromUtf8 {
    // ASCII copied up to the next byte of 0x80 or above (HZ: or tilde).
    using AsciiStops = RunStops<Form::kDoubledTilde ? '~' : 0x80, Form::kDoubledTilde ? '~' : 0x80, true>;

    template <class Runs>
    static FastResult Run(const CodingData &d, const std::uint8_t *in, std::size_t size, std::uint8_t *out,
                          std::size_t room) {
      constexpr std::size_t kUnits = 1024;
      alignas(32) std::uint16_t units[kUnits + 16];
      const auto *const unit_bytes = reinterpret_cast<const std::uint8_t *>(units);
      if (d.bmp == nullptr) return {0, 0};
      std::size_t i = 0, w = 0;
      for (;;) {
        const std::size_t fit = size - i < room - w ? size - i : room - w;
        const std::size_t ascii = Runs::template Plain<AsciiStops>(in + i, out + w, fit);
        i += ascii;
        w += ascii;
        if (i == size) return {i, w};
        if (Form::kDoubledTilde && in[i] == '~') {
          if (room - w < 2) return {i, w};
          out[w] = out[w + 1] = '~';
          w += 2;
          ++i;
          continue;
        }
        std::size_t n = 0, end = i;
#ifdef QZ_X86
        if constexpr (kBlocks<Runs>) {
          const Utf8Units decoded = Utf8ToUnitsAvx2(in, size, i, units, kUnits);
          n = decoded.written;
          end = decoded.read;
        }
#endif
        bool blocked = false;  // the units end before a character they cannot hold
        if (n == 0) {
          // One at a time: with the blocks, only where they take nothing
          // (the last few bytes, a window with a four-byte or bad form).
          const std::size_t few = kBlocks<Runs> ? 32 : kUnits;
          while (n < few && end < size) {
            char32_t c;
            const unsigned length = ReadUtf8(in + end, size - end, &c);
            if (length == 0 || c >= 0x10000) {
              blocked = true;
              break;
            }
            units[n++] = static_cast<std::uint16_t>(c);
            end += length;
          }
          if (n == 0) return {i, w};
        }
        const bool ascii_next = end < size && in[end] < 0x80;
        const UnitsDone done = EncodeUnits<Form, kBlocks<Runs>>(d.bmp, unit_bytes, n, ascii_next, out + w, room - w);
        w += done.written;
        if (done.read == n) {
          i = end;
          continue;
        }
        for (std::size_t k = 0; k < done.read; ++k) i += Utf8SequenceLength(in[i]);
        // A run given back because the units ended inside it goes on in
        // the next units.
        if (!done.ended || blocked || done.read == 0) return {i, w};
      }
    }
  };
};

// The paths of a form from UTF-8 and UTF-16LE with the steps of one loop,
// which the CPU must have (for the tests, whatever the CPU would choose).
template <class Form>
FastPaths SevenBitEncodePaths(RunLoop loop) {
  using Utf8 = typename SevenBitEncoder<Form>::FromUtf8;
  using Utf16 = typename SevenBitEncoder<Form>::FromUtf16;
#ifdef QZ_X86
  if (loop == RunLoop::kAvx2) return {nullptr, nullptr, FastestRuns<Utf8>::Avx2, FastestRuns<Utf16>::Avx2};
  if (loop == RunLoop::kSse2) return {nullptr, nullptr, FastestRuns<Utf8>::Sse2, FastestRuns<Utf16>::Sse2};
#endif
  return {nullptr, nullptr, Utf8::template Run<ByteRuns>, Utf16::template Run<ByteRuns>};
}

}  // namespace qz::convert
