// The conversion API (qzconv.h) on real text against its peers in the same
// process and run: glibc iconv, ICU and encoding_rs, each with its
// converter opened once, and memcpy of the same bytes as the limit.
//
// For every double-byte coding the benchmarks' real text comes in (made
// from the Debian text packages by bench/make_text.py), four jobs:
//   decode/utf8    the coding's bytes to UTF-8
//   decode/utf16   to UTF-16LE
//   encode/utf8    UTF-8 to the coding
//   encode/utf16   UTF-16LE to the coding
// at two sizes: the first 64 KB and the first 4 MB of the text, cut at a
// line end. Bytes processed are the coding's bytes in every job, so the
// rates of one coding compare across jobs and implementations.
//
// Before timing, each peer's output is compared with the library's: the
// counter "same" is 1 when they are byte for byte equal.
//
//   build/bench/bin/bench_convert --benchmark_format=json --benchmark_out=c.json
//   python3 bench/convert_ratios.py c.json
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/peers.h"
#include "qzconv.h"
#if __has_include(<unicode/ucnv.h>)
#include <unicode/ucnv.h>
#define QZ_HAVE_ICU 1
#endif
#ifdef QZ_HAVE_ENCODING_RS
#include "qz_encoding_rs.h"
#endif

namespace {

using Bytes = std::vector<unsigned char>;

struct Coding {
  const char *name;     // ours
  const char *file;     // the real text, in this coding
  const char *iconv;
  const char *icu;
  const char *ers;      // encoding_rs's label, or null when it has no such coding
};

const Coding kCodings[] = {
    {"GB2312", "gb.txt", "EUC-CN", "GB2312", nullptr},
    {"GBK", "gb.txt", "GBK", "GBK", "gbk"},
    {"GB18030", "gb.txt", "GB18030", "GB18030", "gb18030"},
    {"BIG5", "big5.txt", "BIG5", "Big5", nullptr},
    {"CP950", "big5.txt", "CP950", "windows-950", "big5"},
    {"BIG5-HKSCS", "big5.txt", "BIG5-HKSCS", "Big5-HKSCS", "big5"},
    {"SHIFT_JIS", "sjis.txt", "SJIS", "Shift_JIS", nullptr},
    {"CP932", "sjis.txt", "CP932", "windows-31j", "shift_jis"},
    {"EUC-JP", "eucjp.txt", "EUC-JP", "EUC-JP", "euc-jp"},
    {"EUC-KR", "ks.txt", "EUC-KR", "EUC-KR", nullptr},
    {"CP949", "ks.txt", "CP949", "windows-949", "euc-kr"},
    {"ISO-2022-JP", "iso2022jp.txt", "ISO-2022-JP", "ISO-2022-JP", "iso-2022-jp"},
    {"HZ", "hz.txt", "HZ", "HZ", nullptr},  // glibc's iconv has no HZ
};

// The first `size` bytes of the coding's text, cut after a line end.
Bytes TextOf(const Coding &coding, std::size_t size) {
  Bytes all = ReadFile(std::string(QZ_BENCH_TEXT_DIR) + "/" + coding.file);
  std::size_t end = std::min(size, all.size());
  while (end > 0 && all[end - 1] != '\n') --end;
  all.resize(end);
  return all;
}

// ---- implementations: in -> out, the bytes written or -1 ------------------

using Converter = std::function<long long(const Bytes &in, Bytes &out)>;

Converter Ours(const char *from, const char *to) {
  qz_options options;
  qz_options_init(&options);
  std::shared_ptr<qz_converter> c(qz_open(from, to, &options, nullptr), qz_close);
  if (!c) return nullptr;
  return [c](const Bytes &in, Bytes &out) -> long long {
    qz_reset(c.get());
    std::size_t used = 0, wrote = 0;
    int r = qz_convert(c.get(), in.data(), in.size(), &used, out.data(), out.size(), &wrote, 1);
    return r == QZ_OK ? static_cast<long long>(wrote) : -1;
  };
}

Converter Iconv(const char *from, const char *to) {
  auto cd = std::make_shared<qz::platform::peers::Iconv>(to, from);
  if (!cd->ok()) return nullptr;
  return [cd](const Bytes &in, Bytes &out) { return cd->Convert(in.data(), in.size(), out.data(), out.size()); };
}

#ifdef QZ_HAVE_ICU
std::shared_ptr<UConverter> IcuOpen(const char *name) {
  UErrorCode e = U_ZERO_ERROR;
  UConverter *c = ucnv_open(name, &e);
  if (U_FAILURE(e)) return nullptr;
  return std::shared_ptr<UConverter>(c, ucnv_close);
}

// Between two ICU converters through ICU's own pivot; UTF-16 sides through
// the direct calls.
Converter Icu(const char *from, const char *to) {
  const bool from16 = std::strcmp(from, "UTF-16LE") == 0, to16 = std::strcmp(to, "UTF-16LE") == 0;
  auto source = IcuOpen(from), target = IcuOpen(to);
  if (!source || !target) return nullptr;
  return [source, target, from16, to16](const Bytes &in, Bytes &out) -> long long {
    UErrorCode e = U_ZERO_ERROR;
    int32_t n;
    if (to16) {
      n = ucnv_toUChars(source.get(), reinterpret_cast<UChar *>(out.data()), static_cast<int32_t>(out.size() / 2),
                        reinterpret_cast<const char *>(in.data()), static_cast<int32_t>(in.size()), &e);
      n *= 2;
    } else if (from16) {
      n = ucnv_fromUChars(target.get(), reinterpret_cast<char *>(out.data()), static_cast<int32_t>(out.size()),
                          reinterpret_cast<const UChar *>(in.data()), static_cast<int32_t>(in.size() / 2), &e);
    } else {
      char *t = reinterpret_cast<char *>(out.data());
      const char *s = reinterpret_cast<const char *>(in.data());
      ucnv_convertEx(target.get(), source.get(), &t, t + out.size(), &s, s + in.size(), nullptr, nullptr,
                     nullptr, nullptr, true, true, &e);
      n = static_cast<int32_t>(t - reinterpret_cast<char *>(out.data()));
    }
    return U_FAILURE(e) ? -1 : n;
  };
}
#endif

#ifdef QZ_HAVE_ENCODING_RS
Converter Ers(const char *label, bool decode, bool utf16) {
  const qz_ers_codec *codec = label != nullptr ? qz_ers_find(label) : nullptr;
  if (codec == nullptr) return nullptr;
  return [codec, decode, utf16](const Bytes &in, Bytes &out) -> long long {
    if (decode && utf16)
      return 2 * qz_ers_decode_utf16(codec, in.data(), in.size(), reinterpret_cast<unsigned short *>(out.data()),
                                     out.size() / 2, nullptr);
    if (decode) return qz_ers_decode_utf8(codec, in.data(), in.size(), out.data(), out.size(), nullptr);
    if (!utf16) return qz_ers_encode_utf8(codec, in.data(), in.size(), out.data(), out.size(), nullptr);
    return qz_ers_encode_utf16(codec, reinterpret_cast<const unsigned short *>(in.data()), in.size() / 2,
                               out.data(), out.size(), nullptr);
  };
}
#endif

void Run(benchmark::State &state, Converter convert, const Bytes &in, std::size_t coding_bytes,
         const Bytes &expected) {
  Bytes out(4 * in.size() + 64);
  long long n = convert(in, out);
  if (n < 0) {
    state.SkipWithError("conversion failed");
    return;
  }
  state.counters["same"] = static_cast<std::size_t>(n) == expected.size() &&
                                   std::memcmp(out.data(), expected.data(), expected.size()) == 0
                               ? 1
                               : 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(convert(in, out));
    benchmark::ClobberMemory();
  }
  SetBytes(state, coding_bytes);
}

