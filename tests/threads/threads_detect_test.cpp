// The ranked detector from several threads at once: qz_detect and one
// streaming detector per thread, on texts of different codings; each
// answer must be the one given before the threads started (the model is
// shared, read-only, made once).
#ifdef QZ_HAVE_QZCONV
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "qzconv.h"

namespace {

// A detector's guesses in the order it returned them; the same index in both vectors belongs to
// the same guess.
struct Answer {
  std::vector<int> codings;
  std::vector<double> confidences;
  // Compares confidences exactly, with no tolerance, as well as the number and order of the
  // guesses.
  bool operator==(const Answer &) const = default;
};

Answer Whole(const std::string &text) {
  qz_guess g[32];
  // The last argument is the room in g, so it must change together with the array's size.
  const std::size_t n = qz_detect(text.data(), text.size(), g, 32);
  Answer a;
  for (std::size_t i = 0; i < n; ++i) {
    a.codings.push_back(g[i].coding);
    a.confidences.push_back(g[i].confidence);
  }
  return a;
}

// chunk must be at least 1, or the loop would never advance. The last piece is whatever remains.
Answer Streamed(const std::string &text, std::size_t chunk) {
  qz_detector *d = qz_detector_open();
  // An empty answer counts as a failure wherever the expected one holds a guess.
  if (d == nullptr) return {};
  for (std::size_t at = 0; at < text.size(); at += chunk)
    qz_detector_feed(d, text.data() + at, std::min(chunk, text.size() - at));
  qz_guess g[32];
  const std::size_t n = qz_detector_result(d, g, 32);
  qz_detector_close(d);
  Answer a;
  for (std::size_t i = 0; i < n; ++i) {
    a.codings.push_back(g[i].coding);
    a.confidences.push_back(g[i].confidence);
  }
  return a;
}

TEST(ThreadsDetect, IndependentDetectorsAgree) {
  const std::string texts[] = {
      std::string("\xD6\xD0\xCE\xC4\xB5\xC4\xD7\xD6\xB7\xFB\xBC\xAF\xA3\xAC\xBA\xDC\xB3\xA3\xBC\xFB\n") + "x",
      "\xA4\xA4\xA4\xE5\xAA\xBA\xA6\x72\xB2\xC5\xB6\xB0\n",
      "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8E\x9A\n",
      "\xC7\xD1\xB1\xB9\xBE\xEE \xB9\xAE\xC0\xDA\n",
      "\xE4\xB8\xAD\xE6\x96\x87\xE7\x9A\x84\n",
      "plain text\n",
  };
  std::vector<std::string> inputs;
  for (const auto &t : texts) {
    std::string long_text;
    while (long_text.size() < 20000) long_text += t;
    // Each text goes in twice, repeated to at least 20000 bytes and once alone, so long and short
    // inputs alternate.
    inputs.push_back(long_text);
    inputs.push_back(t);
  }
  std::vector<Answer> expected;
  // Streamed answers are held to these whole-text ones too, so the chunk size must not affect the
  // result.
  for (const auto &in : inputs) expected.push_back(Whole(in));

  constexpr int kThreads = 8;
  // Each thread writes only its own element, so no lock is needed; the counts are read after the
  // joins.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          // Thread t starts at input t and wraps round, so threads tend to work on different texts
          // at once.
          const std::size_t k = (i + static_cast<std::size_t>(t)) % inputs.size();
          if (!(Whole(inputs[k]) == expected[k])) ++failures[t];
          // Chunks run from 1 byte to 1 + 7 * 37 + 19 = 279, a different size for each thread and
          // round, and odd sizes can split a two-byte character between feeds.
          if (!(Streamed(inputs[k], 1 + static_cast<std::size_t>(t * 37 + round)) == expected[k])) ++failures[t];
        }
      }
    });
  }
  for (auto &th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
#endif  // QZ_HAVE_QZCONV
