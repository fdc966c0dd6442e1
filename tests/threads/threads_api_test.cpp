// Independent converters of the conversion API, one per thread, on the
// same text in chunks: each thread's output must be the one made before
// the threads started. Built when the qzconv library is in the tree.
#ifdef QZ_HAVE_QZCONV
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "qzconv.h"

namespace {

std::string Convert(const char *from, const char *to, const std::string &in, std::size_t chunk) {
  qz_converter *cv = qz_open(from, to, nullptr, nullptr);
  if (cv == nullptr) return "open failed";
  std::string out;
  std::vector<char> room(qz_max_output(cv, chunk) + 16);
  for (std::size_t at = 0; at < in.size() || at == 0;) {
    const std::size_t n = in.size() - at < chunk ? in.size() - at : chunk;
    const int final = at + n == in.size();
    std::size_t taken = 0;
    do {
      std::size_t used = 0, wrote = 0;
      const int r = qz_convert(cv, in.data() + at + taken, n - taken, &used, room.data(), room.size(), &wrote, final);
      out.append(room.data(), wrote);
      taken += used;
      if (r != QZ_OK && r != QZ_OUTPUT_FULL) {
        qz_close(cv);
        return "convert failed";
      }
    } while (taken < n);
    at += n;
    if (n == 0) break;
  }
  qz_close(cv);
  return out;
}

TEST(Threads, IndependentConverters) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "ab \xe4\xb8\xad\xe6\x96\x87 12 \xc3\xa9t\xc3\xa9 \xe3\x81\x82\n";
  struct Pair {
    const char *from, *to;
  };
  const Pair pairs[] = {{"utf-8", "utf-16le"}, {"utf-8", "utf-16be"}, {"utf-8", "windows-1252"}};
  for (const Pair &p : pairs) {
    const std::string expected = Convert(p.from, p.to, text, text.size());
    ASSERT_NE(expected, "open failed") << p.from << " -> " << p.to;
    std::atomic<int> differ{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&, t] {
        for (int r = 0; r < 4; ++r)
          differ += Convert(p.from, p.to, text, static_cast<std::size_t>(7 + 13 * t + r)) != expected;
      });
    for (auto &th : threads) th.join();
    EXPECT_EQ(differ.load(), 0) << p.from << " -> " << p.to;
  }
}

// A coding's pair tables are made when the first converter that reads
// them opens, one per output form: converters into UTF-8 and into
// UTF-16LE opened at the same moment, while the others already convert,
// must all give what one converter gives after them.
TEST(Threads, PairTablesMadeWhileOthersConvert) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "ab \xd6\xd0\xce\xc4 12 \xb0\xa1\xa4\xa2\n";  // GBK
  const char *const targets[] = {"utf-8", "utf-16le"};
  std::atomic<int> waiting{8};
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      --waiting;
      while (waiting.load() > 0) {
      }
      for (int r = 0; r < 4; ++r) {
        const std::string out = Convert("gbk", targets[(t + r) % 2], text, static_cast<std::size_t>(5 + 11 * t + r));
        if (r == 0) results[static_cast<std::size_t>(t)] = out;
      }
    });
  for (auto &th : threads) th.join();
  for (int t = 0; t < 8; ++t) {
    const std::string expected = Convert("gbk", targets[t % 2], text, text.size());
    ASSERT_NE(expected, "open failed");
    EXPECT_EQ(results[static_cast<std::size_t>(t)], expected) << "thread " << t << " into " << targets[t % 2];
  }
}

}  // namespace
#endif
