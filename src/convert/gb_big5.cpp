// GB 2312 <-> Big5 straight through QZB2G.TAB: simplified characters
// become the traditional ones (choosing among several by the characters
// before and after, as the library's GB/Big5 routines do) and back, where
// going through Unicode would find no character at all.
//
// Each direction is an encoder of the target coding that takes the source's
// code points (the source's own decoder is used unchanged) and finds the
// source code of each through the source's table:
//   GB -> Big5   a GB 2312 character's Big5 code comes from the GB-to-Big5
//                block: one code, or candidates chosen by the GB codes of
//                the neighbours. The encoder holds each GB 2312 character
//                until the next one is seen, so the choice is the same
//                however the text is cut into chunks.
//   Big5 -> GB   the Big5-to-GB block: one GB code a Big5 character.
// A character the block has no counterpart for (its substitute, the white
// square) goes through Unicode; one without either is unmappable. The
// context is the converter's own: converters are independent.
#include "convert/gb_big5.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "chinese/b2g_choice.h"
#include "chinese/b2g_table.h"
#include "convert/codecs.h"
#include "core/codespace.h"
#include "qzconv.h"

namespace qz::convert {
namespace {

// QZB2G.TAB read for the converters: the GB-to-Big5 block with its codes
// unbiased, its rule index, and the Big5-to-GB words.
struct B2GData {
  std::vector<unsigned char> block;
  std::vector<std::uint16_t> big5_to_gb;
  B2GIndex *index = nullptr;
  ~B2GData() { Conv_FreeB2GIndex(index); }
};

// Reads the content of QZB2G.TAB (its layout in chinese/b2g_table.h);
// false when the file is too short for its blocks.
bool ReadB2G(const std::vector<unsigned char> &file, B2GData *data) {
  if (file.size() < static_cast<std::size_t>(G2B_BLOCK_POSITION) + B2G_BLOCK_BYTES) return false;
  const std::size_t offset = Load16LE(file.data() + B2G_OFFSET_POSITION);
  if (offset > file.size() || file.size() - offset < 2u * B2G_WORDS) return false;
  data->block.assign(file.begin() + G2B_BLOCK_POSITION, file.begin() + G2B_BLOCK_POSITION + B2G_BLOCK_BYTES);
  for (std::size_t i = 0; i < static_cast<std::size_t>(G2B_MAIN_WORDS); ++i) {
    unsigned char *p = data->block.data() + 2 * i;
    const std::uint16_t v = Load16LE(p);
    if (v > 0xFF) Store16LE(p, static_cast<std::uint16_t>(v + B2G_BIAS));
  }
  data->big5_to_gb.resize(B2G_WORDS);
  for (std::size_t i = 0; i < static_cast<std::size_t>(B2G_WORDS); ++i)
    data->big5_to_gb[i] = static_cast<std::uint16_t>(Load16LE(file.data() + offset + 2 * i) + B2G_BIAS);
  data->index = Conv_BuildB2GIndex(data->block.data());
  return true;
}

std::mutex &B2GLock() {
  static std::mutex lock;
  return lock;
}

// Read once per process and file.
const B2GData *B2GFor(const std::vector<unsigned char> *file) {
  static std::vector<std::pair<const std::vector<unsigned char> *, std::unique_ptr<B2GData>>> read;
  std::lock_guard<std::mutex> hold(B2GLock());
  for (auto &[f, d] : read)
    if (f == file) return d.get();
  auto data = std::make_unique<B2GData>();
  if (!ReadB2G(*file, data.get())) return nullptr;
  read.emplace_back(file, std::move(data));
  return read.back().second.get();
}

// What the two encoders read: the target's own table (copied, so that the
// target's lookups work as they do for its own encoder), the source's
// table and QZB2G.TAB.
struct DirectData : CodingData {
  const CodingData *source;
  const B2GData *b2g;
};

const DirectData &Direct(const CodingData &data) { return static_cast<const DirectData &>(data); }

// The two-byte code of a code point in a coding's table, 0 for none.
unsigned CodeOf(const CodingData &table, char32_t c) {
  if (c < 0x80 || c >= 0x10000) return 0;
  const unsigned v = table.bmp[c];
  return v >= 0x100 ? v : 0;
}

bool InTable(const CodingData &table, unsigned code) {
  return code >= 0x100 && table.grid.At(code >> 8, code & 0xFF) != 0;
}

void Put2(unsigned code, std::uint8_t *out) {
  out[0] = static_cast<std::uint8_t>(code >> 8);
  out[1] = static_cast<std::uint8_t>(code & 0xFF);
}

// ---- GB -> Big5 ------------------------------------------------------------

bool InGBBlock(unsigned gb) {
  return (gb >> 8) >= 0xA1 && (gb >> 8) <= 0xFA && (gb & 0xFF) >= 0xA1 && (gb & 0xFF) <= 0xFE;
}

std::uint16_t MainWord(const B2GData &b2g, unsigned gb) {
  const std::size_t at = static_cast<std::size_t>(EucRow(static_cast<int>(gb >> 8)) - 1) * EUC_CELLS +
                         static_cast<std::size_t>(EucCell(static_cast<int>(gb & 0xFF)));
  return Load16LE(b2g.block.data() + 2 * at);
}

// The Big5 code of GB character gb between prev and next (GB codes, 0 for
// none), or 0 when the block has no counterpart in the target.
unsigned ChooseBig5(const DirectData &d, unsigned gb, unsigned prev, unsigned next) {
  if (!InGBBlock(gb)) return 0;
  const std::uint16_t v = MainWord(*d.b2g, gb);
  unsigned code = v;
  if (v <= 0xFF) {
    code = d.b2g->index != nullptr ? Conv_ChooseCandidateIndexed(d.b2g->index, v, prev, next)
                                   : Conv_ChooseCandidateScan(d.b2g->block.data(), v, prev, next);
    // A candidate the target lacks (plain Big5 beside CP950): candidate 1.
    if (!InTable(d, code) && d.b2g->index != nullptr) code = d.b2g->index->default_code[v];
  }
  if (code == BIG5_SUBSTITUTE && gb != GB_SUBSTITUTE) return 0;
  return InTable(d, code) ? code : 0;
}

// Encoder state: word 0 the held code point (0: none), word 1 its GB
// code, word 2 the GB code of the character before it (0: none, or not a
// GB 2312 character).
void Emit(CodecState &state, const DirectData &d, unsigned next, std::uint8_t *out) {
  const char32_t held = state.word[0];
  unsigned code = ChooseBig5(d, state.word[1], state.word[2], next);
  if (code == 0) code = CodeOf(d, held);
  Put2(code, out);
  state.word[2] = state.word[1];
  state.word[0] = state.word[1] = 0;
}

EncodeResult EncodeGBToBig5(CodecState &state, const CodingData &data, const char32_t *in,
                            std::size_t count, std::uint8_t *out, std::size_t room) {
  const DirectData &d = Direct(data);
  std::size_t i = 0, w = 0;
  for (; i < count; ++i) {
    const char32_t c = in[i];
    const unsigned gb = CodeOf(*d.source, c);
    if (state.word[0] != 0) {
      if (room - w < 2) return {Encoded::kOutputFull, i, w};
      Emit(state, d, gb, out + w);
      w += 2;
    }
    if (gb != 0 && (ChooseBig5(d, gb, 0, 0) != 0 || CodeOf(d, c) != 0)) {
      state.word[0] = c;
      state.word[1] = gb;
      continue;
    }
    state.word[2] = 0;
    if (c < 0x80) {
      if (w == room) return {Encoded::kOutputFull, i, w};
      out[w++] = static_cast<std::uint8_t>(c);
      continue;
    }
    const unsigned code = CodeOf(d, c);
    if (code == 0) return {Encoded::kUnmappable, i, w};
    if (room - w < 2) return {Encoded::kOutputFull, i, w};
    Put2(code, out + w);
    w += 2;
  }
  return {Encoded::kDone, i, w};
}

EncodeResult FinishGBToBig5(CodecState &state, const CodingData &data, std::uint8_t *out,
                            std::size_t room) {
  if (state.word[0] == 0) return {Encoded::kDone, 0, 0};
  if (room < 2) return {Encoded::kOutputFull, 0, 0};
  Emit(state, Direct(data), 0, out);
  state.word[2] = 0;
  return {Encoded::kDone, 0, 2};
}

// ---- Big5 -> GB ------------------------------------------------------------

EncodeResult EncodeBig5ToGB(CodecState &, const CodingData &data, const char32_t *in,
                            std::size_t count, std::uint8_t *out, std::size_t room) {
  const DirectData &d = Direct(data);
  std::size_t i = 0, w = 0;
  for (; i < count; ++i) {
    const char32_t c = in[i];
    if (c < 0x80) {
      if (w == room) return {Encoded::kOutputFull, i, w};
      out[w++] = static_cast<std::uint8_t>(c);
      continue;
    }
    unsigned code = 0;
    const unsigned big5 = CodeOf(*d.source, c);
    const int lead = static_cast<int>(big5 >> 8), column = Big5Column(static_cast<int>(big5 & 0xFF));
    if (lead >= 0xA1 && column >= 0) {
      const std::size_t at = static_cast<std::size_t>(EucRow(lead) - 1) * BIG5_CELLS + static_cast<std::size_t>(column);
      if (at < d.b2g->big5_to_gb.size()) code = d.b2g->big5_to_gb[at];
      if ((code == GB_SUBSTITUTE && big5 != BIG5_SUBSTITUTE) || !InTable(d, code)) code = 0;
    }
    if (code == 0) code = CodeOf(d, c);
    if (code == 0) return {Encoded::kUnmappable, i, w};
    if (room - w < 2) return {Encoded::kOutputFull, i, w};
    Put2(code, out + w);
    w += 2;
  }
  return {Encoded::kDone, i, w};
}

const Codec kGBToBig5 = {nullptr, EncodeGBToBig5, nullptr, nullptr, FinishGBToBig5, nullptr, 4, 2, '?'};
const Codec kBig5ToGB = {nullptr, EncodeBig5ToGB, nullptr, nullptr, nullptr, nullptr, 2, 0, '?'};

bool IsGB(int coding) { return coding == QZ_GB2312 || coding == QZ_GBK; }
bool IsBig5(int coding) { return coding == QZ_BIG5 || coding == QZ_CP950; }

}  // namespace

bool HasDirectPath(int from, int to) {
  return (IsGB(from) && IsBig5(to)) || (IsBig5(from) && IsGB(to));
}

bool OpenDirectPath(int from, int to, const CodingData *from_data, const CodingData *to_data,
                    const char *table_dir, DirectPath *path, qz_error *error) {
  path->encoder = nullptr;
  path->data = nullptr;
  if (!HasDirectPath(from, to)) return true;
  const std::vector<unsigned char> *file = LoadTableFile("QZB2G.TAB", table_dir, error);
  if (file == nullptr) return false;
  const B2GData *b2g = B2GFor(file);
  if (b2g == nullptr) {
    if (error != nullptr) {
      error->result = QZ_ERR_TABLE;
      std::snprintf(error->message, sizeof error->message, "table file QZB2G.TAB is too short for its blocks");
    }
    return false;
  }
  auto *data = new (std::nothrow) DirectData{};
  if (data == nullptr) {
    if (error != nullptr) error->result = QZ_ERR_MEMORY;
    return false;
  }
  static_cast<CodingData &>(*data) = *to_data;
  data->source = from_data;
  data->b2g = b2g;
  path->encoder = IsGB(from) ? &kGBToBig5 : &kBig5ToGB;
  path->data = data;
  return true;
}

void CloseDirectPath(const CodingData *data) { delete static_cast<const DirectData *>(data); }

}  // namespace qz::convert
