// Shift-JIS <-> EUC-JP and ISO-2022-JP decoding, against memcpy, iconv and
// ICU in the same process, over 16 MB of Japanese text (kanji of the first
// level, kana, ASCII words and line ends). Each measured step writes the
// converted text into a separate buffer, as the peers do: the library's
// in-place routines run on a fresh copy of the input, and the copy is
// timed with them. Every peer's output is checked against the library's,
// so that all do the same job on the same text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if __has_include(<unicode/ucnv.h>)
#include <unicode/ucnv.h>
// Set only when the ICU header is found. Without it IcuRun and its three benchmarks drop out and
// the rest still builds.
#define QZ_HAVE_ICU 1
#endif

#include "bench_support.h"
#include "platform/peers.h"
#include "qzdbcs32.h"

namespace {

// A lower bound on the EUC text: the corpus grows by whole runs and words, so it ends up to a few
// dozen bytes above this.
constexpr std::size_t kSize = 16u << 20;

// One text in three codings. euc and sjis have equal length, two bytes for a kanji or kana and one
// for ASCII; iso2022 is longer by six escape bytes per run.
struct Texts {
  std::vector<unsigned char> euc, sjis, iso2022;
};

// Deterministic text: runs of 2..20 double-byte characters (kanji rows
// 0xB0..0xCE, hiragana, katakana) between ASCII words.
const Texts &Corpus() {
  // Built once, on the first call, and shared by the benchmarks. They fetch it before their timing
  // loops, so generation is not measured.
  static const Texts texts = [] {
    Texts t;
    // The fixed seed, with plain modulo instead of a library distribution, gives the same text on
    // every run and standard library.
    std::mt19937 rng(12345);
    std::size_t column = 0;
    while (t.euc.size() < kSize) {
      const int run = 2 + static_cast<int>(rng() % 19);
      // ESC $ B switches ISO-2022-JP to two-byte JIS X 0208. The other two codings need no such
      // mark.
      t.iso2022.insert(t.iso2022.end(), {0x1B, '$', 'B'});
      for (int i = 0; i < run; ++i) {
        int lead, trail;
        // Half of the characters are kanji (0 to 4), three tenths hiragana (5 to 7) and a fifth
        // katakana (8 and 9).
        const auto kind = rng() % 10;
        if (kind < 5) {
          // Stops at row 0xCE because the last first-level row, 0xCF, is only partly assigned. Up
          // to here each of the 94 trails is a character that the peers can convert.
          lead = 0xB0 + static_cast<int>(rng() % 31);
          trail = 0xA1 + static_cast<int>(rng() % 94);
        } else if (kind < 8) {
          lead = 0xA4;
          // Hiragana fill only the first 83 cells of their row, 0xA1 to 0xF3; the katakana row
          // below has 86, up to 0xF6.
          trail = 0xA1 + static_cast<int>(rng() % 83);
        } else {
          lead = 0xA5;
          trail = 0xA1 + static_cast<int>(rng() % 86);
        }
        t.euc.push_back(static_cast<unsigned char>(lead));
        t.euc.push_back(static_cast<unsigned char>(trail));
        // The 7-bit form is the EUC pair without its high bits: 0xB0 0xA1 becomes 0x30 0x21.
        t.iso2022.push_back(static_cast<unsigned char>(lead & 0x7F));
        t.iso2022.push_back(static_cast<unsigned char>(trail & 0x7F));
      }
      // Back to ASCII before the word, so that its letters and the line end are not read as halves
      // of double-byte characters.
      t.iso2022.insert(t.iso2022.end(), {0x1B, '(', 'B'});
      // Counts only double-byte text, 4 to 40 bytes a run, not the words between, so real lines
      // are longer than the 70 tested below.
      column += static_cast<std::size_t>(run) * 2;
      std::string word = " word" + std::to_string(rng() % 1000) + " ";
      if (column > 70) {
        word += "\n";
        column = 0;
      }
      t.euc.insert(t.euc.end(), word.begin(), word.end());
      t.iso2022.insert(t.iso2022.end(), word.begin(), word.end());
    }
    t.sjis = t.euc;
    // The in-place routine gets a terminating zero just past the end it is given. The zero is
    // removed afterwards so that sjis holds text only and matches euc in length.
    t.sjis.push_back(0);
    Conv_EUC_To_ShiftJIS_Str(t.sjis.data(), t.sjis.data() + t.euc.size());
    t.sjis.pop_back();
    return t;
  }();
  return texts;
}

void BM_Memcpy(benchmark::State &state) { MemcpyOf(state, Corpus().sjis); }

template <bool kToEuc>
void BM_Library(benchmark::State &state) {
  const auto &in = kToEuc ? Corpus().sjis : Corpus().euc;
  std::vector<unsigned char> out(in.size() + 1);
  for (auto _ : state) {
    // The routine overwrites its input, so without a fresh copy the second pass would be fed text
    // that is already converted.
    std::memcpy(out.data(), in.data(), in.size());
    out[in.size()] = 0;
    if (kToEuc)
      Conv_ShiftJIS_To_EUC_Str(out.data(), out.data() + in.size());
    else
      Conv_EUC_To_ShiftJIS_Str(out.data(), out.data() + in.size());
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, in.size());
}

// Half-width katakana take one byte in Shift-JIS and two in EUC-JP, so the buffer and the limit
// passed allow twice the input. This corpus has none, so the text does not grow here.
void BM_LibraryKana(benchmark::State &state) {
  const auto &in = Corpus().sjis;
  std::vector<unsigned char> out(2 * in.size() + 1);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    out[in.size()] = 0;
    unsigned char *s = out.data();
    benchmark::DoNotOptimize(Conv_ShiftJIS_To_EUC_Str2(s, s + in.size(), s + 2 * in.size()));
  }
  SetBytes(state, in.size());
}

