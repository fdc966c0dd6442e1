// The conversion API's straight paths from UTF-16LE and UTF-8 into each
// double-byte coding against the paths they replaced (previous_encode.h,
// kept word for word): real text and random code points of every kind,
// at every alignment of the input, from many starting points, with output
// room from none to plenty. What each writes before the length it returns
// and the two counts must agree, and neither may write past its room
// (both may use the room behind what they return as scratch).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convert/codecs.h"
#include "convert/tables.h"
#include "file_bytes.h"
#include "previous_encode.h"
#include "qzconv.h"

namespace {

using Bytes = std::vector<unsigned char>;
using qz::convert::CodingData;
using qz::convert::FastFn;
using qz::convert::FastResult;
using qz_previous_encode::Form;

struct Case {
  const char *name;  // the API's name of the coding
  const qz::convert::Codec *codec;
  Form form;
  const char *text;  // the real text in this coding's family
};
const Case kCases[] = {
    {"GB2312", &qz::convert::kGB2312Codec, Form::kPlain, "gb.txt"},
    {"GBK", &qz::convert::kGBKCodec, Form::kPlain, "gb.txt"},
    {"GB18030", &qz::convert::kGB18030Codec, Form::kGB18030, "gb.txt"},
    {"BIG5", &qz::convert::kBig5Codec, Form::kPlain, "big5.txt"},
    {"CP950", &qz::convert::kCP950Codec, Form::kPlain, "big5.txt"},
    {"BIG5-HKSCS", &qz::convert::kBig5HKSCSCodec, Form::kHKSCS, "big5.txt"},
    {"SHIFT_JIS", &qz::convert::kShiftJISCodec, Form::kPlain, "sjis.txt"},
    {"CP932", &qz::convert::kCP932Codec, Form::kPlain, "sjis.txt"},
    {"EUC-JP", &qz::convert::kEUCJPCodec, Form::kEucJP, "eucjp.txt"},
    {"EUC-KR", &qz::convert::kEUCKRCodec, Form::kPlain, "ks.txt"},
    {"CP949", &qz::convert::kCP949Codec, Form::kPlain, "ks.txt"},
};

// GB18030's four-byte codes of the BMP (first byte lowest; 0 for none),
// each as the API writes the character alone.
const std::vector<std::uint32_t> &FourByteCodes() {
  static const std::vector<std::uint32_t> codes = [] {
    std::vector<std::uint32_t> v(65536, 0);
    qz_options options;
    qz_options_init(&options);
    options.table_dir = QZ_TEST_DATA_DIR;
    options.policy = QZ_POLICY_STOP;
    qz_converter *c = qz_open("UTF-16LE", "GB18030", &options, nullptr);
    for (unsigned cp = 0x80; c != nullptr && cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const unsigned char in[2] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8)};
      unsigned char out[8];
      std::size_t used = 0, wrote = 0;
      qz_reset(c);
      if (qz_convert(c, in, 2, &used, out, sizeof out, &wrote, 1) == QZ_OK && wrote == 4)
        std::memcpy(&v[cp], out, 4);
    }
    qz_close(c);
    return v;
  }();
  return codes;
}

