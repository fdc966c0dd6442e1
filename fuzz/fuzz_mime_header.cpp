// The tool's mail header decoder (tools/qzdbcs/mime_header.cpp, built in
// here: it is the tool's, not the library's) on any input: the same output
// and the same problems, at the same offsets, whether the input comes in
// one piece or cut at random places; every problem inside the input; the
// output never more than a bounded multiple of the input. Charsets: the
// tests' plain ones (tests/mail/plain_charsets.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tools/qzdbcs/mime_header.cpp"
#include "fuzz_input.h"
#include "../tests/mail/plain_charsets.h"

namespace {

using qzdbcs::mime::Conversion;

void Check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

struct Decoded {
  std::string text;
  std::vector<std::pair<std::uint64_t, std::string>> problems;
};

Decoded Decode(const unsigned char *data, std::size_t size, const std::vector<std::size_t> &cuts) {
  qz_test_mail::PlainCharsets charsets;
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
