// DBCS2Unicode and Unicode2DBCS against memcpy, iconv and ICU's converters
// for the same code page, in the same process, over text of 1 KB to 64 MB
// per coding, and the cost of a 16-byte call (finding the mapped table).
//
// The peers are measured the way a careful caller uses them: iconv with
// one descriptor opened before the loop and reset per conversion, ICU with
// one converter opened before the loop (ucnv_toUChars / ucnv_fromUChars
// reset it per call). The text is made of characters that the library and
// iconv both convert, so that no peer takes an error path.
//
// bench/unicode_ratios.py turns the JSON output into the ratios.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/peers.h"
#include "qzdbcs32.h"
#include "unicode/unicode_table.h"
#if __has_include(<unicode/ucnv.h>)
#include <unicode/ucnv.h>

using namespace qz;
#define QZ_HAVE_ICU 1
#endif

namespace {

struct CodingInfo {
  int coding;
  const char *iconv;
  const char *icu;
};
const CodingInfo kCodings[] = {{DBCODE_GB, "CP936", "windows-936"},
                               {DBCODE_BIG5, "CP950", "windows-950"},
                               {DBCODE_SHIFTJIS, "CP932", "windows-932"},
                               {DBCODE_KS, "CP949", "windows-949"}};

using Iconv = qz::platform::peers::Iconv;

// The coding's double-byte characters above U+2200 in code order that the
// library's table and iconv convert to the same unit.
std::vector<unsigned char> Characters(const CodingInfo &info) {
  Iconv cd("UTF-16LE", info.iconv);
  std::vector<unsigned char> chars;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      unsigned char pair[3] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail), 0};
      unsigned short u[2] = {0, 0}, peer[2] = {0, 0};
      if (DBCS2Unicode(info.coding, pair, 2, u, 1) != 1 || u[0] == 0xFFFD || u[0] <= 0x2200)
        continue;
      if (!cd.ok() || cd.Convert(pair, 2, peer, 2) < 0 || peer[0] != u[0]) continue;
      chars.push_back(pair[0]);
      chars.push_back(pair[1]);
    }
  }
  return chars;
}

