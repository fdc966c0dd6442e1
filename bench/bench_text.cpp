// Line-breaking classes and number words against ICU: the class of every
// character of a GB text (punctuation and hanzi) against ICU's line-break
// property of the same characters in UTF-16, and numbers 1..99999 in GB
// numerals against ICU's Chinese spell-out of the same numbers.
#include <benchmark/benchmark.h>

#include <vector>

#include "qzdbcs32.h"

#if __has_include(<unicode/rbnf.h>)
#include <unicode/rbnf.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
// Guards both ICU benchmarks below; without the header only the library's two are built and
// registered.
#define QZ_HAVE_ICU 1
#endif

namespace {

// Rows 1 and 3 of GB 2312 (symbols, full-width ASCII) and two rows of
// hanzi, as (lead, trail) pairs.
std::vector<unsigned char> GbText() {
  // Four lead bytes with 94 trail bytes each, less the one pair skipped, give 375 characters in
  // 750 bytes.
  std::vector<unsigned char> text;
  for (int lead : {0xA1, 0xA3, 0xB0, 0xD2})
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      if (lead == 0xA1 && trail == 0xA1) continue;  // the space
      text.push_back(static_cast<unsigned char>(lead));
      text.push_back(static_cast<unsigned char>(trail));
    }
  return text;
}

void BM_Qz_LineBreakClasses(benchmark::State &state) {
  // The coding is process-wide state that the two class calls do not take as an argument, so it
  // has to be set before the loop.
  SetDBCoding(DBCODE_GB);
  auto text = GbText();
  for (auto _ : state) {
    int count = 0;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
      count += IsLeadingChar(text[i], text[i + 1]) + IsFollowingChar(text[i], text[i + 1]);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size() / 2));
}
BENCHMARK(BM_Qz_LineBreakClasses);

void BM_Qz_NumberWords(benchmark::State &state) {
  SetDBCoding(DBCODE_GB);
  char buf[19];
  for (auto _ : state) {
    int total = 0;
    // Steps by 7 through 1, 8, 15 up to 99996, a sample spread over one to five digits. Summing
    // the results gives DoNotOptimize a value that depends on each call.
    for (int n = 1; n <= 99999; n += 7) total += FormatDBCSNumber(buf, n);
    benchmark::DoNotOptimize(total);
  }
  // 99999 / 7 + 1 is 14286, the number of calls in one pass; it has to change together with the
  // loop's bounds or step.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (99999 / 7 + 1));
}
BENCHMARK(BM_Qz_NumberWords);

#ifdef QZ_HAVE_ICU
void BM_Icu_LineBreakProperty(benchmark::State &state) {
  auto text = GbText();
  UErrorCode status = U_ZERO_ERROR;
  // One unit more than there are bytes: 751 units hold the 375 characters and the byte-order mark
  // with room to spare.
  std::vector<UChar> utf16(text.size() + 1);
  int32_t len = ucnv_convert("UTF-16", "gb2312", reinterpret_cast<char *>(utf16.data()),
                             static_cast<int32_t>(utf16.size() * 2),
                             reinterpret_cast<const char *>(text.data()),
                             static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) {
    state.SkipWithError("ICU has no gb2312 converter");
    return;
  }
  // Skip the byte-order mark ucnv_convert writes for "UTF-16".
  std::vector<UChar32> chars;
  // ucnv_convert returns a length in bytes, hence len / 2 units. Each unit can stand as a whole
  // code point because GB 2312 characters need no surrogates.
  for (int32_t i = 0; i < len / 2; ++i)
    if (utf16[static_cast<std::size_t>(i)] != 0xFEFF) chars.push_back(utf16[static_cast<std::size_t>(i)]);
  for (auto _ : state) {
    int count = 0;
    for (UChar32 c : chars) {
      int lb = u_getIntPropertyValue(c, UCHAR_LINE_BREAK);
      // A character has a single line-break value, so this line and the next add at most one for
      // it between them.
      count += lb == U_LB_OPEN_PUNCTUATION || lb == U_LB_PREFIX_NUMERIC;
      count += lb == U_LB_CLOSE_PUNCTUATION || lb == U_LB_NONSTARTER;
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(chars.size()));
}
BENCHMARK(BM_Icu_LineBreakProperty);

void BM_Icu_SpelloutChinese(benchmark::State &state) {
  UErrorCode status = U_ZERO_ERROR;
  // Built once outside the timed loop, so parsing the spell-out rules is not measured.
  icu::RuleBasedNumberFormat format(icu::URBNF_SPELLOUT, icu::Locale::getChinese(), status);
  if (U_FAILURE(status)) {
    state.SkipWithError("no Chinese spell-out rules");
    return;
  }
  icu::UnicodeString out;
  for (auto _ : state) {
    int total = 0;
    for (int n = 1; n <= 99999; n += 7) {
      // format appends to out, so without this the text would grow and total would count earlier
      // numbers again.
      out.remove();
      format.format(static_cast<int32_t>(n), out);
      total += out.length();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (99999 / 7 + 1));
}
BENCHMARK(BM_Icu_SpelloutChinese);
#endif

}  // namespace
