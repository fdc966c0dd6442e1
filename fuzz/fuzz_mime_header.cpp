// The tool's mail header decoder (tools/qzdbcs/mime_header.cpp, built in
// here: it is the tool's, not the library's) on any input: the same output
// and the same problems, at the same offsets, whether the input comes in
// one piece or cut at random places; every problem inside the input; the
// output never more than a bounded multiple of the input. Charsets of the
// target's own: us-ascii (checked), x-latin (to UTF-8), utf-8 (checked,
// with cut characters) and x-lacking (nothing maps).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tools/qzdbcs/mime_header.cpp"
#include "fuzz_input.h"

namespace {

using qzdbcs::mime::Conversion;

void Check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

bool Named(std::string_view charset, std::string_view name) {
  if (charset.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = charset[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != name[i]) return false;
  }
  return true;
}

class FuzzCharsets : public qzdbcs::mime::Charsets {
 public:
  Conversion Convert(std::string_view charset, std::string_view bytes, std::string &out) override {
    if (Named(charset, "us-ascii")) {
      for (unsigned char c : bytes)
        if (c >= 0x80) return Conversion::kInvalid;
      out.append(bytes);
      return Conversion::kDone;
    }
    if (Named(charset, "x-latin")) {
      for (unsigned char c : bytes) {
        if (c < 0x80) {
          out.push_back(static_cast<char>(c));
        } else {
          out.push_back(static_cast<char>(0xC0 | (c >> 6)));
          out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
      }
      return Conversion::kDone;
    }
    if (Named(charset, "utf-8")) {
      for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = c < 0x80 ? 1 : c >= 0xF5 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (n == 0) return Conversion::kInvalid;
        for (std::size_t k = 1; k < n; ++k) {
          if (i + k >= bytes.size()) return Conversion::kTruncated;
          if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return Conversion::kInvalid;
        }
        i += n;
      }
      out.append(bytes);
      return Conversion::kDone;
    }
    if (Named(charset, "x-lacking")) return Conversion::kUnmappable;
    return Conversion::kUnknownCharset;
  }
};

struct Decoded {
  std::string text;
  std::vector<std::pair<std::uint64_t, std::string>> problems;
};

Decoded Decode(const unsigned char *data, std::size_t size, const std::vector<std::size_t> &cuts) {
  FuzzCharsets charsets;
  Decoded d;
  qzdbcs::mime::HeaderDecoder decoder(charsets, [&](const qzdbcs::mime::Problem &p) {
    d.problems.emplace_back(p.offset, p.reason);
  });
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    decoder.Feed(data + from, cut - from, d.text);
    from = cut;
  }
  decoder.Feed(data + from, size - from, d.text);
  decoder.Finish(d.text);
  Check(decoder.problems() == d.problems.size(), "problem count differs from the reports");
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  const int pieces = in.Byte() % 8;
  std::vector<std::size_t> seeds;
  for (int k = 0; k < pieces; ++k) seeds.push_back(static_cast<std::size_t>(in.Byte()) << 8 | in.Byte());
  const unsigned char *text = in.rest();
  const std::size_t n = in.rest_size();
  std::vector<std::size_t> cuts;
  for (std::size_t s : seeds) cuts.push_back(n == 0 ? 0 : s % (n + 1));
  std::sort(cuts.begin(), cuts.end());

  const Decoded whole = Decode(text, n, {});
  const Decoded split = Decode(text, n, cuts);
  Check(whole.text == split.text, "output depends on where the input is cut");
  Check(whole.problems == split.problems, "problems depend on where the input is cut");
  for (const auto &p : whole.problems) Check(p.first < n, "problem outside the input");
  // A word's text in UTF-8 is at most twice its bytes (x-latin), and
  // its bytes are fewer than its encoded form.
  Check(whole.text.size() <= 2 * n, "output out of proportion to the input");
  return 0;
}
