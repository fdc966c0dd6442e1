// The steps of core/seven_bit_runs.h that only the conversion API's
// straight paths use (the plain steps storing whole vectors, PairSpan):
// the SSE2 and AVX2 loops against the byte loops, over random bytes made
// mostly of shift bytes and pairs, at every length up to 150 bytes and
// from every offset in a vector, into outputs of exactly the bytes a step
// may write (the whole of each compared, so a byte written past counts).
// The stateful straight-path tests cover the steps on the fastest loops
// only; these cover every loop the CPU has.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/seven_bit_runs.h"
#include "exact_buffer.h"
#include "seven_bit_loops.h"

namespace {

using qz::RunLoop;
using seven_bit_loops::Bytes;
using seven_bit_loops::kLoops;
using seven_bit_loops::LoopName;

using EscStops = qz::RunStops<0x1B, 0x1B, true>;
using TildeStops = qz::RunStops<'~', '~', true>;
using GbPairs = qz::PairStops<qz::RunStops<'~', '~', false>>;
// Leads that end a run: two bytes that are pair bytes too.
using OtherPairs = qz::PairStops<qz::RunStops<'(', '$', false>>;

template <class Stops>
struct Span {
  template <class Runs>
  static std::size_t Run(const unsigned char *s, std::size_t n) {
    return Runs::template PairSpan<Stops>(s, n);
  }
};
template <class Stops, bool kWide>
struct Plain {
  template <class Runs>
  static std::size_t Run(const unsigned char *s, unsigned char *d, std::size_t n) {
    return kWide ? Runs::template PlainWide<Stops, true>(s, d, n) : Runs::template Plain<Stops, true>(s, d, n);
  }
};

template <class Walk, class... Args>
auto With(RunLoop loop, Args... args) {
#ifdef QZ_X86
  if (loop == RunLoop::kAvx2) return qz::FastestRuns<Walk>::template Avx2<Args...>(args...);
  if (loop == RunLoop::kSse2) return qz::FastestRuns<Walk>::template Sse2<Args...>(args...);
#endif
  return Walk::template Run<qz::ByteRuns>(args...);
}

Bytes Random(std::mt19937 &rng, std::size_t n) {
  // Pair bytes, shift bytes, line ends; the helper adds high bytes and zeros.
  return seven_bit_loops::RandomText(rng, n, "\x1b~~{}$(B!#0VP&A\x7E\x21\x7F\n");
}

template <class Stops>
void CheckSpans(const Bytes &text, const char *name) {
  for (std::size_t from = 0; from < 34 && from < text.size(); ++from) {
    for (std::size_t n = 0; from + n <= text.size() && n <= 150; ++n) {
      ExactBuffer<> s(n);
      if (n != 0) std::memcpy(s.data(), text.data() + from, n);
      const std::size_t want = With<Span<Stops>>(RunLoop::kBytes, static_cast<const unsigned char *>(s.data()), n);
      for (RunLoop loop : kLoops) {
        if (!qz::HasRunLoop(loop)) continue;
        const std::size_t span = With<Span<Stops>>(loop, static_cast<const unsigned char *>(s.data()), n);
        ASSERT_EQ(span, want) << name << " " << LoopName(loop) << " from " << from << " n " << n;
      }
    }
  }
}

template <class Stops, bool kWide>
void CheckPlain(const Bytes &text, const char *name) {
  for (std::size_t from = 0; from < 34 && from < text.size(); ++from) {
    for (std::size_t n = 0; from + n <= text.size() && n <= 150; ++n) {
      ExactBuffer<> s(n);
      if (n != 0) std::memcpy(s.data(), text.data() + from, n);
      const std::size_t unit = kWide ? 2 : 1;
      ExactBuffer<> want(unit * n);
      const std::size_t k =
          With<Plain<Stops, kWide>>(RunLoop::kBytes, static_cast<const unsigned char *>(s.data()), want.data(), n);
      for (RunLoop loop : kLoops) {
        if (!qz::HasRunLoop(loop)) continue;
        ExactBuffer<> got(unit * n);
        const std::size_t took =
            With<Plain<Stops, kWide>>(loop, static_cast<const unsigned char *>(s.data()), got.data(), n);
        ASSERT_EQ(took, k) << name << " " << LoopName(loop) << " from " << from << " n " << n;
        ASSERT_EQ(std::memcmp(got.data(), want.data(), unit * k), 0)
            << name << " " << LoopName(loop) << " from " << from << " n " << n;
      }
    }
  }
}

TEST(SevenBitSteps, VectorLoopsAgreeWithTheByteLoops) {
  std::mt19937 rng(7);
  for (int t = 0; t < 6; ++t) {
    const Bytes text = Random(rng, 200);
    CheckSpans<GbPairs>(text, "pairs, ~ leads");
    CheckSpans<OtherPairs>(text, "pairs, ( and $ leads");
    CheckPlain<EscStops, false>(text, "plain to ESC");
    CheckPlain<TildeStops, true>(text, "wide to ~");
  }
}

// A long run of pairs, cut at every length: the span is every whole pair.
TEST(SevenBitSteps, SpansOfLongRuns) {
  Bytes run;
  for (int k = 0; k < 80; ++k) run.insert(run.end(), {'0', '~'});
  run.push_back('~');  // a lead that ends the run
  run.push_back('}');
  for (std::size_t n = 0; n <= run.size(); ++n) {
    const std::size_t want = n < 160 ? n & ~std::size_t{1} : 160;
    for (RunLoop loop : kLoops) {
      if (!qz::HasRunLoop(loop)) continue;
      const std::size_t span = With<Span<GbPairs>>(loop, static_cast<const unsigned char *>(run.data()), n);
      EXPECT_EQ(span, want) << LoopName(loop) << " n " << n;
    }
  }
}

}  // namespace