// Fails the benchmark unless out[0, n) is the expected text.
void CheckOutput(benchmark::State &state, const char *out, std::size_t n,
                 const std::vector<unsigned char> &expected) {
  // The length is compared first, which keeps memcmp within the expected text.
  if (n != expected.size() || std::memcmp(out, expected.data(), n) != 0)
    state.SkipWithError("output differs from the library's");
}

// The descriptor is opened once and reset before each pass.
void IconvRun(benchmark::State &state, const char *to, const char *from,
              const std::vector<unsigned char> &in, const std::vector<unsigned char> &expected) {
  qz::platform::peers::Iconv cd(to, from);
  if (!cd.ok()) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  std::vector<char> out(in.size() * 2 + 16);
  long long produced = 0;
  for (auto _ : state) {
    produced = cd.Convert(in.data(), in.size(), out.data(), out.size());
    if (produced < 0) {
      state.SkipWithError("iconv failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Only the last pass is checked, outside the timing. After a failed pass the check is skipped,
  // since a negative count is no length.
  if (produced >= 0) CheckOutput(state, out.data(), static_cast<std::size_t>(produced), expected);
  SetBytes(state, in.size());
}

void BM_IconvSjisToEuc(benchmark::State &state) {
  // The ASCII words hold no backslash or tilde, the characters on which Shift-JIS tables disagree,
  // so a byte-for-byte comparison is fair.
  IconvRun(state, "EUC-JP", "SHIFT_JIS", Corpus().sjis, Corpus().euc);
}
void BM_IconvEucToSjis(benchmark::State &state) {
  IconvRun(state, "SHIFT_JIS", "EUC-JP", Corpus().euc, Corpus().sjis);
}
void BM_IconvIso2022ToEuc(benchmark::State &state) {
  IconvRun(state, "EUC-JP", "ISO-2022-JP", Corpus().iso2022, Corpus().euc);
}

#ifdef QZ_HAVE_ICU
// Both converters are opened once; each pass converts the whole text with
// a reset.
void IcuRun(benchmark::State &state, const char *to, const char *from,
            const std::vector<unsigned char> &in, const std::vector<unsigned char> &expected) {
  // ICU calls return at once when the code already holds a failure, so one test after both opens
  // covers either.
  UErrorCode err = U_ZERO_ERROR;
  UConverter *target = ucnv_open(to, &err);
  UConverter *source = ucnv_open(from, &err);
  if (U_FAILURE(err)) {
    state.SkipWithError("ucnv_open failed");
    return;
  }
  std::vector<char> out(in.size() * 2 + 16);
  std::vector<UChar> pivot(64 * 1024);
  std::size_t produced = 0;
  for (auto _ : state) {
    const char *src = reinterpret_cast<const char *>(in.data());
    char *dst = out.data();
    // Equal pivot pointers mean an empty pivot. The text passes through this 64K-unit buffer in
    // pieces, so it need not fit whole.
    UChar *pivot_source = pivot.data(), *pivot_target = pivot.data();
    err = U_ZERO_ERROR;
    // The two true arguments are reset, which clears state from the previous pass, and flush,
    // which marks the end of the input, so that a truncated last character is reported.
    ucnv_convertEx(target, source, &dst, out.data() + out.size(), &src, src + in.size(), pivot.data(),
                   &pivot_source, &pivot_target, pivot.data() + pivot.size(), true, true, &err);
    if (U_FAILURE(err)) {
      state.SkipWithError(u_errorName(err));
      break;
    }
    produced = static_cast<std::size_t>(dst - out.data());
    benchmark::DoNotOptimize(out.data());
  }
  ucnv_close(target);
  ucnv_close(source);
  CheckOutput(state, out.data(), produced, expected);
  SetBytes(state, in.size());
}

void BM_IcuSjisToEuc(benchmark::State &state) {
  IcuRun(state, "EUC-JP", "Shift_JIS", Corpus().sjis, Corpus().euc);
}
void BM_IcuEucToSjis(benchmark::State &state) {
  IcuRun(state, "Shift_JIS", "EUC-JP", Corpus().euc, Corpus().sjis);
}
void BM_IcuIso2022ToEuc(benchmark::State &state) {
  IcuRun(state, "EUC-JP", "ISO_2022,locale=ja,version=0", Corpus().iso2022, Corpus().euc);
}
BENCHMARK(BM_IcuSjisToEuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuEucToSjis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuIso2022ToEuc)->Unit(benchmark::kMillisecond);
#endif

void BM_LibraryIso2022ToEuc(benchmark::State &state) {
  const auto &in = Corpus().iso2022;
  std::vector<unsigned char> src(in.begin(), in.end());
  src.push_back(0);
  std::vector<unsigned char> out(in.size() + 2);
  // The EUC-JP setting is needed only for this loop; the value returned here is handed back
  // afterwards so that later benchmarks see the former coding.
  const int saved = SetDBCoding(DBCODE_EUCJIS);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        Conv_ISO2022_To_EUC_Str(src.data(), out.data(), static_cast<int>(in.size()), 0));
  SetDBCoding(saved);
  SetBytes(state, in.size());
}

// MIME: the ISO-2022-JP text as header lines of B encoded words (and every
// fourth word Q encoded), as mail software writes them.
const std::vector<unsigned char> &MimeCorpus() {
  static const std::vector<unsigned char> text = [] {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto &src = Corpus().iso2022;
    std::string out;
    std::size_t word = 0;
    // 45 bytes make exactly 60 base64 digits, so only the last word can need padding. Cuts go by
    // byte count, so a double-byte run can continue in the next word.
    for (std::size_t i = 0; i < src.size(); i += 45, ++word) {
      const std::size_t n = std::min<std::size_t>(45, src.size() - i);
      if (word % 4 == 3) {
        out += "=?ISO-2022-JP?Q?";
        for (std::size_t j = 0; j < n; ++j) {
          const unsigned char c = src[i + j];
          // Escapes control bytes, space and the characters with a meaning in Q encoding. ESC,
          // 0x1B, becomes =1B.
          if (c < 0x21 || c > 0x7E || c == '=' || c == '?' || c == '_') {
            static const char hex[] = "0123456789ABCDEF";
            out += '=';
            out += hex[c >> 4];
            out += hex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
        }
      } else {
        out += "=?ISO-2022-JP?B?";
        for (std::size_t j = 0; j < n; j += 3) {
          const std::size_t k = std::min<std::size_t>(3, n - j);
          unsigned v = 0;
          // Packs three bytes into 24 bits, zeros standing in for missing ones. ESC $ B is
          // 0x1B2442, which splits into 6, 50, 17 and 2, giving GyRC; a single leftover byte gives
          // two digits and two equals signs.
          for (std::size_t m = 0; m < 3; ++m) v = v << 8 | (m < k ? src[i + j + m] : 0u);
          out += alphabet[v >> 18 & 63];
          out += alphabet[v >> 12 & 63];
          out += k > 1 ? alphabet[v >> 6 & 63] : '=';
          out += k > 2 ? alphabet[v & 63] : '=';
        }
      }
      // Odd words end the line with a folded break, so each header line carries two words.
      // Decoders drop white space between adjacent encoded words.
      out += word % 2 ? "?=\r\n " : "?= ";
    }
    return std::vector<unsigned char>(out.begin(), out.end());
  }();
  return text;
}

void BM_LibraryMime(benchmark::State &state) {
  const auto &in = MimeCorpus();
  std::vector<unsigned char> src(in.begin(), in.end());
  src.push_back(0);
  std::vector<unsigned char> out(in.size() + 3);
  for (auto _ : state)
    benchmark::DoNotOptimize(Conv_MIME_To_EUC_Str(src.data(), out.data(), static_cast<int>(in.size())));
  // The rate counts encoded MIME bytes, not the shorter decoded text, so it does not compare
  // directly with the ISO-2022-JP figure.
  SetBytes(state, in.size());
}
BENCHMARK(BM_LibraryMime)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
// The explicit names replace the template spelling in reports and filters.
BENCHMARK(BM_Library<true>)->Name("BM_LibrarySjisToEuc")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library<false>)->Name("BM_LibraryEucToSjis")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryKana)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvSjisToEuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvEucToSjis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryIso2022ToEuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvIso2022ToEuc)->Unit(benchmark::kMillisecond);

}  // namespace
