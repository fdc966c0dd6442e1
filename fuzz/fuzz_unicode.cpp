// DBCS2Unicode and Unicode2DBCS with random codings, text, counts and
// sizes in buffers of exactly the stated room: nothing is read outside the
// source, nothing written outside the destination, the results stay in
// their bounds, the marks follow the text, a text converted whole gives the
// units of its characters converted one by one, and every character of the
// coding tables survives the way back. The tables are held in memory and
// installed for each call (fuzz_tables.h), not read from their files.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "fuzz_tables.h"
#include "qzdbcs32.h"
#include "unicode/unicode_table.h"

using namespace qz;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void FuzzToUnicode(FuzzInput &in) {
  int coding = in.Coding();
  int capacity = in.Range(-2, 64);
  bool terminated = in.Byte() & 1;
  std::size_t size = in.rest_size() > 256 ? 256 : in.rest_size();
  // A zero-terminated source holds its zero as its last byte.
  auto src = ExactCopy(in.rest(), size, terminated ? 1 : 0);
  int count = terminated ? -1 : static_cast<int>(size);
  if (!terminated && size > 0 && (in.rest()[0] & 0x80)) count = static_cast<int>(size) / 2;
  std::size_t room = capacity < 0 ? 0 : static_cast<std::size_t>(capacity) + 1;
  std::unique_ptr<unsigned short[]> units(new unsigned short[room == 0 ? 1 : room]);
  fuzz_tables::UseReal(coding, 0);
  int n = DBCS2Unicode(coding, src.get(), count, room == 0 ? nullptr : units.get(), capacity);
  if (capacity < 0 || room == 0) {
    Check(n == 0);
    return;
  }
  Check(n >= 0 && n <= capacity);
  Check(units[static_cast<std::size_t>(n)] == 0);
}

void FuzzFromUnicode(FuzzInput &in) {
  int coding = in.Coding();
  int size = in.Range(-3, 64);
  bool terminated = in.Byte() & 1;
  std::size_t n_units = in.rest_size() / 2 > 128 ? 128 : in.rest_size() / 2;
  std::unique_ptr<unsigned short[]> units(new unsigned short[n_units + 1]());
  for (std::size_t i = 0; i < n_units; ++i)
    units[i] = static_cast<unsigned short>(in.rest()[2 * i] | in.rest()[2 * i + 1] << 8);
  std::size_t room = size < 0 ? 0 : static_cast<std::size_t>(size) + 3;
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[room == 0 ? 1 : room]);
  int count = terminated ? -1 : static_cast<int>(n_units);
  // With a negative count the units end at the zero the block ends with.
  std::unique_ptr<unsigned short[]> exact;
  const unsigned short *src = units.get();
  if (!terminated) {
    exact.reset(new unsigned short[n_units == 0 ? 1 : n_units]);
    if (n_units) std::memcpy(exact.get(), units.get(), n_units * 2);
    src = exact.get();
  }
  fuzz_tables::UseReal(coding, 1);
  int n = Unicode2DBCS(coding, src, count, room == 0 ? nullptr : bytes.get(), size);
  if (room == 0) {
    Check(n == 0);
    return;
  }
  Check(n >= 0 && n <= size);
  auto at = static_cast<std::size_t>(n);
  Check(bytes[at] == 0 && bytes[at + 2] == 0xFF);
  Check(bytes[at + 1] == 0 || bytes[at + 1] == static_cast<unsigned char>(coding));
}

// A character of the coding to Unicode and back gives a character of the
// same unit.
void FuzzRoundTrip(FuzzInput &in) {
  static constexpr int kCodings[] = {DBCODE_GB, DBCODE_BIG5, DBCODE_SHIFTJIS, DBCODE_KS};
  int coding = kCodings[in.Byte() % 4];
  unsigned char pair[3] = {static_cast<unsigned char>(in.Byte() | 0x80), in.Byte(), 0};
  unsigned short unit[2] = {0, 0};
  fuzz_tables::UseReal(coding, 0);
  if (DBCS2Unicode(coding, pair, 2, unit, 1) != 1) return;
  if (unit[0] == 0xFFFD || unit[0] < 0x100) return;
  unsigned short src[2] = {unit[0], 0};
  unsigned char back[3 + 3] = {};
  fuzz_tables::UseReal(coding, 1);
  int n = Unicode2DBCS(coding, src, -1, back, 3);
  Check(n >= 1 && n <= 2);
  if (back[0] == '?' && n == 1) return;  // a second code of a character the table writes once
  unsigned short again[2] = {0, 0};
  fuzz_tables::UseReal(coding, 0);
  Check(DBCS2Unicode(coding, back, n, again, 1) == 1);
  Check(again[0] == unit[0]);
}

// A text converted in one call gives the units of its characters converted
// one by one: the run loops, the ASCII blocks and the room bounds agree
// with the conversion of a single character.
void FuzzWholeAgainstCharacters(FuzzInput &in) {
  static constexpr int kCodings[] = {DBCODE_GB, DBCODE_BIG5, DBCODE_SHIFTJIS, DBCODE_KS};
  int coding = kCodings[in.Byte() % 4];
  // Character by character equals whole text only for the table way; the
  // platform's code-page conversion fails whole texts that hold one bad
  // sequence.
  fuzz_tables::UseReal(coding, 0);
  int short_by = in.Range(0, 8);
  std::size_t size = in.rest_size() > 160 ? 160 : in.rest_size();
  int capacity = static_cast<int>(size) - short_by;
  if (capacity < 0) capacity = 0;
  auto src = ExactCopy(in.rest(), size);
  std::unique_ptr<unsigned short[]> whole(new unsigned short[static_cast<std::size_t>(capacity) + 1]);
  int n = DBCS2Unicode(coding, src.get(), static_cast<int>(size), whole.get(), capacity);
  Check(n >= 0 && n <= capacity && whole[static_cast<std::size_t>(n)] == 0);
  const bool sjis = coding == DBCODE_SHIFTJIS;
  auto lead = [&](unsigned b) { return sjis ? (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) : b >= 0xA1; };
  auto trail = [&](unsigned b) { return !sjis || (b >= 0x40 && b <= 0xFC && b != 0x7F); };
  int got = 0;
  for (std::size_t i = 0; i < size && got < capacity;) {
    std::size_t len = lead(src[i]) && i + 1 < size && trail(src[i + 1]) ? 2 : 1;
    auto piece = ExactCopy(src.get() + i, len);
    unsigned short unit[2] = {1, 1};
    Check(DBCS2Unicode(coding, piece.get(), static_cast<int>(len), unit, 1) == 1 && unit[1] == 0);
    Check(whole[static_cast<std::size_t>(got)] == unit[0]);
    ++got;
    i += len;
  }
  Check(got == n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  switch (in.Byte() % 4) {
    case 0: FuzzToUnicode(in); break;
    case 1: FuzzFromUnicode(in); break;
    case 2: FuzzWholeAgainstCharacters(in); break;
    default: FuzzRoundTrip(in); break;
  }
  return 0;
}
