// Every code of every double-byte coding, both ways, against iconv (glibc),
// ICU and encoding_rs. Each code (a byte, a pair, EUC-JP's 8F triples,
// GB18030's four-byte codes of the BMP) is decoded alone, and each code
// point (the BMP; planes 2 and 3 for Big5-HKSCS; every 61st of the other
// planes for GB18030) encoded alone, by the library and by the peer, each
// refusing anything bad. A result falls in one of four classes:
//   same       both give the same
//   ours-only  the library converts it, the peer refuses it
//   peer-only  the peer converts it, the library refuses it
//   differ     both convert it, to different things
// The counts of every class, coding, peer and direction must be the ones
// in peer_differences.txt, whose comments and the README say why each
// difference is there. To write the file anew (with a few examples of
// each class):
//   QZ_WRITE_PEER_DIFFERENCES=tests/convert/peer_differences.txt build/native/bin/convert_peers_tests
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/peers.h"
#include "qzconv.h"
#if __has_include(<unicode/ucnv.h>)
#include <unicode/ucnv.h>
// Without ICU's header this stays undefined, and Icu() and its entry in the list of peers are
// compiled out.
#define QZ_HAVE_ICU 1
#endif
#ifdef QZ_HAVE_ENCODING_RS
#include "qz_encoding_rs.h"
#endif

