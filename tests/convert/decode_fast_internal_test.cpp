// The straight decoding paths of the double-byte codings (to UTF-8 and to
// UTF-16LE) against the paths they replaced (previous_decode_fast.h, kept
// word for word), over real text, the same text with bad bytes dropped in
// and random bytes, at every alignment of the input, from many starting
// points and with output room from none to plenty. Each path is driven as
// the converter drives it: where it stops, the codec's own decoder takes
// one character (a bad sequence is written as U+FFFD) and the path goes on
// after it. The output must be the same byte for byte, and nothing may be
// written past the room.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/codec.h"
#include "convert/codecs.h"
#include "convert/tables.h"
#include "convert/utf.h"
#include "file_bytes.h"
#include "previous_decode_fast.h"

namespace {

using namespace qz::convert;
using Bytes = std::vector<std::uint8_t>;

struct Coding {
  const char *name;
  const Codec *codec;
  const char *text;  // real text of the coding
  FastFn old_utf8, old_utf16;
};

template <const qz_previous_fast::ByteRoles &kRoles, qz_previous_fast::Form kForm>
constexpr Coding Make(const char *name, const Codec *codec, const char *text) {
  return {name, codec, text, qz_previous_fast::DecodeFast<kRoles, kForm, false>,
          qz_previous_fast::DecodeFast<kRoles, kForm, true>};
}

using qz_previous_fast::Form;
const Coding kCodings[] = {
    Make<qz_previous_fast::kEucRoles, Form::kPlain>("GB2312", &kGB2312Codec, "gb"),
    Make<qz_previous_fast::kGbkRoles, Form::kPlain>("GBK", &kGBKCodec, "gb"),
    Make<qz_previous_fast::kGbkRoles, Form::kGB18030>("GB18030", &kGB18030Codec, "gb"),
    Make<qz_previous_fast::kBig5Roles, Form::kPlain>("BIG5", &kBig5Codec, "big5"),
    Make<qz_previous_fast::kBig5CodePageRoles, Form::kPlain>("CP950", &kCP950Codec, "big5"),
    Make<qz_previous_fast::kBig5CodePageRoles, Form::kHKSCS>("BIG5-HKSCS", &kBig5HKSCSCodec, "big5"),
    Make<qz_previous_fast::kSjisRoles, Form::kPlain>("SHIFT_JIS", &kShiftJISCodec, "sjis"),
    Make<qz_previous_fast::kSjisRoles, Form::kPlain>("CP932", &kCP932Codec, "sjis"),
    Make<qz_previous_fast::kEucJpRoles, Form::kEucJP>("EUC-JP", &kEUCJPCodec, "eucjp"),
    Make<qz_previous_fast::kEucRoles, Form::kPlain>("EUC-KR", &kEUCKRCodec, "ks"),
    Make<qz_previous_fast::kUhcRoles, Form::kPlain>("CP949", &kCP949Codec, "ks"),
};

// Writes code point c; false when it does not fit.
bool Put(char32_t c, bool utf16, std::uint8_t *out, std::size_t room, std::size_t *w) {
  std::uint8_t bytes[4];
  std::size_t n;
  if (utf16) {
    if (c < 0x10000) {
      bytes[0] = static_cast<std::uint8_t>(c);
      bytes[1] = static_cast<std::uint8_t>(c >> 8);
      n = 2;
    } else {
      const unsigned hi = HighSurrogate(c), lo = LowSurrogate(c);
      bytes[0] = static_cast<std::uint8_t>(hi);
      bytes[1] = static_cast<std::uint8_t>(hi >> 8);
      bytes[2] = static_cast<std::uint8_t>(lo);
      bytes[3] = static_cast<std::uint8_t>(lo >> 8);
      n = 4;
    }
  } else {
    n = PutUtf8(c, bytes);
  }
  if (room - *w < n) return false;
  std::copy(bytes, bytes + n, out + *w);
  *w += n;
  return true;
}

// The whole input through fast, with the codec's decoder for what it
// leaves; how much was read.
std::size_t Drive(const Coding &c, const CodingData &d, FastFn fast, bool utf16, const std::uint8_t *in,
                  std::size_t size, std::uint8_t *out, std::size_t room, std::size_t *written) {
  std::size_t pos = 0, w = 0;
  while (pos < size) {
    const FastResult f = fast(d, in + pos, size - pos, out + w, room - w);
    pos += f.read;
    w += f.written;
    if (pos == size) break;
    CodecState state{};
    char32_t cps[2];
    DecodeResult r = c.codec->decode(state, d, in + pos, size - pos, cps, 1);
    if (r.status == Decoded::kOutputFull && r.written == 0) r = c.codec->decode(state, d, in + pos, size - pos, cps, 2);
    if (r.written > 0) {
      bool fits = true;
      for (std::size_t k = 0; k < r.written && fits; ++k) fits = Put(cps[k], utf16, out, room, &w);
      if (!fits) break;
      pos += r.read;
    } else if (r.status == Decoded::kBad) {
      if (!Put(0xFFFD, utf16, out, room, &w)) break;
      pos += r.bad_length;
    } else {
      break;  // a cut character at the end
    }
  }
  *written = w;
  return pos;
}

std::vector<Bytes> Texts(const Coding &c, std::mt19937 &rng) {
  std::vector<Bytes> texts;
  Bytes real = ReadFileBytes(std::string(QZ_TEST_TEXT_DIR) + "/" + c.text + ".txt");
  if (real.size() > (32u << 10)) real.resize(32u << 10);
  texts.push_back(real);
  Bytes spoilt = real;
  for (std::size_t k = 0; k < spoilt.size(); k += 1 + rng() % 300)
    spoilt[k] = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0x80 + rng() % 0x80 : rng() % 0x100);
  texts.push_back(spoilt);
  Bytes random(6144);
  for (std::size_t i = 0; i < random.size(); ++i)
    random[i] = static_cast<std::uint8_t>(i % 2 == 0 ? 0x81 + rng() % 0x7E : rng() % 3 == 0 ? rng() % 0x80 : rng() % 0x100);
  texts.push_back(random);
  return texts;
}

