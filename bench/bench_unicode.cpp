// DBCS2Unicode and Unicode2DBCS against memcpy, iconv (through the
// platform's code-page service, which is iconv on Linux) and ICU's
// converters for the same code page, over text of 1 KB to 16 MB per
// coding, and the cost of a 16-byte call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "qzdbcs32.h"
#include "unicode/unicode_table.h"
#if __has_include(<unicode/ucnv.h>)
#include <unicode/ucnv.h>
#define QZ_HAVE_ICU 1
#endif

namespace {

struct CodingInfo {
  int coding;
  int cp;
  const char *icu;
};
const CodingInfo kCodings[] = {{DBCODE_GB, 936, "windows-936"},
                               {DBCODE_BIG5, 950, "windows-950"},
                               {DBCODE_SHIFTJIS, 932, "windows-932"},
                               {DBCODE_KS, 949, "windows-949"}};

// Text of about size bytes: the coding's characters in code order, one
// ASCII letter after every eight.
std::vector<unsigned char> Text(int coding, std::size_t size) {
  std::vector<unsigned char> chars;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      unsigned char pair[3] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail), 0};
      unsigned short u[2];
      if (coding != DBCODE_SHIFTJIS && (lead < 0xA1 || trail < 0xA1)) continue;
      if (coding == DBCODE_SHIFTJIS && ((lead > 0x9F && lead < 0xE0) || lead > 0xEF || trail == 0x7F || trail > 0xFC))
        continue;
      if (DBCS2Unicode(coding, pair, 2, u, 1) == 1 && u[0] != 0xFFFD && u[0] > 0x2200) {
        chars.push_back(static_cast<unsigned char>(lead));
        chars.push_back(static_cast<unsigned char>(trail));
      }
    }
  }
  std::vector<unsigned char> text;
  text.reserve(size + 2);
  std::size_t i = 0;
  while (text.size() + 2 <= size) {
    if (i % 16 == 15) text.push_back('a');
    text.push_back(chars[i % chars.size()]);
    text.push_back(chars[(i + 1) % chars.size()]);
    i += 2;
  }
  return text;
}

std::vector<unsigned short> Units(const std::vector<unsigned char> &text, int coding) {
  std::vector<unsigned char> src(text);
  std::vector<unsigned short> units(text.size() + 1);
  int n = DBCS2Unicode(coding, src.data(), static_cast<int>(src.size()), units.data(),
                       static_cast<int>(text.size()));
  units.resize(static_cast<std::size_t>(n));
  return units;
}

const CodingInfo &Info(const benchmark::State &state) {
  return kCodings[static_cast<std::size_t>(state.range(0))];
}
std::size_t Size(const benchmark::State &state) { return static_cast<std::size_t>(state.range(1)); }

// ---- coding -> UTF-16 ---------------------------------------------------

