// Converters for `qzdbcs convert` between Shift-JIS and EUC-JP, through the
// library's in-place string routines. Each chunk is cut after its last
// whole character (and, when widening half-width katakana, before a kana at
// the end, whose sound mark may start the next chunk).
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "converters.h"
#include "core/codespace.h"
#include "qzdbcs32.h"

namespace qzdbcs {
namespace {

class SjisToEuc : public StreamConverter {
 public:
  explicit SjisToEuc(bool kana) : kana_(kana) {}

  std::size_t Convert(const unsigned char *in, std::size_t len, bool at_end,
                      std::string &out) override {
    // Whole characters only: a pair (or a "??" unit) needs its second byte,
    // a kana its following byte.
    std::size_t n = 0;
    while (n < len) {
      const unsigned char b = in[n];
      const bool pair = qz::IsSjisUnitStart(b);
      const bool kana = kana_ && qz::IsHalfWidthKana(b);
      if ((pair || kana) && n + 1 >= len && !at_end) break;
      if (b >= 0xF0) ++substitutions_;
      if (kana && n + 1 < len && in[n + 1] >= 0xDE && in[n + 1] <= 0xDF)
        n += 2;  // a possible fold; the mark goes with its kana
      else
        n += pair ? 2 : 1;
    }
    if (n > len) n = len;
    // The text, its terminating zero, and room to grow by one byte a kana.
    buffer_.assign(kana_ ? 2 * n + 1 : n + 1, 0);
    if (n) std::memcpy(buffer_.data(), in, n);
    unsigned char *start = buffer_.data();
    std::size_t produced = n;
    if (kana_)
      produced = static_cast<std::size_t>(Conv_ShiftJIS_To_EUC_Str2(start, start + n, start + 2 * n));
    else
      Conv_ShiftJIS_To_EUC_Str(start, start + n);
    out.append(reinterpret_cast<const char *>(start), produced);
    return n;
  }
  unsigned long long substitutions() const override { return substitutions_; }

 private:
  bool kana_;
  unsigned long long substitutions_ = 0;
  std::vector<unsigned char> buffer_;
};

class EucToSjis : public StreamConverter {
 public:
  std::size_t Convert(const unsigned char *in, std::size_t len, bool at_end,
                      std::string &out) override {
    std::size_t n = 0;
    while (n < len) {
      if (in[n] < 0xA1) {
        ++n;
        continue;
      }
      if (n + 1 >= len && !at_end) break;
      n += 2;
    }
    if (n > len) n = len;
    buffer_.assign(n + 1, 0);
    if (n) std::memcpy(buffer_.data(), in, n);
    Conv_EUC_To_ShiftJIS_Str(buffer_.data(), buffer_.data() + n);
    out.append(reinterpret_cast<const char *>(buffer_.data()), n);
    return n;
  }

 private:
  std::vector<unsigned char> buffer_;
};

}  // namespace

static ConverterRegistration sjis_to_euc("sjis", "eucjp", [](const ConvertSettings &settings) {
  return std::make_unique<SjisToEuc>(settings.widen_kana);
});
static ConverterRegistration euc_to_sjis("eucjp", "sjis", [] { return std::make_unique<EucToSjis>(); });

}  // namespace qzdbcs