// The old GB18030 path, which stopped before each character of a
// four-byte code, taken on past it the way the present one goes (the
// code written when it fits, then the old path again).
template <bool kUtf16>
FastResult OldGb18030Path(const CodingData &d, const std::uint8_t *in, std::size_t size, std::uint8_t *out,
                          std::size_t room) {
  FastResult r{0, 0};
  for (;;) {
    const FastResult step = qz_previous_encode::EncodeFast<Form::kGB18030, kUtf16>(
        d, in + r.read, size - r.read, out + r.written, room - r.written);
    r.read += step.read;
    r.written += step.written;
    if (r.read == size) return r;
    char32_t c = 0;
    std::size_t length = 0;
    if constexpr (kUtf16) {
      if (size - r.read < 2) return r;
      c = static_cast<char32_t>(in[r.read] | in[r.read + 1] << 8);
      length = 2;
    } else {
      length = qz::convert::ReadUtf8(in + r.read, size - r.read, &c);
      if (length == 0 || c >= 0x10000) return r;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return r;
    const std::uint32_t code = FourByteCodes()[c];
    if (code == 0 || room - r.written < 4) return r;
    std::memcpy(out + r.written, &code, 4);
    r.read += length;
    r.written += 4;
  }
}

// The old path of a form, from UTF-8 or UTF-16LE.
FastFn OldPath(Form form, bool utf16) {
  using namespace qz_previous_encode;
  switch (form) {
    case Form::kPlain: return utf16 ? EncodeFast<Form::kPlain, true> : EncodeFast<Form::kPlain, false>;
    case Form::kEucJP: return utf16 ? EncodeFast<Form::kEucJP, true> : EncodeFast<Form::kEucJP, false>;
    case Form::kGB18030: return utf16 ? OldGb18030Path<true> : OldGb18030Path<false>;
    case Form::kHKSCS: return utf16 ? EncodeFast<Form::kHKSCS, true> : EncodeFast<Form::kHKSCS, false>;
  }
  return nullptr;
}

// The whole of text converted by the API (bad input replaced).
Bytes Convert(const char *from, const char *to, const Bytes &text) {
  qz_options options;
  qz_options_init(&options);
  options.table_dir = QZ_TEST_DATA_DIR;
  qz_converter *c = qz_open(from, to, &options, nullptr);
  if (c == nullptr) return {};
  Bytes out(4 * text.size() + 64);
  std::size_t used = 0, wrote = 0;
  const int r = qz_convert(c, text.data(), text.size(), &used, out.data(), out.size(), &wrote, 1);
  qz_close(c);
  out.resize(r == QZ_OK ? wrote : 0);
  return out;
}

// Random code points of every kind the paths meet: ASCII (spaces and
// newlines often), Latin-1, CJK, kana, Hangul, full-width forms, private
// use, the end of the BMP, supplementary planes, and in UTF-16 lone
// surrogates. Plain text: ASCII and CJK only, which every coding but
// Korean has (mostly).
std::u32string RandomText(std::mt19937 &rng, std::size_t n, bool plain = false) {
  std::u32string t;
  for (std::size_t k = 0; k < n; ++k) {
    static constexpr int kPlain[] = {0, 1, 2, 4, 5};
    const auto kind = plain ? kPlain[rng() % 5] : rng() % 12;
    char32_t c;
    switch (kind) {
      case 0: case 1: c = static_cast<char32_t>(0x20 + rng() % 0x5F); break;
      case 2: c = rng() % 2 ? U' ' : U'\n'; break;
      case 3: c = static_cast<char32_t>(0x80 + rng() % 0x80); break;
      case 4: case 5: c = static_cast<char32_t>(0x4E00 + rng() % 0x5200); break;
      case 6: c = static_cast<char32_t>(0x3000 + rng() % 0x100); break;
      case 7: c = static_cast<char32_t>(0xAC00 + rng() % 0x2BA4); break;
      case 8: c = static_cast<char32_t>(0xFF00 + rng() % 0x100); break;
      case 9: c = static_cast<char32_t>(0xE000 + rng() % 0x1900); break;
      case 10: c = static_cast<char32_t>(0x10000 + rng() % 0x30000); break;
      default: c = static_cast<char32_t>(rng() % 0x10000); break;
    }
    t.push_back(c);
  }
  return t;
}

Bytes Utf16Of(const std::u32string &t, bool lone_surrogates) {
  Bytes b;
  auto put = [&b](unsigned u) {
    b.push_back(static_cast<unsigned char>(u));
    b.push_back(static_cast<unsigned char>(u >> 8));
  };
  for (char32_t c : t) {
    if (c >= 0xD800 && c <= 0xDFFF && !lone_surrogates) continue;
    if (c < 0x10000) {
      put(c);
    } else {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return b;
}

Bytes Utf8Of(const std::u32string &t) {
  Bytes b;
  for (char32_t c : t) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    unsigned char out[4];
    const unsigned n = qz::convert::PutUtf8(c, out);
    b.insert(b.end(), out, out + n);
  }
  return b;
}

// Whether the present path (ra, into a) did what the old one (rb, into b)
// did: the same counts, the same bytes before the length, and every byte
// of a from the room on still the 0xEE it was filled with.
bool SameOutput(const FastResult &ra, const Bytes &a, const FastResult &rb, const Bytes &b, std::size_t room) {
  bool same = ra.read == rb.read && ra.written == rb.written &&
              std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(ra.written), b.begin());
  for (std::size_t g = room; g < a.size(); ++g) same = same && a[g] == 0xEE;
  return same;
}

// How many calls were compared, and how many differed.
struct Tally {
  int cases = 0, differ = 0;
};

// Both paths of c, from UTF-16LE or UTF-8, on in[0 .. n) with `room` of
// room; counted in tally, and the first five that differ reported with
// what where() says of the case.
template <typename Where>
void Compare(const Case &c, bool utf16, const CodingData &data, const unsigned char *in, std::size_t n,
             std::size_t room, Tally &tally, Where where) {
  const FastFn mine = utf16 ? c.codec->fast->from_utf16le : c.codec->fast->from_utf8;
  const FastFn theirs = OldPath(c.form, utf16);
  Bytes a(room + 32, 0xEE), b(room + 32, 0xEE);
  const FastResult ra = mine(data, in, n, a.data(), room);
  const FastResult rb = theirs(data, in, n, b.data(), room);
  ++tally.cases;
  if (!SameOutput(ra, a, rb, b, room) && ++tally.differ <= 5)
    ADD_FAILURE() << c.name << (utf16 ? " from UTF-16LE" : " from UTF-8") << ": " << where() << " room " << room
                  << ": read " << ra.read << " wrote " << ra.written << ", before " << rb.read << " and "
                  << rb.written;
}

TEST(EncodeLoops, AsBeforeFromUtf16AndUtf8) {
  std::mt19937 rng(12);
  for (const Case &c : kCases) {
    qz_error error{};
    const CodingData *data = qz::convert::LoadTables(c.codec->table_file, QZ_TEST_DATA_DIR, &error);
    ASSERT_NE(data, nullptr) << c.name;
    Bytes real = ReadFileBytes(std::string(QZ_TEST_TEXT_DIR) + "/" + c.text);
    if (real.size() > (24u << 10)) real.resize(24u << 10);
    ASSERT_GT(real.size(), 4096u) << "no real text for " << c.name;
    const std::u32string random = RandomText(rng, 3000);
    for (bool utf16 : {true, false}) {
      // The real text in Unicode (its own coding first, then GBK's view of
      // it for the GB family), random text, random text with bad UTF-8
      // bytes or lone surrogates sprinkled in.
      std::vector<Bytes> texts = {Convert(c.name, utf16 ? "UTF-16LE" : "UTF-8", real),
                                  utf16 ? Utf16Of(random, false) : Utf8Of(random),
                                  utf16 ? Utf16Of(random, true) : Utf8Of(random)};
      Bytes &broken = texts.back();
      for (std::size_t k = 0; k < broken.size(); k += 1 + rng() % 200)
        broken[k] = static_cast<unsigned char>(0x80 + rng() % 0x80);
      if (!utf16) {
        // Plain text with the sequences a UTF-8 reader must refuse put in
        // at random places: surrogates, overlong forms, bytes no sequence
        // has, lone and missing continuation bytes; and four-byte ones.
        static const std::vector<Bytes> kHostile = {
            {0xED, 0xA0, 0x80}, {0xED, 0xBF, 0xBF}, {0xED, 0x9F, 0xBF}, {0xE0, 0x80, 0x80}, {0xE0, 0x9F, 0xBF},
            {0xE0, 0xA0, 0x80}, {0xC0, 0x80}, {0xC1, 0xBF}, {0xC2}, {0xE4, 0xB8}, {0xE4}, {0x80}, {0xBF, 0xBF},
            {0xF0, 0x9F, 0x98, 0x80}, {0xF4, 0x90, 0x80, 0x80}, {0xF5}, {0xF7}, {0xFF}, {0xE4, 0x41, 0x80}};
        const Bytes plain = Utf8Of(RandomText(rng, 6000, true));
        Bytes hostile;
        for (std::size_t k = 0; k < plain.size(); ++k) {
          if (rng() % 90 == 0) {
            const Bytes &h = kHostile[rng() % kHostile.size()];
            hostile.insert(hostile.end(), h.begin(), h.end());
          }
          hostile.push_back(plain[k]);
        }
        texts.push_back(hostile);
      }
      ASSERT_GT(texts[0].size(), 4096u) << c.name;
      Tally tally;
      for (const Bytes &text : texts) {
        for (std::size_t align = 0; align < 16; ++align) {
          Bytes buffer(align + text.size() + 16, 0x41);
          std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(align));
          const unsigned char *in = buffer.data() + align;
          for (int k = 0; k < 60; ++k) {
            // From near the start, or anywhere (the paths stop at the
            // first character they leave, so later ones need later starts).
            std::size_t from = k < 20 ? rng() % 96 : rng() % (text.size() + 1);
            std::size_t n = k == 0 ? text.size() : rng() % (k < 40 ? 80 : 3000);
            if (utf16) from &= ~std::size_t{1};
            if (from > text.size()) from = text.size();
            if (n > text.size() - from) n = text.size() - from;
            const std::size_t rooms[] = {n + n / 2 + 16, rng() % (n + 8), rng() % 24, 2 * n + 8};
            for (std::size_t room : rooms)
              Compare(c, utf16, *data, in + from, n, room, tally, [&] {
                return "align " + std::to_string(align) + " from " + std::to_string(from) + " n " + std::to_string(n);
              });
          }
        }
      }
      EXPECT_EQ(tally.differ, 0) << c.name << ": " << tally.differ << " of " << tally.cases << " cases differ";
    }
  }
}