void BM_ToUnicode_Library(benchmark::State &state) {
  auto text = Text(Info(state).coding, Size(state));
  std::vector<unsigned short> units(text.size() + 1);
  for (auto _ : state) {
    int n = DBCS2Unicode(Info(state).coding, text.data(), static_cast<int>(text.size()),
                         units.data(), static_cast<int>(text.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ToUnicode_Iconv(benchmark::State &state) {
  auto text = Text(Info(state).coding, Size(state));
  std::vector<unsigned short> units(text.size() + 1);
  for (auto _ : state) {
    int n = qz::platform::MultiByteToUtf16(Info(state).cp, text.data(), static_cast<int>(text.size()),
                                           units.data(), static_cast<int>(text.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Memcpy(benchmark::State &state) {
  std::vector<unsigned char> a(Size(state), 'a'), b(Size(state));
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}

#ifdef QZ_HAVE_ICU
void BM_ToUnicode_ICU(benchmark::State &state) {
  auto text = Text(Info(state).coding, Size(state));
  std::vector<UChar> units(text.size() + 1);
  UErrorCode err = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(Info(state).icu, &err);
  for (auto _ : state) {
    err = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(cnv, units.data(), static_cast<int32_t>(units.size()),
                              reinterpret_cast<const char *>(text.data()),
                              static_cast<int32_t>(text.size()), &err);
    benchmark::DoNotOptimize(n);
  }
  ucnv_close(cnv);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
#endif

// ---- UTF-16 -> coding; bytes processed are the coding's bytes -----------

void BM_FromUnicode_Library(benchmark::State &state) {
  auto text = Text(Info(state).coding, Size(state));
  auto units = Units(text, Info(state).coding);
  std::vector<unsigned char> out(text.size() + 8);
  for (auto _ : state) {
    int n = Unicode2DBCS(Info(state).coding, units.data(), static_cast<int>(units.size()),
                         out.data(), static_cast<int>(text.size() + 4));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_FromUnicode_Iconv(benchmark::State &state) {
  auto text = Text(Info(state).coding, Size(state));
  auto units = Units(text, Info(state).coding);
  std::vector<unsigned char> out(text.size() + 8);
  for (auto _ : state) {
    int n = qz::platform::Utf16ToMultiByte(Info(state).cp, units.data(), static_cast<int>(units.size()),
                                           out.data(), static_cast<int>(out.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

#ifdef QZ_HAVE_ICU
void BM_FromUnicode_ICU(benchmark::State &state) {
  auto text = Text(Info(state).coding, Size(state));
  auto units = Units(text, Info(state).coding);
  std::vector<char> out(text.size() + 8);
  UErrorCode err = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(Info(state).icu, &err);
  for (auto _ : state) {
    err = U_ZERO_ERROR;
    int32_t n = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()),
                                reinterpret_cast<const UChar *>(units.data()),
                                static_cast<int32_t>(units.size()), &err);
    benchmark::DoNotOptimize(n);
  }
  ucnv_close(cnv);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
#endif

// ---- the cost of finding the table: 16-byte calls ------------------------

void BM_Small16_ToUnicode(benchmark::State &state) {
  auto text = Text(Info(state).coding, 16);
  unsigned short units[17];
  for (auto _ : state) {
    int n = DBCS2Unicode(Info(state).coding, text.data(), 16, units, 16);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 16));
}

void BM_Small16_FromUnicode(benchmark::State &state) {
  auto text = Text(Info(state).coding, 16);
  auto units = Units(text, Info(state).coding);
  unsigned char out[16 + 8];
  for (auto _ : state) {
    int n = Unicode2DBCS(Info(state).coding, units.data(), static_cast<int>(units.size()), out, 20);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 16));
}

void Sizes(benchmark::internal::Benchmark *b) {
  for (int c = 0; c < 4; ++c)
    for (int64_t size : {int64_t{1} << 10, int64_t{1} << 16, int64_t{1} << 20, int64_t{16} << 20})
      b->Args({c, size});
}
void Codings(benchmark::internal::Benchmark *b) {
  for (int c = 0; c < 4; ++c) b->Args({c, 16});
}

BENCHMARK(BM_Memcpy)->Args({0, 1 << 10})->Args({0, 16 << 20});
BENCHMARK(BM_ToUnicode_Library)->Apply(Sizes);
BENCHMARK(BM_ToUnicode_Iconv)->Apply(Sizes);
BENCHMARK(BM_FromUnicode_Library)->Apply(Sizes);
BENCHMARK(BM_FromUnicode_Iconv)->Apply(Sizes);
#ifdef QZ_HAVE_ICU
BENCHMARK(BM_ToUnicode_ICU)->Apply(Sizes);
BENCHMARK(BM_FromUnicode_ICU)->Apply(Sizes);
#endif
BENCHMARK(BM_Small16_ToUnicode)->Apply(Codings);
BENCHMARK(BM_Small16_FromUnicode)->Apply(Codings);

}  // namespace
