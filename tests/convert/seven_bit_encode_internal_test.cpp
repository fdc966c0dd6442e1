// The straight paths from UTF-16LE and UTF-8 into HZ and ISO-2022-JP
// (convert/seven_bit_encode.h) against the codings' encoders. A path must
// take whole characters and write for them exactly what the encoder
// writes from its initial state, ending back in that state (ASCII), and
// never write past its room: over real text (of which it must take all),
// random code points of every kind the sets have and lack (yen and
// overline, JIS X 0212, katakana, tildes, escapes, line ends, lone
// surrogates, four-byte forms), at every prefix of short texts into every
// room. Then whole conversions through the API, which takes these paths
// from UTF-16LE and UTF-8, against the same text from UTF-16BE, which has
// none: the same bytes and the same issues, in every split into two
// chunks and every output room.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "convert/codec.h"
#include "convert/codecs.h"
#include "convert/tables.h"
#include "convert/utf.h"
#include "core/seven_bit_runs.h"
#include "convert_support.h"
#include "file_bytes.h"
#include "qzconv.h"

namespace {

using Bytes = std::vector<unsigned char>;
using qz::convert::CodecState;
using qz::convert::CodingData;
using qz::convert::Encoded;
using qz::convert::FastFn;
using qz::convert::FastResult;

using qz::RunLoop;

struct Case {
  const char *name;
  const qz::convert::Codec *codec;
  const char *text;  // real text in the coding
  qz::convert::FastPaths (*with)(RunLoop);
};
const Case kCases[] = {
    {"ISO-2022-JP", &qz::convert::kISO2022JPCodec, "iso2022jp.txt", qz::convert::ISO2022JPEncodePathsWith},
    {"HZ", &qz::convert::kHZCodec, "hz.txt", qz::convert::HZEncodePathsWith},
};

const CodingData &TablesOf(const Case &c) {
  qz_error error{};
  const CodingData *data = qz::convert::LoadTables(c.codec->table_file, QZ_TEST_DATA_DIR, &error, qz::convert::kNoPairs);
  if (data == nullptr) {
    ADD_FAILURE() << c.name << ": " << error.message;
    return qz::convert::NoTables();
  }
  return *data;
}

// The encoder's bytes for text from its initial state, and whether it took
// all of it and ended in that state.
struct Encoding {
  Bytes bytes;
  bool all, initial;
};
Encoding Encode(const Case &c, const CodingData &data, const std::u32string &text) {
  CodecState state{};
  Encoding e{Bytes(8 * text.size() + 8), false, false};
  const auto r = c.codec->encode(state, data, text.data(), text.size(), e.bytes.data(), e.bytes.size());
  e.bytes.resize(r.written);
  e.all = r.status == Encoded::kDone && r.read == text.size();
  e.initial = (state.word[0] | state.word[1] | state.word[2] | state.word[3]) == 0;
  return e;
}

// The code points of each kind, from the encoder itself: those it writes as
// a pair of a run, those it writes otherwise (JIS-Roman), those it lacks.
struct Kinds {
  std::u32string pairs, others, lacking;
};
Kinds KindsOf(const Case &c, const CodingData &data) {
  const bool hz = c.codec == &qz::convert::kHZCodec;
  Kinds k;
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const Encoding e = Encode(c, data, std::u32string(1, cp));
    if (!e.all)
      k.lacking.push_back(cp);
    else if (e.bytes.size() == (hz ? 4u : 5u) && e.bytes[1] == (hz ? '{' : '$'))  // "~{" or ESC $ B, a pair
      k.pairs.push_back(cp);
    else
      k.others.push_back(cp);
  }
  return k;
}