// Text of size bytes: the characters in code order, an ASCII letter after
// every eighth.
std::vector<unsigned char> Text(const CodingInfo &info, std::size_t size) {
  static std::vector<unsigned char> chars[4];
  auto &c = chars[&info - kCodings];
  if (c.empty()) c = Characters(info);
  std::vector<unsigned char> text;
  text.reserve(size);
  std::size_t i = 0;
  while (text.size() < size) {
    if (i % 16 == 14 || text.size() + 2 > size) {
      text.push_back('a');
      if (text.size() == size) break;
    }
    text.push_back(c[i % c.size()]);
    text.push_back(c[(i + 1) % c.size()]);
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

// The library's figures count only when its table is there.
bool TablePresent(benchmark::State &state, int direction) {
  if (Conv_SelectUnicodeTable(Info(state).coding, direction)) return true;
  state.SkipWithError("table file not found");
  return false;
}

void BM_Memcpy(benchmark::State &state) {
  std::vector<unsigned char> a(Size(state), 'a'), b(Size(state));
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}

// ---- coding -> UTF-16; bytes processed are the coding's bytes -----------

void BM_ToUnicode_Library(benchmark::State &state) {
  if (!TablePresent(state, CODING_TO_UNICODE)) return;
  auto text = Text(Info(state), Size(state));
  std::vector<unsigned short> units(text.size() + 1);
  for (auto _ : state) {
    int n = DBCS2Unicode(Info(state).coding, text.data(), static_cast<int>(text.size()),
                         units.data(), static_cast<int>(text.size()));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ToUnicode_Iconv(benchmark::State &state) {
  auto text = Text(Info(state), Size(state));
  std::vector<unsigned short> units(text.size() + 1);
  Iconv cd("UTF-16LE", Info(state).iconv);
  if (!cd.ok()) return state.SkipWithError("iconv_open failed");
  for (auto _ : state) {
    if (cd.Convert(text.data(), text.size(), units.data(), units.size() * 2) < 0)
      return state.SkipWithError("iconv failed");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

#ifdef QZ_HAVE_ICU
void BM_ToUnicode_ICU(benchmark::State &state) {
  auto text = Text(Info(state), Size(state));
  std::vector<UChar> units(text.size() + 1);
  UErrorCode err = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(Info(state).icu, &err);
  if (U_FAILURE(err)) return state.SkipWithError("ucnv_open failed");
  for (auto _ : state) {
    err = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(cnv, units.data(), static_cast<int32_t>(units.size()),
                              reinterpret_cast<const char *>(text.data()),
                              static_cast<int32_t>(text.size()), &err);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  ucnv_close(cnv);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
#endif

// ---- UTF-16 -> coding; bytes processed are the coding's bytes -----------

void BM_FromUnicode_Library(benchmark::State &state) {
  if (!TablePresent(state, UNICODE_TO_CODING)) return;
  auto text = Text(Info(state), Size(state));
  auto units = Units(text, Info(state).coding);
  std::vector<unsigned char> out(text.size() + 8);
  for (auto _ : state) {
    int n = Unicode2DBCS(Info(state).coding, units.data(), static_cast<int>(units.size()),
                         out.data(), static_cast<int>(text.size() + 4));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_FromUnicode_Iconv(benchmark::State &state) {
  auto text = Text(Info(state), Size(state));
  auto units = Units(text, Info(state).coding);
  std::vector<unsigned char> out(text.size() + 8);
  Iconv cd(Info(state).iconv, "UTF-16LE");
  if (!cd.ok()) return state.SkipWithError("iconv_open failed");
  for (auto _ : state) {
    if (cd.Convert(units.data(), units.size() * 2, out.data(), out.size()) < 0)
      return state.SkipWithError("iconv failed");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

#ifdef QZ_HAVE_ICU
void BM_FromUnicode_ICU(benchmark::State &state) {
  auto text = Text(Info(state), Size(state));
  auto units = Units(text, Info(state).coding);
  std::vector<char> out(text.size() + 8);
  UErrorCode err = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(Info(state).icu, &err);
  if (U_FAILURE(err)) return state.SkipWithError("ucnv_open failed");
  for (auto _ : state) {
    err = U_ZERO_ERROR;
    int32_t n = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()),
                                reinterpret_cast<const UChar *>(units.data()),
                                static_cast<int32_t>(units.size()), &err);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  ucnv_close(cnv);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
#endif

// ---- the cost of finding the table: 16-byte calls ------------------------

void BM_Small16_ToUnicode(benchmark::State &state) {
  if (!TablePresent(state, CODING_TO_UNICODE)) return;
  auto text = Text(Info(state), 16);
  unsigned short units[17];
  for (auto _ : state) {
    int n = DBCS2Unicode(Info(state).coding, text.data(), 16, units, 16);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 16));
}

// Calls that alternate between two codings: each one maps the other
// coding's table and, towards UTF-16, makes its pair table afresh.
void BM_Switch16_ToUnicode(benchmark::State &state) {
  const CodingInfo &first = kCodings[0], &second = kCodings[1];
  auto a = Text(first, 16), b = Text(second, 16);
  unsigned short units[17];
  for (auto _ : state) {
    benchmark::DoNotOptimize(DBCS2Unicode(first.coding, a.data(), 16, units, 16));
    benchmark::DoNotOptimize(DBCS2Unicode(second.coding, b.data(), 16, units, 16));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2));
}

void BM_Small16_FromUnicode(benchmark::State &state) {
  if (!TablePresent(state, UNICODE_TO_CODING)) return;
  auto text = Text(Info(state), 16);
  auto units = Units(text, Info(state).coding);
  unsigned char out[16 + 8];
  for (auto _ : state) {
    int n = Unicode2DBCS(Info(state).coding, units.data(), static_cast<int>(units.size()), out, 20);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 16));
}

constexpr int64_t kSizes[] = {int64_t{1} << 10, int64_t{64} << 10, int64_t{1} << 20,
                              int64_t{16} << 20, int64_t{64} << 20};

void Sizes(benchmark::internal::Benchmark *b) {
  for (int c = 0; c < 4; ++c)
    for (int64_t size : kSizes) b->Args({c, size});
}
void MemcpySizes(benchmark::internal::Benchmark *b) {
  for (int64_t size : kSizes) b->Args({0, size});
}
void Codings(benchmark::internal::Benchmark *b) {
  for (int c = 0; c < 4; ++c) b->Args({c, 16});
}

BENCHMARK(BM_Memcpy)->Apply(MemcpySizes);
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
BENCHMARK(BM_Switch16_ToUnicode);

}  // namespace
