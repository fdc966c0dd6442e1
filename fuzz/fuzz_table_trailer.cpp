// The checksum trailer of the table files: any bytes are checked without
// a read outside them and never pass unless they end with a good trailer;
// content given a trailer by MakeTrailer always passes as its own table,
// with the content's size, and fails as another table, with any one byte
// changed, cut or grown by a byte. LayoutSize strips exactly a trailer of
// this form.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "tables/table_file.h"

using qz::tables::TableCheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t flip_at = in.Byte(), flip = in.Byte() | 1;
  const std::size_t n = in.rest_size();
  {
    auto raw = ExactCopy(in.rest(), n);
    std::size_t content = 0;
    const TableCheck c = qz::tables::CheckTable(raw.get(), n, "QZUC2GB.TAB", &content);
    if (c == TableCheck::kGood && content != n - qz::tables::kTrailerBytes) std::abort();
    const std::size_t layout = qz::tables::LayoutSize(raw.get(), n);
    if (layout != n && layout != n - qz::tables::kTrailerBytes) std::abort();
    if (c == TableCheck::kGood && layout != content) std::abort();
  }
  std::vector<unsigned char> file(in.rest(), in.rest() + n);
  const std::vector<unsigned char> trailer = qz::tables::MakeTrailer(file.data(), n, "QZB2G.TAB");
  file.insert(file.end(), trailer.begin(), trailer.end());
  auto good = ExactCopy(file.data(), file.size());
  std::size_t content = 0;
  if (qz::tables::CheckTable(good.get(), file.size(), "qzb2g.tab", &content) != TableCheck::kGood ||
      content != n)
    std::abort();
  if (qz::tables::LayoutSize(good.get(), file.size()) != n) std::abort();
  if (qz::tables::CheckTable(good.get(), file.size(), "QZB2G.TAC") != TableCheck::kOtherTable)
    std::abort();
  // One byte changed anywhere: refused (CRC-32 finds every one-byte error).
  good[flip_at % file.size()] ^= flip;
  if (qz::tables::CheckTable(good.get(), file.size(), "QZB2G.TAB") == TableCheck::kGood)
    std::abort();
  good[flip_at % file.size()] ^= flip;
  if (qz::tables::CheckTable(good.get(), file.size() - 1, "QZB2G.TAB") == TableCheck::kGood)
    std::abort();
  file.push_back(0);
  auto grown = ExactCopy(file.data(), file.size());
  if (qz::tables::CheckTable(grown.get(), file.size(), "QZB2G.TAB") == TableCheck::kGood)
    std::abort();
  return 0;
}
