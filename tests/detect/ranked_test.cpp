// The ranked detector of the conversion API (qz_detect, qz_detector_*):
// its answers on held-out real text, the superset rule, byte order marks,
// chunked input, and the contract of its entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "qzconv.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes B(const char *s) { return Bytes(s, s + std::strlen(s)); }

std::vector<qz_guess> Detect(const Bytes &data, std::size_t max = 32) {
  std::vector<qz_guess> out(max);
  out.resize(qz_detect(data.data(), data.size(), out.data(), out.size()));
  return out;
}

int First(const Bytes &data) {
  auto g = Detect(data);
  return g.empty() ? -1 : g[0].coding;
}

std::vector<int> Codings(const std::vector<qz_guess> &g) {
  std::vector<int> out;
  for (const auto &x : g) out.push_back(x.coding);
  return out;
}

// ---- Held-out real text ----------------------------------------------------

// Coding names as the cases' file names spell them.
constexpr struct {
  const char *name;
  int coding;
} kRows[] = {
    {"UTF-8", QZ_UTF8},        {"UTF-16LE", QZ_UTF16LE},  {"UTF-16BE", QZ_UTF16BE},   {"GB2312", QZ_GB2312},
    {"GBK", QZ_GBK},           {"GB18030", QZ_GB18030},   {"HZ", QZ_HZ},              {"BIG5", QZ_BIG5},
    {"CP950", QZ_CP950},       {"BIG5-HKSCS", QZ_BIG5HKSCS}, {"SHIFT_JIS", QZ_SHIFTJIS}, {"CP932", QZ_CP932},
    {"EUC-JP", QZ_EUCJP},      {"ISO-2022-JP", QZ_ISO2022JP}, {"EUC-KR", QZ_EUCKR},    {"CP949", QZ_CP949},
};

std::vector<Bytes> ReadCases(const std::string &file) {
  std::ifstream in(std::string(QZ_DETECT_FIXTURE_DIR) + "/ranked/" + file, std::ios::binary);
  EXPECT_TRUE(in.good()) << file;
  std::vector<Bytes> out;
  unsigned char size[4];
  while (in.read(reinterpret_cast<char *>(size), 4)) {
    const std::uint32_t n = size[0] | size[1] << 8 | size[2] << 16 | static_cast<std::uint32_t>(size[3]) << 24;
    Bytes data(n);
    in.read(reinterpret_cast<char *>(data.data()), n);
    out.push_back(std::move(data));
  }
  return out;
}

// The accuracy the detector is held to on pieces the model never saw
// (the accuracy script measures more, beside the peers).
TEST(RankedRealText, PiecesAndWholeFilesOfEveryCoding) {
  constexpr struct {
    const char *suffix;
    double least;
  } kSizes[] = {{"16", 0.95}, {"64", 0.995}, {"files", 1.0}};
  for (const auto &row : kRows) {
    for (const auto &size : kSizes) {
      const auto cases = ReadCases(std::string(row.name) + "." + size.suffix);
      if (cases.size() < 20 && std::strcmp(size.suffix, "files") != 0) continue;  // too few to judge
      std::size_t right = 0;
      for (const auto &data : cases) right += First(data) == row.coding;
      EXPECT_GE(static_cast<double>(right), size.least * static_cast<double>(cases.size()))
          << row.name << " " << size.suffix << ": " << right << " of " << cases.size();
    }
  }
}

// Fed in chunks cut anywhere, the detector answers as for the whole text:
// the same codings with the same confidences.
TEST(RankedRealText, ChunksDoNotChangeTheAnswer) {
  std::mt19937 rng(15);
  for (const auto &row : kRows) {
    auto files = ReadCases(std::string(row.name) + ".files");
    if (files.empty()) continue;
    Bytes data = files[0];
    if (data.size() > 20000) data.resize(20000);
    const auto whole = Detect(data);
    for (int split = 0; split < 4; ++split) {
      qz_detector *d = qz_detector_open();
      ASSERT_NE(d, nullptr);
      for (std::size_t at = 0; at < data.size();) {
        const std::size_t n = std::min<std::size_t>(data.size() - at, split == 0 ? 1 : rng() % 37 + 1);
        qz_detector_feed(d, data.data() + at, n);
        at += n;
      }
      std::vector<qz_guess> chunked(32);
      chunked.resize(qz_detector_result(d, chunked.data(), chunked.size()));
      qz_detector_close(d);
      ASSERT_EQ(chunked.size(), whole.size()) << row.name;
      for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(chunked[i].coding, whole[i].coding) << row.name;
        EXPECT_EQ(chunked[i].confidence, whole[i].confidence) << row.name;
      }
    }
  }
}