// For every coding and both paths, `count` texts make(rng, t, utf16) at
// every room from none to enough.
template <typename Make>
void CompareAtEveryRoom(unsigned seed, int count, Make make) {
  std::mt19937 rng(seed);
  for (const Case &c : kCases) {
    qz_error error{};
    const CodingData *data = qz::convert::LoadTables(c.codec->table_file, QZ_TEST_DATA_DIR, &error);
    ASSERT_NE(data, nullptr) << c.name;
    for (bool utf16 : {true, false}) {
      Tally tally;
      for (int t = 0; t < count; ++t) {
        const Bytes text = make(rng, t, utf16);
        for (std::size_t room = 0; room <= 2 * text.size() + 4; ++room)
          Compare(c, utf16, *data, text.data(), text.size(), room, tally, [t] { return "text " + std::to_string(t); });
      }
      EXPECT_EQ(tally.differ, 0) << c.name << ": " << tally.differ << " of " << tally.cases << " cases differ";
    }
  }
}

// Every room from none to enough for short texts, where the blocks and
// the steps after them meet the end of the room.
TEST(EncodeLoops, AsBeforeAtEveryRoom) {
  CompareAtEveryRoom(1214, 40, [](std::mt19937 &rng, int t, bool utf16) {
    const std::u32string random = RandomText(rng, 1 + rng() % 48, t % 2 == 0);
    return utf16 ? Utf16Of(random, t % 4 == 3) : Utf8Of(random);
  });
}

