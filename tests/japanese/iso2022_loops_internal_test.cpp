// Conv_ISO2022_To_EUC_Str's loops (bytes, SSE2, AVX2: core/seven_bit_runs.h)
// against the loop they replaced (previous_iso2022_loop.h, kept word for
// word), over real ISO-2022-JP text and random bytes made mostly of escape
// sequences, shifts and line ends, at every alignment of source and output,
// from many starting points and at every length up to a few hundred bytes
// (the length bounds what is written too), with bytes after the length
// before the terminating zero, with and without brackets, into a separate
// area and in place, with each coding current. Buffers are of exactly the
// size the routine may use, and the whole of each is compared, so a byte
// written past the result counts as a difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "coding_guard.h"
#include "exact_buffer.h"
#include "japanese/japanese.h"
#include "previous_iso2022_loop.h"
#include "qzdbcs32.h"
#include "seven_bit_loops.h"

namespace {

using qz::RunLoop;
using seven_bit_loops::Bytes;
using seven_bit_loops::kLoops;
using seven_bit_loops::LoopName;
using seven_bit_loops::Outcome;

struct Piece {
  std::size_t from, length, after;  // `after` bytes of text follow the length, then a zero
  std::size_t align, out_align;
  int brackets;
  bool in_place;
};

template <typename Fn>
Outcome Decode(Fn decode, const Bytes &text, const Piece &p) {
  const std::size_t source_size = p.length + p.after + 1;
  const std::size_t output_size = p.length + (p.brackets != 0 ? 4 : 2);
  if (p.in_place) {
    ExactBuffer<> buffer(p.align + std::max(source_size, output_size));
    std::memset(buffer.data(), 0xEE, buffer.size());
    std::memcpy(buffer.data() + p.align, text.data() + p.from, p.length + p.after);
    buffer[p.align + p.length + p.after] = 0;
    unsigned char *s = buffer.data() + p.align;
    const int r = decode(s, s, static_cast<int>(p.length), p.brackets);
    return {r, Bytes(buffer.data(), buffer.data() + buffer.size())};
  }
  ExactBuffer<> source(p.align + source_size), output(p.out_align + output_size);
  std::memcpy(source.data() + p.align, text.data() + p.from, p.length + p.after);
  source[p.align + p.length + p.after] = 0;
  std::memset(output.data(), 0xEE, output.size());
  const int r = decode(source.data() + p.align, output.data() + p.out_align, static_cast<int>(p.length),
                       p.brackets);
  return {r, Bytes(output.data(), output.data() + output.size())};
}

class Iso2022Loops : public CodingTest {};

TEST_F(Iso2022Loops, DecodeAsBefore) {
  std::mt19937 rng(1468);
  const std::vector<Bytes> texts = {seven_bit_loops::RealText("iso2022jp", 48u << 10),
                                    seven_bit_loops::RandomText(rng, 8192, "\x1b\x1b\x1b$$((BBJ@K)\x0e\x0f\n"),
                                    seven_bit_loops::RandomText(rng, 8192, "\x1b$(B")};
  ASSERT_GT(texts[0].size(), 4096u) << "no real ISO-2022-JP text";
  for (int coding : {DBCODE_EUCJIS, DBCODE_GB, DBCODE_SHIFTJIS, DBCODE_BIG5}) {
    SetDBCoding(coding);
    for (RunLoop loop : kLoops) {
      if (!qz::HasRunLoop(loop)) continue;
      const auto mine = [loop](unsigned char *s, unsigned char *d, int length, int brackets) {
        return qz::Iso2022ToEucUsing(loop, s, d, length, brackets);
      };
      int cases = 0, differ = 0;
      auto compare = [&](const Bytes &text, const Piece &p, std::size_t t) {
        const Outcome a = Decode(mine, text, p);
        const Outcome b = Decode(qz_previous::Conv_ISO2022_To_EUC_Str, text, p);
        ++cases;
        if ((a.result != b.result || a.buffer != b.buffer) && ++differ <= 5)
          ADD_FAILURE() << LoopName(loop) << ", coding " << coding << ", text " << t << ": align " << p.align
                        << " from " << p.from << " length " << p.length << " after " << p.after
                        << (p.brackets != 0 ? " brackets" : "") << (p.in_place ? " in place" : "") << ": "
                        << a.result << " bytes against " << b.result;
      };
      for (std::size_t t = 0; t < texts.size(); ++t) {
        const Bytes &text = texts[t];
        for (std::size_t align = 0; align < 32; ++align) {
          for (int k = 0; k < 24; ++k) {
            Piece p{};
            p.from = k == 0 ? 0 : rng() % 4096;
            p.length = k == 0 ? text.size() : k < 20 ? rng() % 96 : rng() % 8192;
            if (p.from + p.length > text.size()) p.length = text.size() - p.from;
            p.after = std::min<std::size_t>(rng() % 4, text.size() - p.from - p.length);
            p.align = align;
            p.out_align = (align * 7 + 3) % 32;
            p.brackets = static_cast<int>(rng() % 2);
            for (bool in_place : {false, true}) {
              p.in_place = in_place;
              compare(text, p, t);
            }
          }
        }
        // Every length from the start of the text, the rest of it behind.
        for (std::size_t n = 0; n <= 300 && n + 3 <= text.size(); ++n)
          compare(text, Piece{0, n, 3, n % 32, 0, static_cast<int>(n % 2), false}, t);
      }
      EXPECT_EQ(differ, 0) << LoopName(loop) << ", coding " << coding << ": " << differ << " of " << cases
                           << " cases differ";
    }
  }
}

}  // namespace
