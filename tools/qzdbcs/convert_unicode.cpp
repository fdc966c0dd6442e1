// `qzdbcs convert` between each double-byte coding and UTF-8 / UTF-16LE,
// through DBCS2Unicode and Unicode2DBCS. UTF-8 is turned into UTF-16 and
// back with utfcpp. Input is taken in whole characters: a character cut by
// the end of a chunk waits for the next one.
#include <utf8cpp/utf8.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "converters.h"
#include "core/codespace.h"
#include "qzdbcs32.h"

namespace qzdbcs {
namespace {

// Lead bytes as the library's table way reads them.
bool IsLead(int coding, unsigned char b) {
  // Shift-JIS needs its own test because half-width katakana are single bytes at 0xA1 to 0xDF,
  // which the rule below would take for leads.
  if (coding == DBCODE_SHIFTJIS) return qz::IsSjisCodePageLead(b);
  return b >= 0xA1;
}

// The length of the prefix of in[0..len) made of whole characters.
std::size_t WholeCharacters(int coding, const unsigned char *in, std::size_t len) {
  // in must begin at a character boundary. Only leads are looked at, trail bytes are not checked:
  // for "gb", the bytes 41 B0 A1 B0 step 1, then 2, and the last B0 lacks its partner, so the
  // result is 3.
  std::size_t i = 0;
  while (i < len) {
    std::size_t step = IsLead(coding, in[i]) ? 2 : 1;
    if (i + step > len) break;
    i += step;
  }
  return i;
}

enum class Form { kUtf8, kUtf16le };

void AppendUnits(Form form, const unsigned short *units, std::size_t n, std::string &out) {
  if (form == Form::kUtf16le) {
    // Low byte first whatever the host's byte order: U+4E00 becomes 00 4E. No byte order mark is
    // added.
    for (std::size_t i = 0; i < n; ++i) {
      out.push_back(static_cast<char>(units[i] & 0xFF));
      out.push_back(static_cast<char>(units[i] >> 8));
    }
    return;
  }
  // The library yields no surrogates; should one appear unpaired, it is
  // written as U+FFFD rather than stopping the conversion.
  std::vector<unsigned short> clean(units, units + n);
  // utf16to8 throws on an unpaired surrogate, so each one is replaced in the copy before the call.
  for (std::size_t i = 0; i < clean.size(); ++i) {
    bool high = clean[i] >= 0xD800 && clean[i] <= 0xDBFF;
    bool low = clean[i] >= 0xDC00 && clean[i] <= 0xDFFF;
    if (high && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF) {
      // Steps onto the low half, so that the next turn does not judge it as unpaired.
      ++i;
    } else if (high || low) {
      clean[i] = 0xFFFD;
    }
  }
  utf8::utf16to8(clean.begin(), clean.end(), std::back_inserter(out));
}

// Nothing of a cut character is kept here between calls: its bytes are left unconsumed and come
// again with the next chunk. The buffers are members only to reuse their memory; the substitution
// count alone carries over.
class ToUnicode : public StreamConverter {
 public:
  ToUnicode(int coding, Form form) : coding_(coding), form_(form) {}
  std::size_t Convert(const unsigned char *in, std::size_t len, bool at_end,
                      std::string &out) override {
    // At the end of the input a lone lead byte is taken too, since no later call could complete
    // it.
    std::size_t take = at_end ? len : WholeCharacters(coding_, in, len);
    constexpr std::size_t kPiece = 1 << 15;
    std::size_t done = 0;
    while (done < take) {
      std::size_t n = take - done;
      // Each piece must end between characters, or a pair would be split over two library calls.
      // Only a piece shortened to kPiece needs the cut; the last one ends where take does.
      if (n > kPiece) n = WholeCharacters(coding_, in + done, kPiece);
      if (n == 0) n = take - done;  // a lone lead byte at the very end
      bytes_.assign(in + done, in + done + n);  // EUC-JIS source is rewritten
      bytes_.push_back(0);
      // A character of one or two bytes is given room for one unit per byte, so n units are
      // offered to the library and one more is spare.
      units_.resize(n + 1);
      int got = DBCS2Unicode(coding_, bytes_.data(), static_cast<int>(n), units_.data(),
                             static_cast<int>(n));
      for (int i = 0; i < got; ++i) subs_ += units_[static_cast<std::size_t>(i)] == 0xFFFD;
      AppendUnits(form_, units_.data(), static_cast<std::size_t>(got), out);
      done += n;
    }
    return take;
  }
  unsigned long long substitutions() const override { return subs_; }

 private:
  int coding_;
  Form form_;
  std::vector<unsigned char> bytes_;
  std::vector<unsigned short> units_;
  unsigned long long subs_ = 0;
};

// Works in two steps: the input is decoded into units_, whichever its form, and Encode then turns
// those units into the double-byte coding.
class FromUnicode : public StreamConverter {
 public:
  FromUnicode(int coding, Form form) : coding_(coding), form_(form) {}
  std::size_t Convert(const unsigned char *in, std::size_t len, bool at_end,
                      std::string &out) override {
    // The decoders append, so units left from the previous chunk would be written out again
    // without this.
    units_.clear();
    std::size_t take = form_ == Form::kUtf8 ? DecodeUtf8(in, len, at_end) : DecodeUtf16(in, len, at_end);
    Encode(out);
    return take;
  }
  unsigned long long substitutions() const override { return subs_; }