// Text of ASCII runs of every length up to 40 between short runs of CJK
// (now and then a Thai letter, which none of the codings has in two
// bytes), at every room: where the sixteen-unit ASCII steps of the blocks
// start and end, against the blocks of eight and the end of the room.
TEST(EncodeLoops, AsBeforeAroundAsciiRuns) {
  CompareAtEveryRoom(1216, 60, [](std::mt19937 &rng, int, bool utf16) {
    std::u32string runs;
    while (runs.size() < 60 + rng() % 60) {
      const std::size_t ascii = rng() % 41, cjk = rng() % 6;
      for (std::size_t k = 0; k < ascii; ++k) runs.push_back(static_cast<char32_t>(0x20 + rng() % 0x5F));
      for (std::size_t k = 0; k < cjk; ++k)
        runs.push_back(rng() % 40 == 0 ? U'\u0E01' : static_cast<char32_t>(0x4E00 + rng() % 0x100));
    }
    return utf16 ? Utf16Of(runs, false) : Utf8Of(runs);
  });
}

// CJK and ASCII with a letter of U+0080..U+00FF at every place of the
// first 40 units, now and then with a combining mark after it: Big5-HKSCS
// writes some of them as pairs with the mark (Ê and ê with a macron or a
// caron), so its blocks must leave them to the steps that give them up.
TEST(EncodeLoops, AsBeforeAroundLatin1Letters) {
  static const char32_t kLetters[] = {U'\u00CA', U'\u00EA', U'\u00E0', U'\u00E9', U'\u00FC', U'\u00B7', U'\u00D7'};
  CompareAtEveryRoom(1217, 120, [](std::mt19937 &rng, int t, bool utf16) {
    std::u32string text;
    for (std::size_t k = 0; k < 48; ++k)
      text.push_back(rng() % 4 == 0 ? static_cast<char32_t>(0x20 + rng() % 0x5F)
                                    : static_cast<char32_t>(0x4E00 + rng() % 0x200));
    const std::size_t at = static_cast<std::size_t>(t) % 40;
    text[at] = kLetters[rng() % (sizeof kLetters / sizeof kLetters[0])];
    if (rng() % 3 == 0) text[at + 1] = rng() % 2 ? U'\u0304' : U'\u030C';
    return utf16 ? Utf16Of(text, false) : Utf8Of(text);
  });
}

