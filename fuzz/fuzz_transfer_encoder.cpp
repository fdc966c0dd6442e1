// The 7-bit encoder: the output, its zero included, stays inside a buffer
// of exactly the given size; the source is read at most one byte past its
// length; the result lies in [src, src + srclen + 1]; and clean GB or
// EUC-JP text comes back through the chunk loop and the decoders.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "qzdbcs32.h"

namespace {

// Turns arbitrary bytes into text the round trip must survive: lead bytes
// 0xA1..max_lead with trails 0xA1..0xFE, and single bytes 0x01..0x7F
// other than ESC and shift-out (and CR for the ISO-2022 form, whose
// inserted line breaks are CR LF).
std::string CleanText(const std::uint8_t *p, std::size_t n, int max_lead, bool iso) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned b = p[i];
    if (b >= 0xA1 && i + 1 < n) {
      unsigned lead = 0xA1 + (b - 0xA1) % static_cast<unsigned>(max_lead - 0xA0);
      unsigned trail = 0xA1 + p[++i] % 94;
      s += static_cast<char>(lead);
      s += static_cast<char>(trail);
      continue;
    }
    b &= 0x7F;
    if (b == 0 || b == 0x1B || b == 0x0E || (iso && b == '\r')) b = 'x';
    s += static_cast<char>(b);
  }
  return s;
}

std::string EncodeAll(int coding, const std::string &text, int size) {
  auto src = ExactCopy(reinterpret_cast<const std::uint8_t *>(text.data()), text.size(), 1);
  auto dst = ExactCopy(nullptr, 0, static_cast<std::size_t>(size < 0 ? -size : size));
  const unsigned char *pos = src.get(), *end = src.get() + text.size();
  std::string out;
  while (pos < end) {
    int io = size;
    const unsigned char *next = Conv_CurrentCode_To_7Bit(coding, pos, static_cast<int>(end - pos), dst.get(), &io);
    if (next <= pos || next > end || io < 0) std::abort();
    out.append(reinterpret_cast<char *>(dst.get()), static_cast<std::size_t>(io));
    pos = next;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  static constexpr int kCodings[] = {1, 2, 17, 18, 33, 0};
  const int coding = kCodings[in.Byte() % 6];
  SetDBCoding(in.Coding());
  const int inout = in.Range(-700, 700);
  const std::uint8_t after = (in.Byte() & 1) ? in.Byte() : 0;
  const std::size_t n = in.rest_size();

  auto src = ExactCopy(in.rest(), n, 1);
  src[n] = after;
  const std::size_t cap = static_cast<std::size_t>(inout < 0 ? -inout : inout);
  auto dst = ExactCopy(nullptr, 0, cap == 0 ? 1 : cap);
  int io = inout;
  const unsigned char *r = Conv_CurrentCode_To_7Bit(coding, src.get(), static_cast<int>(n), dst.get(), &io);
  if (io < 0 || static_cast<std::size_t>(io) >= (cap == 0 ? 1 : cap) || dst[static_cast<std::size_t>(io)] != 0)
    std::abort();
  if (r < src.get() || r > src.get() + n + 1) std::abort();

  // Round trips with a usable buffer.
  const int chunk = 11 + (inout < 0 ? -inout : inout) % 500;
  const bool folding = inout < 0;
  const std::string gb = CleanText(in.rest(), n, 0xF7, false);
  SetDBCoding(DBCODE_GB);
  std::string hz = EncodeAll(DBCODE_GB, gb, folding ? -chunk : chunk);
  auto hzbuf = ExactCopy(reinterpret_cast<const std::uint8_t *>(hz.data()), hz.size(), 1);
  int back = Conv_HZ_To_Internal_Str(hzbuf.get(), hzbuf.get(), static_cast<int>(hz.size()));
  if (std::string(reinterpret_cast<char *>(hzbuf.get()), static_cast<std::size_t>(back)) != gb) std::abort();

  const std::string euc = CleanText(in.rest(), n, 0xF4, true);
  SetDBCoding(DBCODE_EUCJIS);
  std::string iso = EncodeAll(DBCODE_EUCJIS, euc, folding ? -chunk : chunk);
  auto isobuf = ExactCopy(reinterpret_cast<const std::uint8_t *>(iso.data()), iso.size(), 1);
  back = Conv_JIS7Bit_To_Internal_Str(isobuf.get(), isobuf.get(), static_cast<int>(iso.size()));
  std::string decoded(reinterpret_cast<char *>(isobuf.get()), static_cast<std::size_t>(back));
  for (std::size_t at; (at = decoded.find("\r\n")) != std::string::npos;) decoded.erase(at, 2);
  if (decoded != euc) std::abort();
  return 0;
}