TEST(DecodeFast, AsBefore) {
  std::mt19937 rng(12);
  for (const Coding &c : kCodings) {
    qz_error error;
    const CodingData *d = LoadTables(c.codec->table_file, QZ_TEST_DATA_DIR, &error);
    ASSERT_NE(d, nullptr) << c.name << ": " << error.message;
    ASSERT_NE(c.codec->fast, nullptr) << c.name;
    const auto texts = Texts(c, rng);
    ASSERT_GT(texts[0].size(), 4096u) << "no real text for " << c.name;
    for (bool utf16 : {false, true}) {
      const FastFn mine_fast = utf16 ? c.codec->fast->to_utf16le : c.codec->fast->to_utf8;
      const FastFn old_fast = utf16 ? c.old_utf16 : c.old_utf8;
      int cases = 0, differ = 0;
      for (const Bytes &text : texts) {
        for (std::size_t align = 0; align < 16; ++align) {
          Bytes buffer(align + text.size() + 16, 0xEE);
          std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(align));
          const std::uint8_t *s = buffer.data() + align;
          for (int k = 0; k < 24; ++k) {
            const std::size_t from = rng() % 64;
            std::size_t n = k == 0 ? text.size() - from : rng() % (k < 8 ? 200 : 4096);
            if (from + n > text.size()) n = text.size() - from;
            const std::size_t room = k % 4 == 0   ? 3 * n + 8
                                     : k % 4 == 1 ? rng() % (3 * n + 8)
                                     : k % 4 == 2 ? 100 + rng() % 60
                                                  : rng() % 24;
            Bytes mine(room + 16, 0xEE), theirs(room + 16, 0xEE);
            std::size_t wa = 0, wb = 0;
            const std::size_t ra = Drive(c, *d, mine_fast, utf16, s + from, n, mine.data(), room, &wa);
            const std::size_t rb = Drive(c, *d, old_fast, utf16, s + from, n, theirs.data(), room, &wb);
            bool same = ra == rb && wa == wb && std::equal(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(wa), theirs.begin());
            // Nothing past the room.
            for (std::size_t j = room; j < mine.size(); ++j) same = same && mine[j] == 0xEE;
            ++cases;
            if (!same && ++differ <= 5)
              ADD_FAILURE() << c.name << (utf16 ? " to UTF-16" : " to UTF-8") << ": align " << align << " from "
                            << from << " n " << n << " room " << room << ": read " << ra << " wrote " << wa
                            << " against read " << rb << " wrote " << wb;
          }
        }
      }
      EXPECT_EQ(differ, 0) << c.name << (utf16 ? " to UTF-16" : " to UTF-8") << ": " << differ << " of " << cases
                           << " cases differ";
    }
  }
}

}  // namespace