// UTF-8 of two- and three-byte characters with a little ASCII (no run of
// 32), and one sequence a reader must refuse (or a four-byte one) put in
// at every place of the first 100 bytes, taken from every start of the
// first 48: where the 32- and 16-byte windows of the UTF-8 blocks meet
// it, and the characters the windows' seams cut.
TEST(EncodeLoops, AsBeforeAroundBadUtf8) {
  std::mt19937 rng(1218);
  // The lone bytes F7, D7 and B7 would read as letters most of the
  // codings have (U+00F7, U+00D7, U+00B7) if a window took them for
  // characters.
  static const std::vector<Bytes> kHostile = {{0xED, 0xA0, 0x80}, {0xE0, 0x9F, 0xBF}, {0xC1, 0xBF}, {0xC2},
                                              {0xE4, 0xB8}, {0x80}, {0xF0, 0x9F, 0x98, 0x80}, {0xFF},
                                              {0xE4, 0x41, 0x80}, {0xF7}, {0xD7}, {0xB7}};
  for (const Case &c : kCases) {
    qz_error error{};
    const CodingData *data = qz::convert::LoadTables(c.codec->table_file, QZ_TEST_DATA_DIR, &error);
    ASSERT_NE(data, nullptr) << c.name;
    Tally tally;
    std::u32string chars;
    for (int k = 0; k < 80; ++k) {
      const auto kind = rng() % 8;
      chars.push_back(kind == 0   ? static_cast<char32_t>(0x20 + rng() % 0x5F)
                      : kind == 1 ? static_cast<char32_t>(0xA0 + rng() % 0x60)
                                  : static_cast<char32_t>(0x4E00 + rng() % 0x200));
    }
    const Bytes plain = Utf8Of(chars);
    for (std::size_t at = 0; at < 100; ++at) {
      const Bytes &h = kHostile[at % kHostile.size()];
      Bytes text(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(at));
      text.insert(text.end(), h.begin(), h.end());
      text.insert(text.end(), plain.begin() + static_cast<std::ptrdiff_t>(at), plain.end());
      for (std::size_t from = 0; from < 48; ++from) {
        const std::size_t n = text.size() - from;
        for (std::size_t room : {2 * n, n / 2, std::size_t{40}})
          Compare(c, false, *data, text.data() + from, n, room, tally, [&] {
            return "bad sequence at " + std::to_string(at) + " from " + std::to_string(from);
          });
      }
    }
    EXPECT_EQ(tally.differ, 0) << c.name << ": " << tally.differ << " of " << tally.cases << " cases differ";
  }
}

}  // namespace
