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
  // The first bytes pick the neighbours to try and the shape of the
  // entries; the rest fills the block from the entry offset table on (the
  // main table plays no part).
  unsigned probes[16];
  for (unsigned &p : probes) p = static_cast<unsigned>(in.Byte() << 8 | in.Byte());
  const unsigned shape = in.Byte();
  // One block of exactly its size for every run: the main table stays
  // zero, the rest is written whole below.
  static const std::unique_ptr<unsigned char[]> block(new unsigned char[B2G_BLOCK_BYTES]());
  unsigned char *const offsets = block.get() + G2B_OFFSETS_AT;
  unsigned char *const area = block.get() + G2B_CANDIDATES_AT;
  const std::size_t n = in.rest_size();
  // The entries that hold the input's bytes, [0, filled), each of step
  // bytes, and where they begin in the candidate area.
  std::size_t filled = 0, step = 1, base = G2B_CANDIDATE_BYTES;
  const std::size_t room = B2G_BLOCK_BYTES - G2B_OFFSETS_AT;
  if (n == 0) {
    std::memset(offsets, 0, room);
  } else if (n >= room) {
    std::memcpy(offsets, in.rest(), room);
  } else {
    // Short inputs: the bytes once at the end of the candidate area, so
    // that a read past the last entry leaves the block, and repeated
    // before them; entries in order of 1 to 32 bytes (from shape) over
    // them, as many as needed, or all 255 of more bytes; the entries
    // before them empty. With the two top bits of shape set, the offset
    // words are the input's own instead (out of order, overlapping, past
    // the area).
    step = 1 + shape % 32;
    if (step * 255 < n) step = (n + 254) / 255;
    filled = (n + step - 1) / step;
    base = G2B_CANDIDATE_BYTES - n;
    for (std::size_t k = 0; k < 256; ++k) {
      // The empty entries first, then the input's.
      const std::size_t j = k + filled < 255 ? 0 : k + filled - 255;
      std::size_t at = base + j * step;
      if (at > G2B_CANDIDATE_BYTES) at = G2B_CANDIDATE_BYTES;
      offsets[2 * k] = static_cast<unsigned char>(at & 0xFF);
      offsets[2 * k + 1] = static_cast<unsigned char>(at >> 8);
    }
    std::memcpy(area + base, in.rest(), n);
    // [from, end of the area) holds the bytes repeated a whole number of
    // times (until the last copy): copied before itself, it doubles.
    for (std::size_t from = base; from > 0;) {
      const std::size_t held = G2B_CANDIDATE_BYTES - from, len = held < from ? held : from;
      std::memcpy(area + from - len, area + G2B_CANDIDATE_BYTES - len, len);
      from -= len;
    }
    if ((shape & 0xC0) == 0xC0 && n >= 512) std::memcpy(offsets, in.rest(), 512);
  }
  // The choice needs the rules only; the pair table of the whole index
  // reads the main table, which the input leaves zero here, the same for
  // every input: it is built once.
  static const bool whole_built = [] {
    Conv_FreeB2GIndex(Conv_BuildB2GIndex(block.get()));
    return true;
  }();
  (void)whole_built;
  B2GIndex *index = Conv_BuildB2GRuleIndex(block.get());
  if (index == nullptr) return 0;  // a block walked instead
  const auto check = [&](int entry, unsigned prev, unsigned next) {
    if (Conv_ChooseCandidateIndexed(index, entry, prev, next) !=
        Conv_ChooseCandidateScan(block.get(), entry, prev, next))
      std::abort();
  };
  // The input's entries come last: entry 255 - filled + j holds step bytes
  // from base + j * step.
  const std::size_t first = 255 - filled;
  // 2 entries (the first from the probes, then spread over the input's
  // and one more), the fuzzer's neighbours for each. Sampled, as are the
  // places below: a new block each input finds more than more neighbours.
  for (unsigned k = 0; k < 2; ++k) {
    const int entry = static_cast<int>(first + (probes[0] + k * 128u) % (filled + 1));
    for (unsigned prev : probes)
      for (unsigned next : {0u, prev, probes[static_cast<unsigned>(entry) % 16]}) check(entry, prev, next);
  }
  // Rules' own neighbours, as previous and as next character, for the
  // entry that holds them: 16 places of the input's bytes (of the whole
  // area for a long input), spread from where the probes say.
  const std::size_t span = G2B_CANDIDATE_BYTES - base < 2 ? 0 : G2B_CANDIDATE_BYTES - base - 1;
  const std::size_t stride = span / 16 > 0 ? span / 16 : 1;
  for (std::size_t k = 0; k < 16 && span > 0; ++k) {
    const std::size_t i = base + (k * stride + probes[1] % stride) % span;
    const unsigned neighbour = static_cast<unsigned>((area[i] + 0x3F) << 8 | area[i + 1]);
    if (neighbour > 0xFFFF) continue;
    const int entry = filled != 0 ? static_cast<int>(first + (i - base) / step) : static_cast<int>(i % 255);
    for (unsigned other : {0u, neighbour, probes[i % 16]}) {
      check(entry, neighbour, other);
      check(entry, other, neighbour);
    }
  }
  Conv_FreeB2GIndex(index);
  return 0;
}