// Random text in runs, as running text has them: ASCII words (with the
// bytes the codings give a meaning: "~", "{", "}", ESC, "\", line ends),
// runs of the set's characters, and now and then a character the encoder
// must decide: one it writes otherwise, one it lacks (among them the
// EUC-JP table's JIS X 0212 and half-width katakana), yen and overline, a
// supplementary one, a lone surrogate.
std::u32string RandomText(std::mt19937 &rng, std::size_t n, const Kinds &kinds, bool hostile) {
  static const char32_t kAscii[] = {U'~', U'{', U'}', U'\x1b', U'\\', U'\n', U'\r', U' ', U'$', U'(', U'B'};
  std::u32string t;
  while (t.size() < n) {
    const auto r = rng() % (hostile ? 16 : 10);
    if (r < 4) {
      for (auto k = 1 + rng() % 12; k > 0; --k) t.push_back(kinds.pairs[rng() % kinds.pairs.size()]);
    } else if (r < 7) {
      for (auto k = 1 + rng() % 12; k > 0; --k) t.push_back(static_cast<char32_t>(0x20 + rng() % 0x5F));
    } else if (r < 10) {
      t.push_back(kAscii[rng() % std::size(kAscii)]);
    } else if (r < 11) {
      t.push_back(kinds.others.empty() ? U'\u00A5' : kinds.others[rng() % kinds.others.size()]);
    } else if (r < 12) {
      t.push_back(kinds.lacking[rng() % kinds.lacking.size()]);
    } else if (r < 13) {
      t.push_back(rng() % 2 ? U'\u00A5' : U'\u203E');
    } else if (r < 14) {
      t.push_back(static_cast<char32_t>(0x10000 + rng() % 0x20000));
    } else if (r < 15) {
      t.push_back(static_cast<char32_t>(0xD800 + rng() % 0x800));
    } else {
      t.push_back(static_cast<char32_t>(0x80 + rng() % 0xFF80));
    }
  }
  t.resize(n);
  return t;
}

// A text in UTF-16LE or UTF-8 (a surrogate as its lone unit, or as the
// three bytes UTF-8 forbids), with where each character ends.
struct Input {
  Bytes bytes;
  std::vector<std::size_t> ends;
};
Input InputOf(const std::u32string &text, bool utf16) {
  Input in;
  for (char32_t c : text) {
    unsigned char b[4];
    std::size_t n;
    if (utf16) {
      if (c < 0x10000) {
        qz::Store16LE(b, static_cast<std::uint16_t>(c));
        n = 2;
      } else {
        qz::Store16LE(b, static_cast<std::uint16_t>(qz::convert::HighSurrogate(c)));
        qz::Store16LE(b + 2, static_cast<std::uint16_t>(qz::convert::LowSurrogate(c)));
        n = 4;
      }
    } else {
      n = qz::convert::PutUtf8(c, b);
    }
    in.bytes.insert(in.bytes.end(), b, b + n);
    in.ends.push_back(in.bytes.size());
  }
  return in;
}

// Runs the path on the first `size` bytes of the input into `room` bytes
// and checks it against the encoder; returns the bytes it took, or a
// failure's message.
std::string CheckPath(const Case &c, const CodingData &data, FastFn path, const std::u32string &text,
                      const Input &in, std::size_t size, std::size_t room, std::size_t *read) {
  Bytes out(room + 32, 0xEE);
  const FastResult r = path(data, in.bytes.data(), size, out.data(), room);
  *read = r.read;
  std::string where = " (size " + std::to_string(size) + ", room " + std::to_string(room) + ": read " +
                      std::to_string(r.read) + ", wrote " + std::to_string(r.written) + ")";
  for (std::size_t g = room; g < out.size(); ++g)
    if (out[g] != 0xEE) return "wrote past its room" + where;
  if (r.read > size || r.written > room) return "took or wrote more than it had" + where;
  const auto end = std::find(in.ends.begin(), in.ends.end(), r.read);
  if (r.read != 0 && end == in.ends.end()) return "stopped inside a character" + where;
  const std::size_t count = r.read == 0 ? 0 : static_cast<std::size_t>(end - in.ends.begin()) + 1;
  const Encoding e = Encode(c, data, text.substr(0, count));
  if (!e.all) return "took a character the encoder does not" + where;
  if (!e.initial) return "ended where the encoder is not in ASCII" + where;
  if (e.bytes.size() != r.written || !std::equal(e.bytes.begin(), e.bytes.end(), out.begin()))
    return "wrote otherwise than the encoder" + where;
  return "";
}

struct Conversion {
  int result = QZ_OK;
  Bytes out;
  std::vector<qz_issue> issues;
};

// The text converted by the API in two chunks (cut at `cut`) into buffers
// of `room` bytes (exactly that size).
Conversion Feed(const char *from, const char *to, const Bytes &text, std::size_t cut, std::size_t room, int policy) {
  Conversion run;
  qz_options options;
  qz_options_init(&options);
  options.table_dir = QZ_TEST_DATA_DIR;
  options.policy = policy;
  options.on_issue = qztest::Collect;
  options.context = &run.issues;
  qz_converter *c = qz_open(from, to, &options, nullptr);
  if (c == nullptr) {
    run.result = QZ_ERR_CODING;
    return run;
  }
  std::size_t pos = 0;
  for (const std::size_t end : {cut, text.size()}) {
    const bool final = end == text.size();
    for (int guard = 0; guard < 1 << 20; ++guard) {
      std::vector<unsigned char> out(room);
      std::size_t used = 0, wrote = 0;
      const int r = qz_convert(c, text.data() + pos, end - pos, &used, out.data(), room, &wrote, final);
      run.out.insert(run.out.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(wrote));
      pos += used;
      if (r < 0 || r == QZ_STOPPED) {
        run.result = r;
        qz_close(c);
        return run;
      }
      if (r == QZ_OK && pos == end) break;
    }
  }
  qz_close(c);
  return run;
}

