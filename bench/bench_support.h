// Pieces every benchmark program shares: byte counts, memcpy of the same
// buffer as the physical limit in the same run, and reading a text file.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

inline void SetBytes(benchmark::State &state, std::size_t n) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(n));
}

// Copies in to a buffer of its size once per iteration.
template <typename Buffer>
void MemcpyOf(benchmark::State &state, const Buffer &in) {
  std::vector<unsigned char> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, in.size());
}

// The whole file at path (empty when it cannot be read).
inline std::vector<unsigned char> ReadFile(const std::string &path) {
  std::vector<unsigned char> s;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    unsigned char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.insert(s.end(), buf, buf + n);
    std::fclose(f);
  }
  return s;
}
