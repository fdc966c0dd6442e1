// HZ decoding (HZ to GB) and the 7-bit encoder (GB to HZ), against memcpy,
// iconv and ICU in the same process, over 16 MB of Chinese text (hanzi of
// the first level, punctuation, ASCII words and line ends). Every step
// writes into a separate buffer, as the peers do.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#if __has_include(<unicode/ucnv.h>)
#include <unicode/ucnv.h>
// Set only when the ICU header is found; it gates both the ICU functions and their registrations,
// so a build without ICU still runs the other comparisons.
#define QZ_HAVE_ICU 1
#endif

#include "bench_support.h"
#include "platform/peers.h"
#include "qzdbcs32.h"

namespace {

// A lower bound on the GB text, tested between runs: the last run and word may overshoot it by up
// to 69 bytes.
constexpr std::size_t kSize = 16u << 20;

// The same text in both codings, built in step; hz is longer by the four marker bytes of each run.
struct Texts {
  std::vector<unsigned char> gb, hz;
};

// Deterministic text: runs of 2..30 GB characters (hanzi rows 0xB0..0xD7
// and some punctuation of row 0xA1) between ASCII words; every line ends
// outside a run, as HZ writers do.
const Texts &Corpus() {
  // Built once, on the first call, and shared read-only; a benchmark that needs a terminator
  // copies its text first.
  static const Texts texts = [] {
    Texts t;
    // The fixed seed and plain remainders give the same text with every standard library, which
    // the standard distributions would not promise.
    std::mt19937 rng(1843);
    std::size_t column = 0;
    while (t.gb.size() < kSize) {
      const int run = 2 + static_cast<int>(rng() % 29);
      t.hz.insert(t.hz.end(), {'~', '{'});
      for (int i = 0; i < run; ++i) {
        const bool mark = rng() % 12 == 0;
        int lead = mark ? 0xA1 : 0xB0 + static_cast<int>(rng() % 40);
        // Drawn in a separate statement after lead, so the order of the rng calls is fixed.
        int trail = mark ? 0xA2 + static_cast<int>(rng() % 30) : 0xA1 + static_cast<int>(rng() % 94);
        t.gb.push_back(static_cast<unsigned char>(lead));
        t.gb.push_back(static_cast<unsigned char>(trail));
        // HZ carries the pair with the high bits cleared: B0 A1 becomes 30 21. Lead bytes stay
        // within 21..57, so no pair can look like the closing "~}".
        t.hz.push_back(static_cast<unsigned char>(lead & 0x7F));
        t.hz.push_back(static_cast<unsigned char>(trail & 0x7F));
      }
      t.hz.insert(t.hz.end(), {'~', '}'});
      column += static_cast<std::size_t>(run) * 2;
      std::string word = " word" + std::to_string(rng() % 1000) + ",";
      // Only run bytes count towards the column: runs of 20 and 11 characters give 40, then 62,
      // and the second word ends the line.
      if (column > 60) {
        word += "\n";
        column = 0;
      }
      t.gb.insert(t.gb.end(), word.begin(), word.end());
      t.hz.insert(t.hz.end(), word.begin(), word.end());
    }
    return t;
  }();
  return texts;
}

void BM_Memcpy(benchmark::State &state) { MemcpyOf(state, Corpus().hz); }

void BM_LibraryHzToGb(benchmark::State &state) {
  std::vector<unsigned char> src(Corpus().hz);
  // Taken before the zero is appended, so the length passed on excludes it.
  const int len = static_cast<int>(src.size());
  src.push_back(0);
  std::vector<unsigned char> out(src.size() + 2);
  // The coding is process-wide state, so the previous value is put back after the loop for the
  // benchmarks that follow.
  const int saved = SetDBCoding(DBCODE_GB);
  for (auto _ : state) benchmark::DoNotOptimize(Conv_HZ_To_Internal_Str(src.data(), out.data(), len));
  SetDBCoding(saved);
  SetBytes(state, src.size() - 1);
}

// Same setup as BM_LibraryHzToGb, so the two figures differ only by the routine called.
void BM_LibraryHzToGbLoose(benchmark::State &state) {
  std::vector<unsigned char> src(Corpus().hz);
  const int len = static_cast<int>(src.size());
  src.push_back(0);
  std::vector<unsigned char> out(src.size() + 2);
  const int saved = SetDBCoding(DBCODE_GB);
  for (auto _ : state) benchmark::DoNotOptimize(Conv_HZ_To_GB_Str(src.data(), out.data(), len, 0));
  SetDBCoding(saved);
  SetBytes(state, src.size() - 1);
}

// The encoder in chunk mode through a 64 KiB buffer, as a mail sender
// drives it.
void BM_LibraryGbToHz(benchmark::State &state) {
  std::vector<unsigned char> src(Corpus().gb);
  src.push_back(0);  // the readable byte past the text
  const unsigned char *end = src.data() + src.size() - 1;
  // The shortest run, two characters, grows from 4 bytes to 8 with its markers; ASCII words keep
  // their length.
  std::vector<unsigned char> out(src.size() * 2 + 16);
  std::vector<unsigned char> chunk(64 * 1024);
  const int saved = SetDBCoding(DBCODE_GB);
  for (auto _ : state) {
    const unsigned char *pos = src.data();
    unsigned char *dst = out.data();
    while (pos < end) {
      // Holds the room on entry and the bytes written on return, so it must be set again for each
      // chunk.
      int inout = static_cast<int>(chunk.size());
      pos = Conv_CurrentCode_To_7Bit(DBCODE_GB, pos, static_cast<int>(end - pos), chunk.data(), &inout);
      // Gathering the chunks is part of the timed work.
      std::memcpy(dst, chunk.data(), static_cast<std::size_t>(inout));
      dst += inout;
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetDBCoding(saved);
  SetBytes(state, src.size() - 1);
}

void IconvRun(benchmark::State &state, const char *to, const char *from,
              const std::vector<unsigned char> &in) {
  // Opened outside the loop, so finding the converter is not timed.
  qz::platform::peers::Iconv cd(to, from);
  if (!cd.ok()) {
    state.SkipWithError("iconv has no converter for this pair");
    return;
  }
  std::vector<char> out(in.size() * 2 + 16);
  for (auto _ : state) {
    if (cd.Convert(in.data(), in.size(), out.data(), out.size()) < 0) {
      state.SkipWithError("iconv failed");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, in.size());
}

void BM_IconvHzToGb(benchmark::State &state) { IconvRun(state, "GB2312", "HZ", Corpus().hz); }
void BM_IconvGbToHz(benchmark::State &state) { IconvRun(state, "HZ", "GB2312", Corpus().gb); }

#ifdef QZ_HAVE_ICU
void IcuRun(benchmark::State &state, const char *to, const char *from,
            const std::vector<unsigned char> &in) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter *target = ucnv_open(to, &err);
  UConverter *source = ucnv_open(from, &err);
  if (U_FAILURE(err)) {
    state.SkipWithError("ucnv_open failed");
    return;
  }
  std::vector<char> out(in.size() * 2 + 16);
  std::vector<UChar> pivot(64 * 1024);
  for (auto _ : state) {
    // ucnv_convertEx advances all these pointers, so each iteration starts them afresh; equal
    // pivot pointers mean an empty pivot.
    const char *src = reinterpret_cast<const char *>(in.data());
    char *dst = out.data();
    UChar *pivot_source = pivot.data(), *pivot_target = pivot.data();
    err = U_ZERO_ERROR;
    // The two true arguments reset both converters, so no shift state carries over between
    // iterations, and flush them, as the input is complete.
    ucnv_convertEx(target, source, &dst, out.data() + out.size(), &src, src + in.size(), pivot.data(),
                   &pivot_source, &pivot_target, pivot.data() + pivot.size(), true, true, &err);
    if (U_FAILURE(err)) {
      state.SkipWithError(u_errorName(err));
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  ucnv_close(target);
  ucnv_close(source);
  SetBytes(state, in.size());
}

void BM_IcuHzToGb(benchmark::State &state) { IcuRun(state, "GB2312", "HZ", Corpus().hz); }
void BM_IcuGbToHz(benchmark::State &state) { IcuRun(state, "HZ", "GB2312", Corpus().gb); }
BENCHMARK(BM_IcuHzToGb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuGbToHz)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryHzToGb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryHzToGbLoose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvHzToGb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryGbToHz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvGbToHz)->Unit(benchmark::kMillisecond);

}  // namespace