Bytes Through(Converter convert, const Bytes &in) {
  Bytes out(4 * in.size() + 64);
  long long n = convert(in, out);
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

void RegisterAll() {
  for (const Coding &coding : kCodings) {
    for (std::size_t size : {std::size_t{64} << 10, std::size_t{4} << 20}) {
      Bytes text = TextOf(coding, size);
      if (text.empty()) continue;
      const std::string tag = std::string(coding.name) + "/" + std::to_string(size >> 10) + "K";
      benchmark::RegisterBenchmark(("memcpy/" + tag).c_str(), [text](benchmark::State &s) { MemcpyOf(s, text); });
      for (bool decode : {true, false}) {
        for (bool utf16 : {false, true}) {
          const char *unicode = utf16 ? "UTF-16LE" : "UTF-8";
          const char *from = decode ? coding.name : unicode;
          const char *to = decode ? unicode : coding.name;
          // The input of the job: the text, or the text in Unicode.
          auto in = std::make_shared<Bytes>(decode ? text : Through(Ours(coding.name, unicode), text));
          Converter ours = Ours(from, to);
          auto expected = std::make_shared<Bytes>(Through(ours, *in));
          const std::string job = std::string(decode ? "decode/" : "encode/") + (utf16 ? "utf16/" : "utf8/") + tag;
          struct Peer {
            const char *name;
            Converter convert;
          } peers[] = {
              {"qzconv", ours},
              {"iconv", Iconv(decode ? coding.iconv : unicode, decode ? unicode : coding.iconv)},
#ifdef QZ_HAVE_ICU
              {"icu", Icu(decode ? coding.icu : unicode, decode ? unicode : coding.icu)},
#endif
#ifdef QZ_HAVE_ENCODING_RS
              {"encoding_rs", Ers(coding.ers, decode, utf16)},
#endif
          };
          for (const Peer &peer : peers) {
            if (!peer.convert) continue;
            Converter convert = peer.convert;
            const std::size_t bytes = text.size();
            benchmark::RegisterBenchmark((std::string(peer.name) + "/" + job).c_str(),
                                         [convert, in, bytes, expected](benchmark::State &s) {
                                           Run(s, convert, *in, bytes, *expected);
                                         });
          }
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
