// For the tests that hold the 7-bit decoders' loops to the loops they
// replaced: the loops, real text of the form, and random bytes that are
// mostly the bytes its shifts and escapes are made of.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "core/seven_bit_runs.h"
#include "file_bytes.h"

namespace seven_bit_loops {

using Bytes = std::vector<unsigned char>;

inline constexpr qz::RunLoop kLoops[] = {qz::RunLoop::kBytes, qz::RunLoop::kSse2, qz::RunLoop::kAvx2};
inline const char *LoopName(qz::RunLoop loop) {
  return loop == qz::RunLoop::kBytes ? "bytes" : loop == qz::RunLoop::kSse2 ? "sse2" : "avx2";
}

// What a decoder returned, and the whole output area after it (in place:
// the whole buffer).
struct Outcome {
  int result;
  Bytes buffer;
};

// Up to `limit` bytes of the real text file `name` (.txt in QZ_TEST_TEXT_DIR).
inline Bytes RealText(const char *name, std::size_t limit) {
  Bytes text = ReadFileBytes(std::string(QZ_TEST_TEXT_DIR) + "/" + name + ".txt");
  if (text.size() > limit) text.resize(limit);
  return text;
}

// n random bytes: half of them drawn from `special`, the rest 7-bit text
// with a few bytes from 0x80 up and a few zeros.
inline Bytes RandomText(std::mt19937 &rng, std::size_t n, const std::string &special) {
  Bytes b(n);
  for (auto &c : b) {
    const unsigned r = rng() % 32;
    if (r < 16)
      c = static_cast<unsigned char>(special[rng() % special.size()]);
    else if (r < 29)
      c = static_cast<unsigned char>(0x20 + rng() % 0x5F);
    else if (r < 31)
      c = static_cast<unsigned char>(0x80 + rng() % 0x80);
    else
      c = 0;
  }
  return b;
}

}  // namespace seven_bit_loops