TEST(SevenBitEncodePaths, AsTheEncoders) {
  std::mt19937 rng(2023);
  for (const Case &c : kCases) {
    const CodingData &data = TablesOf(c);
    const Kinds kinds = KindsOf(c, data);
    ASSERT_GT(kinds.pairs.size(), 6000u) << c.name;
    Bytes real = ReadFileBytes(std::string(QZ_TEST_TEXT_DIR) + "/" + c.text);
    ASSERT_GT(real.size(), 4096u) << "no real text for " << c.name;
    if (real.size() > (32u << 10)) real.resize(32u << 10);
    // The real text's code points, cut at a line end.
    const Conversion units = Feed(c.name, "UTF-16LE", real, real.size(), 4 * real.size() + 16, QZ_POLICY_REPLACE);
    ASSERT_EQ(units.result, QZ_OK);
    std::u32string real_text;
    for (std::size_t k = 0; k + 1 < units.out.size(); k += 2) real_text.push_back(qz::Load16LE(units.out.data() + k));
    real_text.resize(real_text.rfind(U'\n') + 1);
    // The codec's paths, then those of each loop this CPU has.
    static const RunLoop kLoops[] = {RunLoop::kBytes, RunLoop::kSse2, RunLoop::kAvx2};
    for (int variant = -2; variant < 6; ++variant) {
      const int loop = variant < 0 ? -1 : variant / 2;
      const bool utf16 = (variant + 2) % 2 == 0;
      if (loop >= 0 && !qz::HasRunLoop(kLoops[loop])) continue;
      SCOPED_TRACE(std::string(c.name) + (utf16 ? " from UTF-16LE" : " from UTF-8") + ", loop " +
                   std::to_string(loop));
      const qz::convert::FastPaths paths = loop < 0 ? *c.codec->fast : c.with(kLoops[loop]);
      const FastFn path = utf16 ? paths.from_utf16le : paths.from_utf8;
      ASSERT_NE(path, nullptr);
      int failures = 0;
      auto check = [&](const std::u32string &text, const Input &in, std::size_t size, std::size_t room) {
        std::size_t read = 0;
        const std::string failure = CheckPath(c, data, path, text, in, size, room, &read);
        if (!failure.empty() && ++failures <= 5) ADD_FAILURE() << failure;
        return read;
      };
      // All of the real text, at every alignment within a vector.
      for (std::size_t skip = 0; skip < 40; ++skip) {
        const std::u32string text = real_text.substr(skip);
        const Input in = InputOf(text, utf16);
        EXPECT_EQ(check(text, in, in.bytes.size(), 4 * in.bytes.size() + 64), in.bytes.size()) << "skip " << skip;
      }
      // Long random texts, each from many starting points into rooms of
      // every size.
      for (int t = 0; t < 24; ++t) {
        const std::u32string text = RandomText(rng, 3000, kinds, t % 2 == 1);
        const Input in = InputOf(text, utf16);
        for (int k = 0; k < 40; ++k) {
          const std::size_t from = k == 0 ? 0 : rng() % text.size();
          const std::u32string rest = text.substr(from);
          const Input tail = InputOf(rest, utf16);
          const std::size_t rooms[] = {8 * tail.bytes.size() + 16, rng() % 64, rng() % (3 * tail.bytes.size() + 1)};
          for (std::size_t room : rooms) check(rest, tail, tail.bytes.size(), room);
        }
      }
      // Short texts: every prefix (cut inside characters too) into every
      // room.
      for (int t = 0; t < 60; ++t) {
        const std::u32string text = RandomText(rng, 1 + rng() % 24, kinds, t % 3 == 2);
        const Input in = InputOf(text, utf16);
        for (std::size_t size = 0; size <= in.bytes.size(); ++size)
          for (std::size_t room = 0; room <= 6 * text.size() + 8; ++room) check(text, in, size, room);
      }
      // Texts the paths take whole, in short pieces around the runs' ends.
      static const char32_t *const kEdges[] = {
          U"a\u65E5b", U"\u65E5\u672Ca", U"a~\u65E5~~b", U"\u65E5~", U"~\u65E5\n", U"\u65E5\r\nb",
          U"\u65E5\x1b$Bx", U"\u3042 \u3044\n\u3046\t", U"\u4E2D\u6587~{x~}y\n"};
      for (const char32_t *edge : kEdges) {
        std::u32string text;
        for (int k = 0; k < 20; ++k) text += edge;
        const Input in = InputOf(text, utf16);
        for (std::size_t size = 0; size <= in.bytes.size(); ++size) check(text, in, size, 4 * size + 8);
        EXPECT_EQ(check(text, in, in.bytes.size(), 4 * in.bytes.size() + 8), in.bytes.size())
              << "edge " << (&edge - kEdges);
      }
      EXPECT_EQ(failures, 0);
    }
  }
}

