// The candidate choice through the index built at load against the walk
// over the entry's rules: for any GB-to-Big5 block, the same answer for
// every entry and neighbours, and neither reads outside the block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "chinese/b2g_choice.h"
#include "chinese/b2g_table.h"
#include "fuzz_input.h"

using namespace qz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  // The first bytes pick the neighbours to try; the rest fills the block
  // from the entry offset table on (the main table plays no part).
  unsigned probes[16];
  for (unsigned &p : probes) p = static_cast<unsigned>(in.Byte() << 8 | in.Byte());
  std::unique_ptr<unsigned char[]> block(new unsigned char[B2G_BLOCK_BYTES]());
  const std::size_t n = in.rest_size();
  if (n > 0) {
    const std::size_t room = B2G_BLOCK_BYTES - G2B_OFFSETS_AT;
    if (n >= room) {
      std::memcpy(block.get() + G2B_OFFSETS_AT, in.rest(), room);
    } else {
      // Short inputs: the offsets of an ordered table, then the bytes as
      // the candidate area, repeated.
      std::size_t step = (n + 254) / 255;
      for (int k = 0; k < 256; ++k) {
        std::size_t at = static_cast<std::size_t>(k) * step;
        if (at > G2B_CANDIDATE_BYTES) at = G2B_CANDIDATE_BYTES;
        block[G2B_OFFSETS_AT + 2 * k] = static_cast<unsigned char>(at & 0xFF);
        block[G2B_OFFSETS_AT + 2 * k + 1] = static_cast<unsigned char>(at >> 8);
      }
      for (std::size_t i = 0; i < G2B_CANDIDATE_BYTES; ++i)
        block[G2B_CANDIDATES_AT + i] = in.rest()[i % n];
    }
  }
  B2GIndex *index = Conv_BuildB2GIndex(block.get());
  if (index == nullptr) return 0;  // a block walked instead
  // 24 entries (the first from the probes, then spread), the fuzzer's
  // neighbours for each.
  for (int k = 0; k < 24; ++k) {
    const int entry = static_cast<int>((probes[0] + static_cast<unsigned>(k) * 11u) % 256u);
    // The neighbours each rule names, and the fuzzer's own.
    for (unsigned prev : probes) {
      for (unsigned next : {0u, prev, probes[entry % 16]}) {
        if (Conv_ChooseCandidateIndexed(index, entry, prev, next) !=
            Conv_ChooseCandidateScan(block.get(), entry, prev, next))
          std::abort();
      }
    }
  }
  // Rules' own neighbours, as previous and as next character: 192 places
  // of the candidate area, spread from where the probes say.
  const std::size_t stride = G2B_CANDIDATE_BYTES / 192;
  for (std::size_t k = 0; k < 192; ++k) {
    const std::size_t i = (k * stride + probes[1] % stride) % (G2B_CANDIDATE_BYTES - 1);
    const unsigned neighbour =
        static_cast<unsigned>((block[G2B_CANDIDATES_AT + i] + 0x3F) << 8 | block[G2B_CANDIDATES_AT + i + 1]);
    if (neighbour > 0xFFFF) continue;
    const int entry = static_cast<int>(i % 255);
    for (unsigned other : {0u, neighbour, probes[i % 16]}) {
      if (Conv_ChooseCandidateIndexed(index, entry, neighbour, other) !=
              Conv_ChooseCandidateScan(block.get(), entry, neighbour, other) ||
          Conv_ChooseCandidateIndexed(index, entry, other, neighbour) !=
              Conv_ChooseCandidateScan(block.get(), entry, other, neighbour))
        std::abort();
    }
  }
  Conv_FreeB2GIndex(index);
  return 0;
}