// A sequence cut by a chunk that turns out to be no character leaves its
// other bytes to be read again, ASCII bytes too (GB18030's 84 37 looks like
// the start of a four-byte code until the newline).
TEST(RankedChunks, CutSequencesThatAreNoCharacter) {
  // (Found by the fuzz target.)
  const Bytes data = B("\x84\x37\n\n\x04\x84\xC2\xF5\xE4\xDB\xBD{\xC8\xF5\n\x04\x84\x37\n&\nv\nv7\x84v"
                       "\x84v\x84v7v7v");
  const auto whole = Detect(data);
  for (std::size_t cut = 0; cut <= data.size(); ++cut) {
    for (std::size_t cut2 = cut; cut2 <= data.size(); ++cut2) {
      qz_detector *d = qz_detector_open();
      ASSERT_NE(d, nullptr);
      qz_detector_feed(d, data.data(), cut);
      qz_detector_feed(d, data.data() + cut, cut2 - cut);
      qz_detector_feed(d, data.data() + cut2, data.size() - cut2);
      std::vector<qz_guess> chunked(32);
      chunked.resize(qz_detector_result(d, chunked.data(), chunked.size()));
      qz_detector_close(d);
      ASSERT_EQ(Codings(chunked), Codings(whole)) << cut << " " << cut2;
      for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(chunked[i].confidence, whole[i].confidence);
    }
  }
}

// ---- Naming ----------------------------------------------------------------

// The superset is named first only when the text uses it; the smaller
// codings that cannot read the text are not named at all.
TEST(RankedNaming, SupersetWhenTheTextUsesIt) {
  const Bytes gb = B("\xD6\xD0\xCE\xC4\xB5\xC4\xD7\xD6\xB7\xFB\xBC\xAF\xA3\xAC\xBA\xDC\xB3\xA3\xBC\xFB");  // 中文的字符集，很常见
  const struct {
    const char *what;
    Bytes data;
    std::vector<int> first;  // the first codings, in order
  } kCases[] = {
      {"GB 2312 only", gb, {QZ_GB2312, QZ_GBK, QZ_GB18030}},
      {"a GBK-only character", [&] { Bytes b = gb; b.insert(b.end(), {0x81, 0x40}); return b; }(), {QZ_GBK, QZ_GB18030}},
      {"a four-byte GB18030 sequence", [&] { Bytes b = gb; b.insert(b.end(), {0x81, 0x30, 0x81, 0x30}); return b; }(),
       {QZ_GB18030}},
      // 中文的字符集 in Big5, then ETEN's F9F9 (CP950 only).
      {"a CP950-only character", B("\xA4\xA4\xA4\xE5\xAA\xBA\xA6\x72\xB2\xC5\xB6\xB0\xF9\xF9"), {QZ_CP950}},
      // 日本語の文字 in Shift-JIS, then NEC's circled one (CP932 only).
      {"a CP932-only character", B("\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8E\x9A\x87\x40"), {QZ_CP932}},
      // 한국어 문자 in EUC-KR, then a Hangul syllable only CP949 has (0x8141).
      {"a CP949-only character", B("\xC7\xD1\xB1\xB9\xBE\xEE \xB9\xAE\xC0\xDA\x81\x41"), {QZ_CP949}},
  };
  for (const auto &c : kCases) {
    auto got = Codings(Detect(c.data));
    ASSERT_GE(got.size(), c.first.size()) << c.what;
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + static_cast<long>(c.first.size())), c.first) << c.what;
    if (c.first[0] != QZ_GB2312 && c.first[0] != QZ_GBK && c.first[0] != QZ_GB18030) continue;
    for (int smaller = QZ_GB2312; smaller < c.first[0]; ++smaller)
      EXPECT_EQ(std::count(got.begin(), got.end(), smaller), 0) << c.what;
  }
}