// ---- through the API ------------------------------------------------------

Bytes Utf16BE(const Input &le) {
  Bytes be = le.bytes;
  for (std::size_t k = 0; k + 1 < be.size(); k += 2) std::swap(be[k], be[k + 1]);
  return be;
}

// Whether two runs agree; the offsets of the second's issues are in a text
// whose characters end at `theirs` rather than `ours`.
std::string Agree(const Conversion &a, const Conversion &b, const Input &ours, const Input &theirs) {
  if (a.result != b.result) return "results differ";
  if (a.out != b.out) return "outputs differ";
  if (a.issues.size() != b.issues.size()) return "issues differ in number";
  for (std::size_t k = 0; k < a.issues.size(); ++k) {
    const qz_issue &x = a.issues[k], &y = b.issues[k];
    const auto at = std::lower_bound(theirs.ends.begin(), theirs.ends.end(), y.offset + 1);
    const std::size_t index = static_cast<std::size_t>(at - theirs.ends.begin());
    const std::size_t offset = index == 0 ? 0 : ours.ends[index - 1];
    if (x.kind != y.kind || x.code_point != y.code_point || x.offset != offset)
      return "issue " + std::to_string(k) + " differs (at " + std::to_string(x.offset) + ", " +
             std::to_string(offset) + " expected)";
  }
  return "";
}

TEST(SevenBitEncodePaths, ConvertersAsWithoutThem) {
  std::mt19937 rng(1843);
  for (const Case &c : kCases) {
    const CodingData &data = TablesOf(c);
    const Kinds kinds = KindsOf(c, data);
    int failures = 0;
    for (int t = 0; t < 80; ++t) {
      // Lone surrogates only in UTF-16 (UTF-8 has no form for them that
      // both sides would read alike).
      std::u32string text = RandomText(rng, t < 60 ? 1 + rng() % 20 : 2000, kinds, t % 2 == 1);
      for (char32_t &ch : text)
        if (ch >= 0xD800 && ch <= 0xDFFF) ch = U'\u3000';
      const Input le = InputOf(text, true), utf8 = InputOf(text, false);
      const Bytes be = Utf16BE(le);
      for (int policy : {QZ_POLICY_REPLACE, QZ_POLICY_SKIP, QZ_POLICY_STOP}) {
        const Conversion general = Feed("UTF-16BE", c.name, be, be.size(), 1 << 16, policy);
        auto compare = [&](const char *from, const Input &in, std::size_t cut, std::size_t room) {
          const Conversion fast = Feed(from, c.name, in.bytes, cut, room, policy);
          const std::string failure = Agree(fast, general, in, le);
          if (!failure.empty() && ++failures <= 5)
            ADD_FAILURE() << c.name << " from " << from << ", text " << t << ", policy " << policy << ", cut "
                          << cut << ", room " << room << ": " << failure;
        };
        for (const bool from_utf8 : {false, true}) {
          const Input &in = from_utf8 ? utf8 : le;
          const char *from = from_utf8 ? "UTF-8" : "UTF-16LE";
          if (t < 60 && policy != QZ_POLICY_STOP) {
            // Every room under the replace policy, every few with skip.
            const std::size_t most = general.out.size() + 6;
            for (std::size_t cut = 0; cut <= in.bytes.size(); ++cut)
              for (std::size_t room = 1; room <= most; room += policy == QZ_POLICY_SKIP ? 1 + cut % 3 : 1)
                compare(from, in, cut, room);
          } else {
            compare(from, in, in.bytes.size(), 1 << 16);
            for (int k = 0; k < 8; ++k) compare(from, in, rng() % (in.bytes.size() + 1), 1 + rng() % 64);
          }
        }
      }
    }
    EXPECT_EQ(failures, 0) << c.name;
  }
}

}  // namespace
