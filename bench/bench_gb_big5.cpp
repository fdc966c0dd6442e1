// GB <-> Big5 string conversion speed against its peers in the same run:
// memcpy of the same bytes (the limit), iconv from GB 2312 or Big5 to
// UTF-16LE (a table walk), and OpenCC's simplified-to-traditional
// conversion of the same text in UTF-8 (the peer doing this job).
// The text is the simplified Chinese Vim tutor when installed (mixed
// ASCII and hanzi), else generated mixed text, repeated to each size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/peers.h"
#include "qzdbcs32.h"
#if __has_include(<opencc/opencc.h>)
#include <opencc/opencc.h>
#define QZ_HAVE_OPENCC 1
#endif

namespace {

std::string ReadFile(const char *path) {
  std::string s;
  if (std::FILE *f = std::fopen(path, "rb")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

std::string Iconv(const std::string &in, const char *from, const char *to) {
  qz::platform::peers::Iconv cd(to, from);
  std::string out(in.size() * 4 + 16, '\0');
  out.resize(cd.ConvertSkipping(in.data(), in.size(), out.data(), out.size()));
  return out;
}

const std::string &Utf8Sample() {
  static const std::string text = [] {
    std::string t = ReadFile("/usr/share/vim/vim90/tutor/tutor.zh_cn.utf-8");
    if (t.empty()) {
      // Mixed text: GB hanzi rows with ASCII words between them.
      std::string gb;
      for (int i = 0; i < 20000; ++i) {
        gb += static_cast<char>(0xB0 + i % 40);
        gb += static_cast<char>(0xA1 + (i * 7) % 94);
        if (i % 9 == 0) gb += " text 42 ";
      }
      t = Iconv(gb, "GB2312", "UTF-8");
    }
    return t;
  }();
  return text;
}

std::string Repeat(const std::string &unit, std::size_t size) {
  std::string s;
  s.reserve(size + unit.size());
  while (s.size() < size) s += unit;
  // Cut at a character boundary of the double-byte text.
  std::size_t cut = 0;
  while (cut < size) cut += static_cast<unsigned char>(s[cut]) >= 0xA1 ? 2 : 1;
  s.resize(cut > size ? cut - 2 : cut);
  return s;
}

const std::string &GBUnit() {
  static const std::string s = Iconv(Utf8Sample(), "UTF-8", "GB2312");
  return s;
}
const std::string &Big5Unit() {
  static const std::string s = Iconv(Utf8Sample(), "UTF-8", "BIG5");
  return s;
}

void Convert(benchmark::State &state, const std::string &unit, bool to_big5) {
  std::string text = Repeat(unit, static_cast<std::size_t>(state.range(0)));
  std::vector<unsigned char> work(text.size() + 1);
  for (auto _ : state) {
    std::memcpy(work.data(), text.data(), text.size());
    work[text.size()] = 0;
    unsigned char *end = work.data() + text.size();
    int r = to_big5 ? Conv_GB_To_Big5_Str(work.data(), end) : Conv_Big5_To_GB_Str(work.data(), end);
    if (r != 1) state.SkipWithError("table not found");
    benchmark::DoNotOptimize(work.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_GBToBig5(benchmark::State &state) { Convert(state, GBUnit(), true); }
void BM_Big5ToGB(benchmark::State &state) { Convert(state, Big5Unit(), false); }

void BM_Memcpy(benchmark::State &state) {
  std::string text = Repeat(GBUnit(), static_cast<std::size_t>(state.range(0)));
  std::vector<char> work(text.size());
  for (auto _ : state) {
    std::memcpy(work.data(), text.data(), text.size());
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void IconvTo16(benchmark::State &state, const std::string &unit, const char *from) {
  std::string text = Repeat(unit, static_cast<std::size_t>(state.range(0)));
  std::vector<char> out(text.size() * 2 + 16);
  qz::platform::peers::Iconv cd("UTF-16LE", from);
  for (auto _ : state) {
    cd.Convert(text.data(), text.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
void BM_IconvGBToUTF16(benchmark::State &state) { IconvTo16(state, GBUnit(), "GB2312"); }
void BM_IconvBig5ToUTF16(benchmark::State &state) { IconvTo16(state, Big5Unit(), "BIG5"); }

#ifdef QZ_HAVE_OPENCC
// Bytes per second counted in GB bytes of the same text, so that the
// figures compare with the conversion above.
void BM_OpenCCSimplifiedToTraditional(benchmark::State &state) {
  std::string gb = Repeat(GBUnit(), static_cast<std::size_t>(state.range(0)));
  std::string utf8 = Iconv(gb, "GB2312", "UTF-8");
  opencc_t od = opencc_open("s2tw.json");
  if (od == reinterpret_cast<opencc_t>(-1)) {
    state.SkipWithError("OpenCC configuration not found");
    return;
  }
  for (auto _ : state) {
    char *out = opencc_convert_utf8(od, utf8.data(), utf8.size());
    benchmark::DoNotOptimize(out);
    opencc_convert_utf8_free(out);
  }
  opencc_close(od);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(gb.size()));
}
BENCHMARK(BM_OpenCCSimplifiedToTraditional)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
#endif

constexpr std::int64_t k16M = 16 << 20;
BENCHMARK(BM_GBToBig5)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Arg(k16M)->Arg(64 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Big5ToGB)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Arg(k16M)->Arg(64 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(k16M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvGBToUTF16)->Arg(k16M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvBig5ToUTF16)->Arg(k16M)->Unit(benchmark::kMillisecond);

}  // namespace