namespace {

using Bytes = std::string;
// A converter of one whole piece: true and out, or false when it refuses.
using Convert = std::function<bool(const Bytes &in, Bytes *out)>;

// The name each library knows the coding by. A null ers means encoding_rs is not compared for that
// coding: Ers() then returns an empty function and the test passes over the peer.
struct Coding {
  const char *name, *iconv, *icu, *ers;
};
// The rows need not pair up one to one: CP950 and BIG5-HKSCS are both held against encoding_rs's
// single big5, so each has its own counts for it.
const Coding kCodings[] = {
    {"GB2312", "EUC-CN", "GB2312", nullptr},       {"GBK", "GBK", "GBK", "gbk"},
    {"GB18030", "GB18030", "GB18030", "gb18030"},  {"BIG5", "BIG5", "Big5", nullptr},
    {"CP950", "CP950", "windows-950", "big5"},     {"BIG5-HKSCS", "BIG5-HKSCS", "Big5-HKSCS", "big5"},
    {"SHIFT_JIS", "SJIS", "Shift_JIS", nullptr},   {"CP932", "CP932", "windows-31j", "shift_jis"},
    {"EUC-JP", "EUC-JP", "EUC-JP", "euc-jp"},      {"EUC-KR", "EUC-KR", "EUC-KR", nullptr},
    {"CP949", "CP949", "windows-949", "euc-kr"},
};

// One converter serves every call of the returned function. It is held by a shared_ptr because
// std::function must be copyable, and qz_close runs when the last copy goes. An empty function
// means the pair of codings could not be opened.
Convert Ours(const char *from, const char *to) {
  qz_options options;
  qz_options_init(&options);
  options.policy = QZ_POLICY_STOP;
  options.flags = QZ_KEEP_BOM;  // U+FEFF alone is a character here, not a byte order mark
  std::shared_ptr<qz_converter> c(qz_open(from, to, &options, nullptr), qz_close);
  if (!c) return nullptr;
  return [c](const Bytes &in, Bytes *out) {
    // Drops whatever the last input left behind, a refusal included, so that each code really is
    // converted alone.
    qz_reset(c.get());
    char buf[64];
    std::size_t used = 0, wrote = 0;
    // The final 1 marks the end of the input, so a lone lead byte is judged now instead of being
    // held for more. Any result but QZ_OK counts as a refusal.
    if (qz_convert(c.get(), in.data(), in.size(), &used, buf, sizeof buf, &wrote, 1) != QZ_OK) return false;
    out->assign(buf, wrote);
    return true;
  };
}

// The peer's constructor takes the target first, as iconv_open does, hence the swapped arguments.
Convert Iconv(const char *from, const char *to) {
  auto cd = std::make_shared<qz::platform::peers::Iconv>(to, from);
  if (!cd->ok()) return nullptr;
  return [cd](const Bytes &in, Bytes *out) {
    char buf[64];
    long long n = cd->Convert(in.data(), in.size(), buf, sizeof buf);
    if (n < 0) return false;
    out->assign(buf, static_cast<std::size_t>(n));
    return true;
  };
}

#ifdef QZ_HAVE_ICU
// ICU's side of the conversion is UChar in memory, copied as raw bytes, so comparing it with the
// library's UTF-16LE presumes a little-endian machine.
Convert Icu(const char *name, bool decode) {
  UErrorCode e = U_ZERO_ERROR;
  UConverter *raw = ucnv_open(name, &e);
  if (U_FAILURE(e)) return nullptr;
  std::shared_ptr<UConverter> c(raw, ucnv_close);
  // ICU substitutes for bad input by default, which would pass for a conversion; the stop
  // callbacks turn it into an error in both directions.
  ucnv_setToUCallBack(raw, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
  ucnv_setFromUCallBack(raw, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
  return [c, decode](const Bytes &in, Bytes *out) {
    UErrorCode err = U_ZERO_ERROR;
    ucnv_reset(c.get());
    char buf[64];
    int32_t n;
    if (decode) {
      // Capacity and result are in 16-bit units here: 32 units fill the 64 bytes of buf, and the
      // count is doubled to give bytes.
      n = 2 * ucnv_toUChars(c.get(), reinterpret_cast<UChar *>(buf), 32, in.data(), static_cast<int32_t>(in.size()), &err);
    } else {
      n = ucnv_fromUChars(c.get(), buf, sizeof buf, reinterpret_cast<const UChar *>(in.data()),
                          static_cast<int32_t>(in.size() / 2), &err);
    }
    if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING) {
      if (U_FAILURE(err)) return false;
    }
    out->assign(buf, static_cast<std::size_t>(n));
    return true;
  };
}
#endif

#ifdef QZ_HAVE_ENCODING_RS
// An unknown label and a null one both give an empty function.
Convert Ers(const char *label, bool decode) {
  const qz_ers_codec *codec = label != nullptr ? qz_ers_find(label) : nullptr;
  if (codec == nullptr) return nullptr;
  return [codec, decode](const Bytes &in, Bytes *out) {
    unsigned char buf[64];
    int replaced = 0;
    ptrdiff_t n;
    if (decode) {
      n = 2 * qz_ers_decode_utf16(codec, reinterpret_cast<const unsigned char *>(in.data()), in.size(),
                                  reinterpret_cast<unsigned short *>(buf), 32, &replaced);
    } else {
      n = qz_ers_encode_utf16(codec, reinterpret_cast<const unsigned short *>(in.data()), in.size() / 2, buf,
                              sizeof buf, &replaced);
    }
    // A replacement made for bad input is reported through replaced rather than as an error, so it
    // has to be counted as a refusal here.
    if (n < 0 || replaced) return false;
    out->assign(reinterpret_cast<const char *>(buf), static_cast<std::size_t>(n));
    return true;
  };
}
#endif

// The codes of a coding that are decoded alone.
std::vector<Bytes> Codes(const std::string &coding) {
  std::vector<Bytes> codes;
  // 128 single bytes and, for each, 192 pairs: 24704 codes. Pairs are not limited to valid leads
  // and trails, so that both sides' refusals are compared too; a pair may also decode as two
  // characters, and the whole output is compared.
  for (int b = 0x80; b < 0x100; ++b) {
    codes.push_back(Bytes(1, static_cast<char>(b)));
    for (int t = 0x40; t < 0x100; ++t) codes.push_back({static_cast<char>(b), static_cast<char>(t)});
  }
  if (coding == "EUC-JP")
    for (int b = 0xA1; b < 0xFF; ++b)
      for (int t = 0xA1; t < 0xFF; ++t) codes.push_back({'\x8F', static_cast<char>(b), static_cast<char>(t)});
  // 4 x 10 x 126 x 10 = 50400 codes. They run on past 84 31 A4 39, the code of U+FFFF, so codes
  // beyond the BMP's last are tried as well.
  if (coding == "GB18030")
    for (int b1 = 0x81; b1 <= 0x84; ++b1)
      for (int b2 = 0x30; b2 <= 0x39; ++b2)
        for (int b3 = 0x81; b3 <= 0xFE; ++b3)
          for (int b4 = 0x30; b4 <= 0x39; ++b4)
            codes.push_back({static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3), static_cast<char>(b4)});
  return codes;
}

// The code points encoded alone, as UTF-16LE.
std::vector<Bytes> CodePoints(const std::string &coding) {
  std::vector<Bytes> units;
  // Writes the low byte first whatever the machine. U+20000 leaves 0x10000 after the subtraction,
  // giving the units D840 and DC00 and the bytes 40 D8 00 DC.
  auto add = [&](char32_t c) {
    Bytes u;
    auto put = [&](unsigned v) {
      u += static_cast<char>(v & 0xFF);
      u += static_cast<char>(v >> 8);
    };
    if (c < 0x10000) {
      put(c);
    } else {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    units.push_back(u);
  };
  // Surrogates are left out because one alone is not a character.
  for (char32_t c = 0x80; c < 0x10000; ++c)
    if (c < 0xD800 || c >= 0xE000) add(c);
  if (coding == "BIG5-HKSCS")
    for (char32_t c = 0x20000; c < 0x40000; ++c) add(c);
  // 17190 samples. As 61 leaves 1 when divided by 10, successive samples take the last byte of the
  // four-byte code through all its ten values.
  if (coding == "GB18030")
    for (char32_t c = 0x10000; c <= 0x10FFFF; c += 61) add(c);
  return units;
}

std::string Hex(const Bytes &b) {
  std::string s;
  char h[4];
  // The bytes are taken as unsigned char, since a negative char would be widened and print as more
  // than two digits.
  for (unsigned char c : b) {
    std::snprintf(h, sizeof h, "%02X", c);
    s += h;
  }
  return s;
}

// Both maps are keyed by the names in kClasses.
struct Tally {
  std::map<std::string, std::size_t> counts;
  std::map<std::string, std::vector<std::string>> examples;
};

// These names are also the last part of the keys in the expected file, and Compare spells them out
// itself, so the three must change together.
const char *const kClasses[] = {"same", "ours-only", "peer-only", "differ"};

Tally Compare(const std::vector<Bytes> &inputs, const Convert &ours, const Convert &peer, bool decode) {
  Tally t;
  for (const char *c : kClasses) t.counts[c] = 0;
  for (const Bytes &in : inputs) {
    Bytes a, b;
    const bool ok_a = ours(in, &a), ok_b = peer(in, &b);
    // An input both sides refuse belongs to no class, so the four counts may add up to less than
    // the number of inputs.
    const char *cls = ok_a && ok_b ? (a == b ? "same" : "differ") : ok_a ? "ours-only" : ok_b ? "peer-only" : nullptr;
    if (cls == nullptr) continue;
    ++t.counts[cls];
    auto &ex = t.examples[cls];
    // Only the first six of a class are kept, in input order, which keeps the written file short
    // and repeatable.
    if (std::strcmp(cls, "same") != 0 && ex.size() < 6) {
      // Code -> result, the UTF-16 side shown as code points.
      auto show16 = [](const Bytes &u) {
        std::string s;
        char h[12];
        // Goes unit by unit, so a character beyond the BMP shows as its two surrogates: U+20000
        // gives "U+D840 U+DC00".
        for (std::size_t i = 0; i + 1 < u.size(); i += 2) {
          std::snprintf(h, sizeof h, "U+%04X", static_cast<unsigned char>(u[i]) | static_cast<unsigned char>(u[i + 1]) << 8);
          s += (s.empty() ? "" : " ") + std::string(h);
        }
        return s;
      };
      const std::string from = decode ? Hex(in) : show16(in);
      // A refusal shows as "-", so a decoded A1A1 that only the library takes could read
      // "A1A1:U+3000/-".
      auto to = [&](bool ok, const Bytes &r) { return !ok ? std::string("-") : decode ? show16(r) : Hex(r); };
      ex.push_back(from + ":" + to(ok_a, a) + "/" + to(ok_b, b));
    }
  }
  return t;
}

// A file that cannot be opened gives an empty map, and each comparison then fails with "none" as
// its expected count.
std::map<std::string, std::size_t> ReadExpected(const std::string &path) {
  std::map<std::string, std::size_t> expected;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string coding, peer, direction, cls;
    std::size_t n;
    // Reading stops after the count, so the examples behind it may contain spaces and have no
    // effect on the test. A line without all five fields is passed over, and of two lines with the
    // same key the last counts.
    if (in >> coding >> peer >> direction >> cls >> n) expected[coding + " " + peer + " " + direction + " " + cls] = n;
  }
  return expected;
}

}  // namespace

