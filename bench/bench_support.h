// Pieces every benchmark program shares: byte counts and memcpy of the
// same buffer as the physical limit in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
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