TEST(RankedNaming, ByteOrderMarksAndAscii) {
  const struct {
    const char *what;
    Bytes data;
    int first;
  } kCases[] = {
      {"ASCII", B("plain text\n"), QZ_ASCII},
      {"UTF-8 with a BOM", B("\xEF\xBB\xBFplain"), QZ_UTF8},
      {"UTF-8 Chinese", B("\xE4\xB8\xAD\xE6\x96\x87"), QZ_UTF8},
      {"UTF-16LE with a BOM", Bytes{0xFF, 0xFE, 'a', 0, 'b', 0}, QZ_UTF16LE},
      {"UTF-16BE with a BOM", Bytes{0xFE, 0xFF, 0, 'a', 0, 'b'}, QZ_UTF16BE},
      {"UTF-16LE without", Bytes{0x2D, 0x4E, 0x87, 0x65, 0x84, 0x76}, QZ_UTF16LE},  // 中文的
      {"UTF-16BE without", Bytes{0x4E, 0x2D, 0x65, 0x87, 0x76, 0x84}, QZ_UTF16BE},
      {"ISO-2022-JP", B("\x1B$BF|K\\8l\x1B(B"), QZ_ISO2022JP},  // 日本語
      {"HZ", B("~{VPND~}"), QZ_HZ},                            // 中文
      // Western text: Windows-1252 when no other reading fits, UTF-8 when it is.
      {"Windows-1252", B("caf\xE9 cr\xE8" "me br\xFBl\xE9" "e\n"), QZ_WINDOWS1252},
      {"Windows-1252 German", B("Stra\xDF" "e M\xFCnchen \xA9 2020\n"), QZ_WINDOWS1252},
      {"UTF-8 French", B("caf\xC3\xA9 cr\xC3\xA8me\n"), QZ_UTF8},
  };
  for (const auto &c : kCases) EXPECT_EQ(First(c.data), c.first) << c.what;
  // ASCII text is read the same by every coding built on ASCII: each is
  // named, ASCII first, all sure.
  auto ascii = Detect(B("plain text\n"));
  ASSERT_GT(ascii.size(), 10u);
  EXPECT_EQ(ascii[0].confidence, 1.0);
  EXPECT_EQ(ascii[1].coding, QZ_UTF8);
  EXPECT_EQ(ascii[1].confidence, 1.0);
}

// A pair on a cell its code table leaves empty counts against a coding:
// Shift-JIS katakana (leads 0x83, 0x82) fall on Big5's empty leads.
TEST(RankedNaming, EmptyCellsCountAgainst) {
  const Bytes katakana = B("\x83\x41\x83\x43\x83\x45\x83\x47");  // アイウエ
  auto got = Detect(katakana);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].coding, QZ_SHIFTJIS);
  for (const auto &g : got) {
    if (g.coding == QZ_BIG5 || g.coding == QZ_CP950) {
      EXPECT_LT(g.confidence, 1e-3);
    }
  }
}

// Half-width katakana (single bytes 0xA1..0xDF) read as Japanese, alone or
// with kanji, although their bytes pair up as Hangul, hanzi or UTF-16
// units; a reading that meets a byte that is no character there, or a
// character cut off by the end, falls behind the Shift-JIS one that has
// none. Bytes from iconv -t cp932.
TEST(RankedNaming, HalfWidthKatakanaIsShiftJis) {
  const struct {
    const char *what;
    Bytes data;
  } kCases[] = {
      // CP949 reads pairs up to B5 20, which is none of its characters.
      {"ｱｲｳｴｵ ｶﾞｷﾞ ﾊﾟﾋﾟ 半角ｶﾅ and 漢字",
       B("\xB1\xB2\xB3\xB4\xB5 \xB6\xDE\xB7\xDE \xCA\xDF\xCB\xDF \x94\xBC\x8Ap\xB6\xC5 and \x8A\xBF\x8E\x9A\n")},
      {"ｱｲｳｴｵ and a line end (three Hangul units in UTF-16BE)", B("\xB1\xB2\xB3\xB4\xB5\n")},
      {"ｱｲｳｴｵ (odd length: Big5 cuts the last pair)", B("\xB1\xB2\xB3\xB4\xB5")},
      {"ｺﾝﾋﾟｭｰﾀ", B("\xBA\xDD\xCB\xDF\xAD\xB0\xC0")},
      {"ﾃﾞｰﾀﾍﾞｰｽ接続エラー", B("\xC3\xDE\xB0\xC0\xCD\xDE\xB0\xBD\x90\xDA\x91\xB1\x83G\x83\x89\x81[")},
      {"ﾌｧｲﾙ ｦ ﾋﾗｹﾏｾﾝ｡", B("\xCC\xA7\xB2\xD9 \xA6 \xCB\xD7\xB9\xCF\xBE\xDD\xA1\r\n")},
  };
  for (const auto &c : kCases) {
    auto got = Detect(c.data);
    ASSERT_FALSE(got.empty()) << c.what;
    EXPECT_EQ(got[0].coding, QZ_SHIFTJIS) << c.what;
    EXPECT_GT(got[0].confidence, 0.9) << c.what;
  }
}