TEST(Peers, EveryCodeAgainstIconvIcuAndEncodingRs) {
  const std::string expected_path = std::string(QZ_TEST_SOURCE_DIR) + "/convert/peer_differences.txt";
  const std::map<std::string, std::size_t> expected = ReadExpected(expected_path);
  // When this is set the run records the counts and compares none of them.
  const char *write = std::getenv("QZ_WRITE_PEER_DIFFERENCES");
  std::ostringstream report;
  report << "# Generated by tests/convert/peers_check.cpp (see its header); the README says why.\n"
         << "# coding peer direction class count [examples: code:ours/peer]\n";
  for (const Coding &coding : kCodings) {
    const std::vector<Bytes> codes = Codes(coding.name), points = CodePoints(coding.name);
    Convert ours_decode = Ours(coding.name, "UTF-16LE"), ours_encode = Ours("UTF-16LE", coding.name);
    // Ends the whole test, so nothing is written either when the library cannot open one of its
    // codings.
    ASSERT_TRUE(ours_decode && ours_encode) << coding.name;
    struct Peer {
      const char *name;
      Convert decode, encode;
    } peers[] = {
        {"iconv", Iconv(coding.iconv, "UTF-16LE"), Iconv("UTF-16LE", coding.iconv)},
#ifdef QZ_HAVE_ICU
        {"icu", Icu(coding.icu, true), Icu(coding.icu, false)},
#endif
#ifdef QZ_HAVE_ENCODING_RS
        {"encoding_rs", Ers(coding.ers, true), Ers(coding.ers, false)},
#endif
    };
    for (const Peer &peer : peers) {
      // A peer needs both directions to take part. One that is absent is passed over without a
      // failure, and its lines in the expected file go unchecked; when writing, they are left out,
      // so the file should be written by a build that has all the peers.
      if (!peer.decode || !peer.encode) continue;
      for (bool decode : {true, false}) {
        Tally t = Compare(decode ? codes : points, decode ? ours_decode : ours_encode,
                          decode ? peer.decode : peer.encode, decode);
        for (const char *cls : kClasses) {
          // Must be joined just as ReadExpected joins its fields, or no line would be found.
          const std::string key = std::string(coding.name) + " " + peer.name + " " + (decode ? "decode" : "encode") + " " + cls;
          report << key << " " << t.counts[cls];
          for (const std::string &e : t.examples[cls]) report << " " << e;
          report << "\n";
          if (write == nullptr) {
            auto it = expected.find(key);
            EXPECT_TRUE(it != expected.end() && it->second == t.counts[cls])
                << key << ": " << t.counts[cls] << " (expected "
                << (it == expected.end() ? std::string("none") : std::to_string(it->second)) << ")";
          }
        }
      }
    }
  }
  // The file is opened only after every comparison has run, so an assertion that ends the test
  // early leaves the old one intact.
  if (write != nullptr) {
    std::ofstream out(write);
    out << report.str();
  }
}
