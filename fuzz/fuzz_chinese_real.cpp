// GB <-> Big5 through the real QZB2G.TAB (the one beside the program,
// loaded once): the string routines keep the length, leave every byte
// below 0xA1 that begins a character as it was, write a Big5 character or
// the white square for every GB character, and give for each character
// what the character routine gives with the string's own neighbours as
// context (the two source bytes before it and the two after), or, from
// Big5, the character routine's result. Texts are mostly real GB or Big5
// characters, now and then any bytes.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "qzdbcs32.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The bytes made into text: a byte of 0xA1 or more and the next one become
// a character of the coding's double-byte area (GB rows 0xA1..0xF7, Big5
// leads 0xA1..0xF9 with both trail ranges); anything else stays.
std::vector<unsigned char> MakeText(const std::uint8_t *p, std::size_t n, bool big5, bool raw) {
  std::vector<unsigned char> t;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char b = p[i];
    if (raw || b < 0xA1 || i + 1 == n) {
      t.push_back(b);
      continue;
    }
    unsigned char c = p[++i];
    if (big5) {
      t.push_back(static_cast<unsigned char>(0xA1 + (b - 0xA1) % 89));
      unsigned col = c % 157u;
      t.push_back(static_cast<unsigned char>(col < 63 ? 0x40 + col : 0xA1 + col - 63));
    } else {
      t.push_back(static_cast<unsigned char>(0xA1 + (b - 0xA1) % 87));
      t.push_back(static_cast<unsigned char>(0xA1 + c % 94));
    }
  }
  return t;
}

bool IsBig5(unsigned lead, unsigned trail) {
  return lead >= 0xA1 && lead <= 0xF9 &&
         ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t mode = in.Byte();
  const bool big5 = mode & 1, raw = (mode & 6) == 6;
  const unsigned char end_byte = (mode & 8) ? 0 : in.Byte();
  SetDBCoding(big5 ? DBCODE_BIG5 : DBCODE_GB);
  const std::vector<unsigned char> src = MakeText(in.rest(), in.rest_size(), big5, raw);
  const std::size_t n = src.size();
  auto text = ExactCopy(src.data(), n, 1);
  text[n] = end_byte;
  std::vector<unsigned char> want(src);
  want.push_back(end_byte);

  // The reference: character by character, in the source's order.
  unsigned char older = 0, newer = 0;
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = src[i];
    if (b < 0xA1) {
      older = newer;
      newer = b;
      ++i;
      continue;
    }
    if (i + 1 == n && end_byte == 0) break;  // a lone lead before the caller's zero stays
    const unsigned char t = want[i + 1];
    int l = b, tr = t;
    int r;
    if (big5) {
      r = Conv_Big5_To_GB_Char(&l, &tr);
    } else {
      const bool more = n - (i + 2) >= 2 && i + 2 <= n;
      Conv_SetPrevNextChar(older, newer, more ? src[i + 2] : 0, more ? src[i + 3] : 0);
      r = Conv_GB_To_Big5_Char(&l, &tr);
    }
    Check(r == 1 || r == -1);
    want[i] = static_cast<unsigned char>(l);
    want[i + 1] = static_cast<unsigned char>(tr);
    if (!big5) Check(IsBig5(want[i], want[i + 1]) || (want[i] << 8 | want[i + 1]) == 0xA1BC);
    if (!big5 && r == -1) Check((want[i] << 8 | want[i + 1]) == 0xA1BC);
    older = b;
    newer = t;
    i += 2;
  }

  const int r = big5 ? Conv_Big5_To_GB_Str(text.get(), text.get() + n)
                     : Conv_GB_To_Big5_Str(text.get(), text.get() + n);
  Check(r == 1);
  for (std::size_t i = 0; i <= n; ++i) {
    if (text[i] != want[i]) {
      std::fprintf(stderr, "%s: byte %zu of %zu is %02X, character by character %02X\n",
                   big5 ? "Big5 -> GB" : "GB -> Big5", i, n, text[i], want[i]);
      std::abort();
    }
  }
  return 0;
}