// Damage costs a reading but does not throw the right one out.
TEST(RankedNaming, DamagedTextKeepsItsCoding) {
  Bytes text;
  for (int i = 0; i < 40; ++i) {
    const Bytes part = B("\xD6\xD0\xCE\xC4\xB5\xC4\xD7\xD6\xB7\xFB\xBC\xAF\xA3\xAC\xBA\xDC\xB3\xA3\xBC\xFB\n");
    text.insert(text.end(), part.begin(), part.end());
  }
  text[100] = 0xFF;
  text[301] = 0x80;
  // (A trail read as a lead after the damage may fall on a GBK cell.)
  EXPECT_TRUE(First(text) == QZ_GB2312 || First(text) == QZ_GBK) << First(text);
}

// ---- The entry points --------------------------------------------------------

TEST(RankedApi, ResultsAreRankedAndBounded) {
  const Bytes data = B("\xA4\xA4\xA4\xE5\xAA\xBA\xA6\x72\xB2\xC5\xB6\xB0");
  auto all = Detect(data);
  ASSERT_GE(all.size(), 2u);
  double sum = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_GE(all[i].confidence, 0.0);
    EXPECT_LE(all[i].confidence, 1.0);
    if (i > 0) {
      EXPECT_LE(all[i].confidence, all[i - 1].confidence);
    }
    EXPECT_GE(all[i].coding, 0);
    EXPECT_LT(all[i].coding, 19);
    sum += all[i].confidence;
  }
  EXPECT_GT(sum, 0.99);
  // Fewer slots: the same first answers, and nothing written past them.
  qz_guess two[3] = {{-7, -7}, {-7, -7}, {-7, -7}};
  ASSERT_EQ(qz_detect(data.data(), data.size(), two, 2), 2u);
  EXPECT_EQ(two[0].coding, all[0].coding);
  EXPECT_EQ(two[1].coding, all[1].coding);
  EXPECT_EQ(two[2].coding, -7);
}

TEST(RankedApi, EmptyAndNullArguments) {
  qz_guess g[4];
  EXPECT_EQ(qz_detect("", 0, g, 4), 0u);
  EXPECT_EQ(qz_detect(nullptr, 0, g, 4), 0u);
  EXPECT_EQ(qz_detect(nullptr, 5, g, 4), 0u);
  EXPECT_EQ(qz_detect("abc", 3, nullptr, 4), 0u);
  EXPECT_EQ(qz_detect("abc", 3, g, 0), 0u);
  qz_detector_feed(nullptr, "abc", 3);
  EXPECT_EQ(qz_detector_result(nullptr, g, 4), 0u);
  qz_detector_close(nullptr);
  qz_detector *d = qz_detector_open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(qz_detector_result(d, g, 4), 0u);
  qz_detector_feed(d, nullptr, 0);
  qz_detector_feed(d, "ab", 2);
  EXPECT_EQ(qz_detector_result(d, g, 4), 4u);
  EXPECT_EQ(g[0].coding, QZ_ASCII);
  qz_detector_close(d);
}

// Detectors are independent objects.
TEST(RankedApi, DetectorsAreIndependent) {
  qz_detector *a = qz_detector_open();
  qz_detector *b = qz_detector_open();
  const Bytes sjis = B("\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8E\x9A");
  const Bytes euckr = B("\xC7\xD1\xB1\xB9\xBE\xEE \xB9\xAE\xC0\xDA");
  qz_detector_feed(a, sjis.data(), sjis.size());
  qz_detector_feed(b, euckr.data(), euckr.size());
  qz_guess g;
  ASSERT_EQ(qz_detector_result(a, &g, 1), 1u);
  EXPECT_EQ(g.coding, QZ_SHIFTJIS);
  ASSERT_EQ(qz_detector_result(b, &g, 1), 1u);
  EXPECT_EQ(g.coding, QZ_EUCKR);
  qz_detector_close(a);
  qz_detector_close(b);
}

}  // namespace
