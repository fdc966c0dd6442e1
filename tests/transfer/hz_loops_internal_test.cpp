// Conv_HZ_To_Internal_Str's loops (bytes, SSE2, AVX2: core/seven_bit_runs.h)
// against the loop they replaced (previous_hz_loop.h, kept word for word),
// over real HZ text and random bytes made mostly of "~", braces and line
// ends, at every alignment of source and output, from many starting points
// and at every length up to a few hundred bytes, into a separate area and
// in place, with GB and with Big5 current. Buffers are of exactly the size
// the routine may use, and the whole of each is compared, so a byte written
// past the result counts as a difference.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "coding_guard.h"
#include "exact_buffer.h"
#include "previous_hz_loop.h"
#include "qzdbcs32.h"
#include "seven_bit_loops.h"
#include "transfer/hz_decode.h"

namespace {

using qz::RunLoop;
using seven_bit_loops::Bytes;
using seven_bit_loops::kLoops;
using seven_bit_loops::LoopName;
using seven_bit_loops::Outcome;

// Decodes text[from, from + n) with the source at `align` and the output at
// `out_align` bytes into their buffers, or in place.
template <typename Fn>
Outcome Decode(Fn decode, const Bytes &text, std::size_t from, std::size_t n, std::size_t align,
               std::size_t out_align, bool in_place) {
  if (in_place) {
    ExactBuffer<> buffer(align + n + 1);
    std::memset(buffer.data(), 0xEE, buffer.size());
    std::memcpy(buffer.data() + align, text.data() + from, n);
    unsigned char *p = buffer.data() + align;
    const int r = decode(p, p, static_cast<int>(n));
    return {r, Bytes(buffer.data(), buffer.data() + buffer.size())};
  }
  ExactBuffer<> source(align + n), output(out_align + n + 1);
  std::memcpy(source.data() + align, text.data() + from, n);
  std::memset(output.data(), 0xEE, output.size());
  const int r = decode(source.data() + align, output.data() + out_align, static_cast<int>(n));
  return {r, Bytes(output.data(), output.data() + output.size())};
}

class HzLoops : public CodingTest {};

TEST_F(HzLoops, DecodeAsBefore) {
  std::mt19937 rng(1843);
  std::vector<Bytes> texts = {seven_bit_loops::RealText("hz", 48u << 10),
                              seven_bit_loops::RandomText(rng, 8192, "~~~{}\n\r"),
                              seven_bit_loops::RandomText(rng, 8192, "~{}")};
  ASSERT_GT(texts[0].size(), 4096u) << "no real HZ text";
  // Big5 output needs the GB/Big5 table.
  SetDBCoding(DBCODE_BIG5);
  unsigned char probe[] = {0xD6, 0xD0};
  const bool big5 = Conv_GB_To_Big5_Str(probe, probe + 2) == 1;
  EXPECT_TRUE(big5) << "QZB2G.TAB not found: Big5 output not compared";
  for (int coding : {DBCODE_GB, DBCODE_BIG5}) {
    if (coding == DBCODE_BIG5 && !big5) continue;
    SetDBCoding(coding);
    for (RunLoop loop : kLoops) {
      if (!qz::HasRunLoop(loop)) continue;
      const auto mine = [loop](unsigned char *s, unsigned char *d, int len) {
        return qz::HzToInternalUsing(loop, s, d, len);
      };
      int cases = 0, differ = 0;
      for (std::size_t t = 0; t < texts.size(); ++t) {
        const Bytes &text = texts[t];
        for (std::size_t align = 0; align < 32; ++align) {
          const std::size_t out_align = (align * 7 + 3) % 32;
          for (int k = 0; k < 48; ++k) {
            const std::size_t from = k == 0 ? 0 : rng() % 4096;
            std::size_t n = k == 0 ? text.size() : k < 40 ? rng() % 96 : rng() % 8192;
            if (from + n > text.size()) n = text.size() - from;
            for (bool in_place : {false, true}) {
              const Outcome a = Decode(mine, text, from, n, align, out_align, in_place);
              const Outcome b = Decode(qz_previous::Conv_HZ_To_Internal_Str, text, from, n, align, out_align, in_place);
              ++cases;
              if (a.result != b.result || a.buffer != b.buffer) {
                if (++differ <= 5)
                  ADD_FAILURE() << LoopName(loop) << ", coding " << coding << ", text " << t << ": align "
                                << align << " from " << from << " n " << n << (in_place ? " in place" : "")
                                << ": " << a.result << " bytes against " << b.result;
              }
            }
          }
        }
        // Every length from the start of the text.
        for (std::size_t n = 0; n <= 300 && n <= text.size(); ++n) {
          const Outcome a = Decode(mine, text, 0, n, n % 32, 0, false);
          const Outcome b = Decode(qz_previous::Conv_HZ_To_Internal_Str, text, 0, n, n % 32, 0, false);
          ++cases;
          if ((a.result != b.result || a.buffer != b.buffer) && ++differ <= 5)
            ADD_FAILURE() << LoopName(loop) << ", coding " << coding << ", text " << t << ": length " << n;
        }
      }
      EXPECT_EQ(differ, 0) << LoopName(loop) << ", coding " << coding << ": " << differ << " of " << cases
                           << " cases differ";
    }
  }
}

}  // namespace
