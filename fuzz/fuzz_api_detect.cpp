// The ranked detector (qz_detect, qz_detector_*): reads only its buffer,
// names each coding at most once with confidences in [0, 1] best first,
// answers the same whatever the chunks the text is fed in, and a shorter
// list is the start of a longer one.
#include <cstdlib>

#include "fuzz_input.h"
#include "qzconv.h"

namespace {

constexpr std::size_t kMax = 32;

void Check(const qz_guess *g, std::size_t n, std::size_t size) {
  if (n > kMax || (size == 0) != (n == 0)) std::abort();
  bool seen[64] = {};
  for (std::size_t i = 0; i < n; ++i) {
    if (g[i].coding < 0 || g[i].coding >= qz_coding_count() || seen[g[i].coding]) std::abort();
    seen[g[i].coding] = true;
    if (!(g[i].confidence >= 0.0 && g[i].confidence <= 1.0)) std::abort();
    if (i > 0 && g[i].confidence > g[i - 1].confidence) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  const unsigned seed = in.Byte();
  const std::size_t max = in.Byte() % (kMax + 1);
  const std::size_t n = in.rest_size();
  auto text = ExactCopy(in.rest(), n);

  qz_guess whole[kMax];
  const std::size_t count = qz_detect(text.get(), n, whole, kMax);
  Check(whole, count, n);

  // Fewer slots: the first answers, nothing written past them.
  qz_guess few[kMax + 1];
  for (auto &g : few) g = qz_guess{-7, -7.0};
  const std::size_t got = qz_detect(text.get(), n, few, max);
  if (got != (count < max ? count : max) || few[got].coding != -7) std::abort();
  for (std::size_t i = 0; i < got; ++i)
    if (few[i].coding != whole[i].coding || few[i].confidence != whole[i].confidence) std::abort();

  // In chunks of sizes taken from the seed: the same answer.
  qz_detector *d = qz_detector_open();
  if (d == nullptr) return 0;
  unsigned step = seed;
  for (std::size_t at = 0; at < n;) {
    step = step * 1103515245u + 12345u;
    std::size_t chunk = 1 + (step >> 16) % 300;
    if (chunk > n - at) chunk = n - at;
    auto piece = ExactCopy(text.get() + at, chunk);
    qz_detector_feed(d, piece.get(), chunk);
    at += chunk;
  }
  qz_guess chunked[kMax];
  const std::size_t chunked_count = qz_detector_result(d, chunked, kMax);
  qz_detector_close(d);
  if (chunked_count != count) std::abort();
  for (std::size_t i = 0; i < count; ++i)
    if (chunked[i].coding != whole[i].coding || chunked[i].confidence != whole[i].confidence) std::abort();
  return 0;
}
