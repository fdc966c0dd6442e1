// Table file trailers: the checksum, the check and the checked load.
#include "tables/table_file.h"

#include <array>
#include <cstring>
#include <new>

#include "core/codespace.h"
#include "core/cpu_vectors.h"
#include "platform/platform.h"

namespace qz::tables {

namespace {

// The CRC tables for eight bytes a step: row 0 is the byte-at-a-time
// table; row k gives a byte's contribution k bytes further on, so the
// eight lookups of a step do not wait on one another.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::uint32_t i = 0; i < 256; ++i)
      tables[k][i] = tables[0][tables[k - 1][i] & 0xFF] ^ (tables[k - 1][i] >> 8);
  return tables;
}
constexpr CrcTables kCrcTables = MakeCrcTables();

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The trailer's name field against name: equal without regard to ASCII
// case, the rest of the field zero.
bool NameMatches(const unsigned char *field, const char *name) {
  std::size_t n = std::strlen(name);
  if (n >= kTrailerNameBytes) return false;
  for (std::size_t i = 0; i < kTrailerNameBytes; ++i) {
    char want = i < n ? UpperAscii(name[i]) : '\0';
    if (UpperAscii(static_cast<char>(field[i])) != want) return false;
  }
  return true;
}

// The part of a path after its last slash or backslash.
const char *BaseName(const char *path) {
  const char *base = path;
  for (const char *p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

#ifdef QZ_X86
// The CRC register (not inverted) after size bytes, size a multiple of 16
// and at least 64, folded with carry-less multiplication: four lanes of
// 128 bits over 64 bytes a step, folded into one, then reduced to 32 bits
// (Barrett). The constants are powers of x modulo the polynomial, bit-
// reflected: x^(4*128+32) and x^(4*128-32) (k1, k2), x^(128+32) and
// x^(128-32) (k3, k4), x^64 (k5), and the polynomial with its reciprocal
// for the reduction. A table file of some 200 KB is checked at 10 GB/s
// and more instead of about 1.5.
QZ_TARGET_CLMUL inline __m128i Load128(const unsigned char *at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}
// x folded 128 bits on by k's two constants, onto next.
QZ_TARGET_CLMUL inline __m128i Fold128(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

QZ_TARGET_CLMUL std::uint32_t FoldCrc32(const unsigned char *p, std::size_t size, std::uint32_t crc) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load128(p + 16), x3 = Load128(p + 32), x4 = Load128(p + 48);
  p += 64;
  size -= 64;
  for (; size >= 64; p += 64, size -= 64) {
    x1 = Fold128(x1, k1k2, Load128(p));
    x2 = Fold128(x2, k1k2, Load128(p + 16));
    x3 = Fold128(x3, k1k2, Load128(p + 32));
    x4 = Fold128(x4, k1k2, Load128(p + 48));
  }
  x1 = Fold128(x1, k3k4, x2);
  x1 = Fold128(x1, k3k4, x3);
  x1 = Fold128(x1, k3k4, x4);
  for (; size >= 16; p += 16, size -= 16) x1 = Fold128(x1, k3k4, Load128(p));
  // 128 bits to 64, then to 32 by Barrett reduction.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}
#endif

}  // namespace

std::uint32_t Crc32(const unsigned char *bytes, std::size_t size, std::uint32_t crc) {
  const auto &t = kCrcTables;
  crc = ~crc;
  std::size_t i = 0;
#ifdef QZ_X86
  if (size >= 64 && CpuHasClmul()) {
    i = size & ~std::size_t{15};
    crc = FoldCrc32(bytes, i, crc);
  }
#endif
  for (; size - i >= 8; i += 8) {
    const std::uint32_t low = crc ^ Load32LE(bytes + i), high = Load32LE(bytes + i + 4);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; i < size; ++i) crc = t[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

TableCheck CheckTable(const unsigned char *bytes, std::size_t size, const char *name,
                      std::size_t *content_size) {
  if (bytes == nullptr || size < kTrailerBytes) return TableCheck::kNoTrailer;
  const unsigned char *trailer = bytes + size - kTrailerBytes;
  if (std::memcmp(trailer, kTrailerMagic, 8) != 0) return TableCheck::kNoTrailer;
  std::size_t content = size - kTrailerBytes;
  if (Load32LE(trailer + 8) != content) return TableCheck::kWrongLength;
  if (Load32LE(trailer + 12) != Crc32(bytes, content)) return TableCheck::kWrongChecksum;
  if (name != nullptr && !NameMatches(trailer + 16, BaseName(name))) return TableCheck::kOtherTable;
  if (content_size != nullptr) *content_size = content;
  return TableCheck::kGood;
}

std::size_t LayoutSize(const unsigned char *bytes, std::size_t size) {
  if (bytes == nullptr || size < kTrailerBytes) return size;
  const unsigned char *trailer = bytes + size - kTrailerBytes;
  if (std::memcmp(trailer, kTrailerMagic, 8) != 0 || Load32LE(trailer + 8) != size - kTrailerBytes)
    return size;
  return size - kTrailerBytes;
}

std::vector<unsigned char> MakeTrailer(const unsigned char *content, std::size_t size,
                                       const char *name) {
  std::vector<unsigned char> trailer(kTrailerBytes, 0);
  std::memcpy(trailer.data(), kTrailerMagic, 8);
  Store32LE(trailer.data() + 8, static_cast<std::uint32_t>(size));
  Store32LE(trailer.data() + 12, Crc32(content, size));
  std::size_t n = std::strlen(name);
  std::memcpy(trailer.data() + 16, name, n < kTrailerNameBytes - 1 ? n : kTrailerNameBytes - 1);
  return trailer;
}

const char *DescribeCheck(TableCheck check) {
  switch (check) {
    case TableCheck::kGood: return "";
    case TableCheck::kNoTrailer: return "no checksum trailer: not a table file made for this version, or cut short";
    case TableCheck::kOtherTable: return "it holds another table";
    case TableCheck::kWrongLength: return "its length is not the one recorded: cut short or grown";
    case TableCheck::kWrongChecksum: return "checksum mismatch: the file is damaged";
  }
  return "unknown fault";
}

bool LoadCheckedTable(const char *path, const char *name, std::vector<unsigned char> *content,
                      std::string *message) {
  content->clear();
  std::string where = std::string("table file '") + (path == nullptr ? "" : path) + "'";
  platform::FileReadResult read = platform::FileReadResult::kFailed;
  try {
    read = platform::ReadRegularFile(path, kLargestTable, content);
  } catch (const std::bad_alloc &) {
    read = platform::FileReadResult::kFailed;
  }
  const char *problem = nullptr;
  switch (read) {
    case platform::FileReadResult::kRead: break;
    case platform::FileReadResult::kMissing: problem = " cannot be opened"; break;
    case platform::FileReadResult::kNotRegular: problem = " is not a regular file"; break;
    case platform::FileReadResult::kTooLarge: problem = " is too large to be a table"; break;
    case platform::FileReadResult::kFailed: problem = " cannot be read"; break;
  }
  if (problem != nullptr) {
    content->clear();
    if (message != nullptr) *message = where + problem;
    return false;
  }
  std::size_t size = 0;
  TableCheck check = CheckTable(content->data(), content->size(), name, &size);
  if (check != TableCheck::kGood) {
    content->clear();
    if (message != nullptr)
      *message = where + " is refused (" + DescribeCheck(check) + "); reinstall it";
    return false;
  }
  content->resize(size);
  if (message != nullptr) message->clear();
  return true;
}

bool LoadCheckedTableFrom(const std::string &dir, const char *name,
                          std::vector<unsigned char> *content, std::string *message) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  return LoadCheckedTable(path.c_str(), name, content, message);
}

}  // namespace qz::tables
