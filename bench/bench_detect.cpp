// Speed of the two detectors over 16 MiB of text in each coding, cut into
// pieces as callers hand them in, against memcpy of the same buffer in the
// same run. The text is the tests' samples, converted from UTF-8 with ICU
// and repeated. Counters: bytes_per_second, and memcpy_ratio = time of the
// detector per byte / time of memcpy per byte. The Reference benchmarks run
// the first, byte-at-a-time form of the stateless detector (kept with the
// tests) on the same input, for comparison in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unicode/ucnv.h>

#include "qzdbcs32.h"
#include "../tests/detect/stateless_reference.h"

namespace {

constexpr std::size_t kTextSize = 16u << 20;

struct Coding {
  const char *name, *sample, *converter;
  int id;
};
constexpr Coding kCodings[] = {
    {"gb", "zh_hans", "GB2312", DBCODE_GB},
    {"big5", "zh_hant", "Big5", DBCODE_BIG5},
    {"sjis", "ja", "Shift_JIS", DBCODE_SHIFTJIS},
    {"eucjp", "ja", "EUC-JP", DBCODE_EUCJIS},
};

std::string ReadSample(const char *name) {
  std::ifstream in(std::string(QZ_DATA_DIR) + "/../tests/detect/samples/" + name + ".txt",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// kTextSize bytes of the sample in the coding, then a terminating zero.
const std::vector<unsigned char> &Text(const Coding &coding) {
  static std::map<std::string, std::vector<unsigned char>> cache;
  auto &text = cache[coding.name];
  if (!text.empty()) return text;
  std::string utf8 = ReadSample(coding.sample);
  std::string encoded(utf8.size() * 2 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_convert(coding.converter, "UTF-8", encoded.data(), static_cast<int32_t>(encoded.size()),
                           utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status) || n <= 0) encoded = "sample missing ";
  else encoded.resize(static_cast<std::size_t>(n));
  text.reserve(kTextSize + 1);
  while (text.size() < kTextSize) {
    std::size_t take = std::min(encoded.size(), kTextSize - text.size());
    text.insert(text.end(), encoded.begin(), encoded.begin() + static_cast<long>(take));
  }
  text.push_back(0);
  return text;
}

// Time per byte of memcpy over kTextSize bytes: as the Memcpy benchmark
// measured it in this run (it runs first), else measured here once.
double g_memcpy_ns_per_byte = 0;

double MemcpyNsPerByte() {
  if (g_memcpy_ns_per_byte > 0) return g_memcpy_ns_per_byte;
  static const double ns = [] {
    std::vector<unsigned char> from(kTextSize, 0x5A), to(kTextSize);
    double best = 1e30;
    for (int i = 0; i < 20; ++i) {
      auto start = std::chrono::steady_clock::now();
      std::memcpy(to.data(), from.data(), kTextSize);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
      std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
    }
    return best / static_cast<double>(kTextSize);
  }();
  return ns;
}

template <typename Body>
double Measure(benchmark::State &state, std::size_t bytes, Body body) {
  double ns = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    body();
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    ns += took.count();
  }
  const double per_byte = ns / static_cast<double>(state.iterations()) / static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
  state.counters["memcpy_ratio"] = per_byte / MemcpyNsPerByte();
  return per_byte;
}

void BM_Memcpy(benchmark::State &state) {
  std::vector<unsigned char> from(kTextSize, 0x5A), to(kTextSize);
  std::memcpy(to.data(), from.data(), kTextSize);  // fault the pages in first
  g_memcpy_ns_per_byte = 0;
  double per_byte = Measure(state, kTextSize, [&] {
    std::memcpy(to.data(), from.data(), kTextSize);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  });
  g_memcpy_ns_per_byte = per_byte;
  state.counters["memcpy_ratio"] = 1.0;
}

// The stateless detector on every piece of the text (the byte after each
// piece is the next byte of the text).
using StatelessRoutine = int (*)(int, const unsigned char *, int);

void BM_Stateless(benchmark::State &state, const Coding &coding, StatelessRoutine detect) {
  const auto &text = Text(coding);
  const auto piece = static_cast<std::size_t>(state.range(0));
  Measure(state, kTextSize, [&] {
    int accepted = 0;
    for (std::size_t p = 0; p < kTextSize; p += piece)
      accepted += detect(coding.id, text.data() + p, static_cast<int>(std::min(piece, kTextSize - p)));
    benchmark::DoNotOptimize(accepted);
  });
}

// One call over the whole text that never decides: every byte is scanned.
// GB text after one low-trail pair, which bars the early yes; plain ASCII.
void BM_StatelessWholeUndecided(benchmark::State &state, const char *what, StatelessRoutine detect) {
  static std::vector<unsigned char> gb, ascii;
  std::vector<unsigned char> &text = std::string(what) == "gb" ? gb : ascii;
  if (text.empty()) {
    if (&text == &gb) {
      text = Text(kCodings[0]);
      text[0] = 0xB0;
      text[1] = 0x41;
    } else {
      const char line[] = "The quick brown fox jumps over the lazy dog, 0123456789.\n";
      while (text.size() < kTextSize) text.insert(text.end(), line, line + sizeof line - 1);
      text.resize(kTextSize);
      text.push_back(0);
    }
  }
  Measure(state, kTextSize, [&] {
    benchmark::DoNotOptimize(detect(DBCODE_GB, text.data(), static_cast<int>(kTextSize)));
  });
}

// The positional detector in mode 2 on consecutive pieces laid out in rows.
void BM_Positional(benchmark::State &state, const Coding &coding) {
  const auto &text = Text(coding);
  const auto piece = static_cast<std::size_t>(state.range(0));
  Measure(state, kTextSize, [&] {
    int accepted = 0;
    for (std::size_t p = 0; p < kTextSize; p += piece) {
      int x = static_cast<int>(p % 640), y = static_cast<int>(p / 640 % 100000) * 16;
      accepted += DbcsIsCurrentCode2(coding.id, text.data() + p,
                                     static_cast<int>(std::min(piece, kTextSize - p)), x, y, 1, 2);
    }
    benchmark::DoNotOptimize(accepted);
  });
}

const int registered = [] {
  benchmark::RegisterBenchmark("Memcpy", BM_Memcpy)->Unit(benchmark::kMillisecond);
  const std::pair<const char *, StatelessRoutine> stateless[] = {
      {"Stateless", DbcsIsCurrentCode}, {"StatelessReference", stateless_reference::Detect}};
  for (const auto &[name, detect] : stateless) {
    for (const auto &coding : kCodings) {
      benchmark::RegisterBenchmark((std::string(name) + "/" + coding.name).c_str(), BM_Stateless, coding, detect)
          ->Arg(16)->Arg(64)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);
    }
  }
  for (const auto &[name, detect] : stateless) {
    for (const char *what : {"gb", "ascii"})
      benchmark::RegisterBenchmark((std::string(name) + "WholeUndecided/" + what).c_str(),
                                   BM_StatelessWholeUndecided, what, detect)
          ->Unit(benchmark::kMillisecond);
  }
  for (const auto &coding : kCodings) {
    benchmark::RegisterBenchmark((std::string("Positional/") + coding.name).c_str(), BM_Positional, coding)
        ->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace
