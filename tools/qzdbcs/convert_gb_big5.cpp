// GB 2312 <-> Big5 for `qzdbcs convert`, through the library's string
// conversions. Chunks are cut only between characters (a byte of 0xA1 or
// more begins a two-byte character). GB to Big5 also keeps the neighbour
// context across a seam: the converted range reaches one character past
// what is emitted, so the last emitted character sees its next character,
// and the two source bytes before the range are converted with it (and
// their output dropped), so the first character sees its previous one.
#include <string>
#include <vector>

#include "common.h"
#include "converters.h"
#include "qzdbcs32.h"

namespace qzdbcs {
namespace {

class GBBig5Converter : public StreamConverter {
 public:
  explicit GBBig5Converter(bool to_big5) : to_big5_(to_big5) {}

  std::size_t Convert(const unsigned char *in, std::size_t len, bool at_end,
                      std::string &out) override {
    // Character boundaries of in[0..len).
    std::vector<std::size_t> bounds{0};
    std::size_t pos = 0;
    while (pos < len) {
      std::size_t step = in[pos] >= 0xA1 ? 2 : 1;
      if (pos + step > len) break;
      pos += step;
      bounds.push_back(pos);
    }
    std::size_t range = at_end ? len : bounds.back();
    // Without the whole input, the last character waits for its next one.
    std::size_t emit = at_end ? len : (to_big5_ && bounds.size() >= 2 ? bounds[bounds.size() - 2] : range);
    if (emit == 0 && !at_end) return 0;

    work_.assign(prev_.begin(), prev_.end());
    work_.insert(work_.end(), in, in + range);
    work_.push_back(0);  // the terminator the last lead may look at
    unsigned char *start = work_.data();
    unsigned char *end = start + prev_.size() + range;
    int r = to_big5_ ? Conv_GB_To_Big5_Str(start, end) : Conv_Big5_To_GB_Str(start, end);
    if (r == -1) {
      throw ToolError(
          "the table file QZB2G.TAB was not found. It is looked for in the root directory "
          "(\\QZB2G.TAB), in the home directories named by Kelmar.INI [Settings] and DORVA.INI "
          "[DORVA Options] \"Home Directory\" (by default \\kelmar and \\dorva), then on the "
          "search path (the program's directory, the current directory, the library's data "
          "directory, PATH); see the README for where these lie on Linux");
    }
    const unsigned char *result = start + prev_.size();
    CountSubstitutes(in, result, emit);
    out.append(reinterpret_cast<const char *>(result), emit);
    // The two source bytes before the next call's first character.
    if (to_big5_) {
      if (emit >= 2)
        prev_.assign(in + emit - 2, in + emit);
      else if (emit == 1)
        prev_ = {prev_.empty() ? static_cast<unsigned char>(0) : prev_.back(), in[0]};
    }
    // A prefix that is one single byte after a zero stays aligned: it is
    // walked as two bytes either way (a lead never ends a character).
    if (prev_.size() == 2 && prev_[0] < 0xA1 && prev_[1] >= 0xA1) prev_.clear();
    return emit;
  }

  unsigned long long substitutions() const override { return substitutions_; }

 private:
  // Characters that became the substitute without being the white square.
  void CountSubstitutes(const unsigned char *src, const unsigned char *dst, std::size_t n) {
    const int sub = to_big5_ ? 0xA1BC : 0xA1F5;
    const int square = to_big5_ ? 0xA1F5 : 0xA1BC;
    for (std::size_t i = 0; i < n;) {
      if (src[i] < 0xA1 || i + 1 >= n) {
        ++i;
        continue;
      }
      if ((dst[i] << 8 | dst[i + 1]) == sub && (src[i] << 8 | src[i + 1]) != square)
        ++substitutions_;
      i += 2;
    }
  }

  bool to_big5_;
  std::vector<unsigned char> prev_, work_;
  unsigned long long substitutions_ = 0;
};

ConverterRegistration gb_to_big5("gb", "big5", [] { return std::make_unique<GBBig5Converter>(true); });
ConverterRegistration big5_to_gb("big5", "gb", [] { return std::make_unique<GBBig5Converter>(false); });

}  // namespace
}  // namespace qzdbcs