 private:
  std::size_t DecodeUtf16(const unsigned char *in, std::size_t len, bool at_end) {
    // Rounds down to whole units: 7 bytes give 6, and the seventh waits for the next chunk or, at
    // the end, becomes U+FFFD.
    std::size_t even = len & ~std::size_t{1};
    for (std::size_t i = 0; i < even; i += 2)
      units_.push_back(static_cast<unsigned short>(in[i] | in[i + 1] << 8));
    if (at_end && even < len) {
      units_.push_back(0xFFFD);  // a last odd byte
      return len;
    }
    return even;
  }

  std::size_t DecodeUtf8(const unsigned char *in, std::size_t len, bool at_end) {
    const char *begin = reinterpret_cast<const char *>(in);
    const char *end = begin + len;
    const char *p = begin;
    while (p < end) {
      const char *bad = utf8::find_invalid(p, end);
      utf8::utf8to16(p, bad, std::back_inserter(units_));
      if (bad == end) return len;
      // A sequence cut by the chunk's end is completed by the next chunk.
      if (!at_end && end - bad < 4 && IsCutSequence(bad, end))
        return static_cast<std::size_t>(bad - begin);
      // One U+FFFD stands for the bad byte and the continuation bytes after it: E4 B8 41 gives
      // U+FFFD and then "A". Moving on by at least one byte keeps the loop from finding the same
      // place again.
      units_.push_back(0xFFFD);
      ++subs_;
      p = bad + 1;
      while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
    }
    return len;
  }

  // Tells a sequence that more input may complete from one that is already wrong. E4 B8 at the end
  // needs 3 bytes and has 2, so it is cut; E4 41 is not, as 41 cannot continue it. A stray
  // continuation byte, C0 or C1 needs 0 and is never waited for.
  static bool IsCutSequence(const char *p, const char *end) {
    auto lead = static_cast<unsigned char>(*p);
    std::ptrdiff_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (need == 0 || end - p >= need) return false;
    for (const char *q = p + 1; q < end; ++q)
      if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) return false;
    return true;
  }

  // Units are given zero-terminated so that they always go through the
  // coding's own table (or code page); a zero unit is written as a zero
  // byte between the pieces.
  void Encode(std::string &out) {
    std::size_t start = 0;
    while (start <= units_.size()) {
      std::size_t stop = start;
      while (stop < units_.size() && units_[stop] != 0) ++stop;
      // Neighbouring zero units leave an empty piece between them; it is not converted, but each
      // zero is still written below.
      if (stop > start) {
        piece_.assign(units_.begin() + static_cast<std::ptrdiff_t>(start),
                      units_.begin() + static_cast<std::ptrdiff_t>(stop));
        piece_.push_back(0);
        // Two bytes for each unit and two for the terminator: a piece of 3 units gives 8.
        int size = static_cast<int>(2 * (stop - start) + 2);
        bytes_.resize(static_cast<std::size_t>(size) + 3);
        int n = Unicode2DBCS(coding_, piece_.data(), -1, bytes_.data(), size);
        // The library's result does not tell how many units were replaced, so "?" is counted on
        // both sides: one in the source and two in the output mean one substitution. No trail byte
        // of these codings is 0x3F, so plain bytes can be counted.
        std::size_t asked = 0, got = 0;
        for (std::size_t i = start; i < stop; ++i) asked += units_[i] == '?';
        for (int i = 0; i < n; ++i) got += bytes_[static_cast<std::size_t>(i)] == '?';
        if (got > asked) subs_ += got - asked;
        out.append(reinterpret_cast<const char *>(bytes_.data()), static_cast<std::size_t>(n));
      }
      // The last piece ends at the end of the units, not at a zero, so no zero byte follows it.
      if (stop == units_.size()) break;
      out.push_back('\0');
      start = stop + 1;
    }
  }

  int coding_;
  Form form_;
  std::vector<unsigned short> units_, piece_;
  std::vector<unsigned char> bytes_;
  unsigned long long subs_ = 0;
};

struct Pair {
  const char *coding_name;
  int coding;
};
// The order matters: Registrations picks its entry by index.
constexpr Pair kCodings[] = {{"gb", DBCODE_GB},
                             {"big5", DBCODE_BIG5},
                             {"eucjp", DBCODE_EUCJIS},
                             {"sjis", DBCODE_SHIFTJIS},
                             {"ks", DBCODE_KS}};

// Registers one coding in both directions with both Unicode forms, four converters in all. p is a
// static constant, so the factories can use it without capturing anything.
template <int I>
struct Registrations {
  static constexpr Pair p = kCodings[I];
  ConverterRegistration to8{p.coding_name, "utf-8", [] {
                              return std::unique_ptr<StreamConverter>(
                                  new ToUnicode(p.coding, Form::kUtf8));
                            }};
  ConverterRegistration to16{p.coding_name, "utf-16le", [] {
                               return std::unique_ptr<StreamConverter>(
                                   new ToUnicode(p.coding, Form::kUtf16le));
                             }};
  ConverterRegistration from8{"utf-8", p.coding_name, [] {
                                return std::unique_ptr<StreamConverter>(
                                    new FromUnicode(p.coding, Form::kUtf8));
                              }};
  ConverterRegistration from16{"utf-16le", p.coding_name, [] {
                                 return std::unique_ptr<StreamConverter>(
                                     new FromUnicode(p.coding, Form::kUtf16le));
                               }};
};

// These objects exist for their constructors, which do the registering. The index alone chooses
// the coding, so a change to kCodings must be matched here.
const Registrations<0> kGB;
const Registrations<1> kBig5;
const Registrations<2> kEucJp;
const Registrations<3> kSjis;
const Registrations<4> kKs;

}  // namespace
}  // namespace qzdbcs
