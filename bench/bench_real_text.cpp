// Every table conversion on real text against its peers, in one process
// and one run: DBCS2Unicode and Unicode2DBCS for GB, Big5, Shift-JIS and
// KS, GB <-> Big5, Shift-JIS <-> EUC-JP, and the HZ and ISO-2022-JP
// decoders, each beside memcpy of the same bytes (the limit), glibc iconv,
// ICU (converters opened once and kept), encoding_rs and, for GB -> Big5,
// OpenCC. One program of some 650 lines so that every job and every peer
// runs in one process and one run, which the ratios need.
//
// The text is made at build time by bench/make_text.py from the Debian
// text packages (man pages in zh_CN, zh_TW, ja and ko, fortunes-zh), one
// file per coding. Sizes of 1 MB and 32 MB are the first that many bytes
// of it; smaller sizes are consecutive pieces of its first 1 MB, one piece
// a call, so that small calls meet the text as it comes rather than one
// piece the branch predictor has learnt. Pieces of 8-bit text end at a
// character boundary, of 7-bit text at a line end. One extra job runs over
// the old synthetic input (characters in code order, a letter after every
// eighth) and is named "synthetic".
//
// Before it is timed, every implementation converts all the pieces once
// and, where it computes what the library computes (the same coding to or
// from UTF-16, ISO-2022-JP or Shift-JIS to EUC-JP), its output for each
// piece is compared with the library's: counters "pieces", "differ" (the
// pieces whose outputs differ) and "first_differ" (the text offset of the
// first).
// Bytes processed are always the bytes of the job's own text.
//
// bench/real_text_table.py turns the JSON output into the README's table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/peers.h"
#include "qzdbcs32.h"
#include "unicode/unicode_table.h"
#if __has_include(<unicode/ucnv.h>)
#include <unicode/ucnv.h>
#define QZ_HAVE_ICU 1
#endif
#if __has_include(<opencc/opencc.h>)
#include <opencc/opencc.h>
#define QZ_HAVE_OPENCC 1
#endif
#ifdef QZ_HAVE_ENCODING_RS
#include "qz_encoding_rs.h"
#endif

namespace {

using Bytes = std::vector<unsigned char>;
using Iconv = qz::platform::peers::Iconv;

// ---- the texts and their pieces -----------------------------------------

// How far a character starting with byte b reaches, for cutting pieces.
enum class Form { kEuc, kShiftJIS, kEucJP, kLines };

std::size_t CharLength(Form form, const unsigned char *p) {
  const unsigned b = p[0];
  switch (form) {
    case Form::kEuc: return b >= 0x81 ? 2 : 1;
    case Form::kShiftJIS: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
    case Form::kEucJP: return b == 0x8F ? 3 : b >= 0x8E ? 2 : 1;
    case Form::kLines: return 1;
  }
  return 1;
}

// The end of a piece that starts at begin and takes at most size bytes of
// text[0..n): the last character boundary (or, for 7-bit text, line end).
std::size_t PieceEnd(Form form, const Bytes &text, std::size_t begin, std::size_t size) {
  const std::size_t limit = std::min(text.size(), begin + size);
  if (form == Form::kLines) {
    for (std::size_t i = limit; i > begin; --i)
      if (text[i - 1] == '\n') return i;
    return limit;
  }
  std::size_t i = begin;
  while (i < limit) {
    const std::size_t k = CharLength(form, text.data() + i);
    if (i + k > limit) break;
    i += k;
  }
  return i;
}

struct Piece {
  std::size_t begin, end;
};

std::vector<Piece> Pieces(Form form, const Bytes &text, std::size_t size) {
  std::vector<Piece> pieces;
  if (size >= (1u << 20)) {
    pieces.push_back({0, PieceEnd(form, text, 0, size)});
    return pieces;
  }
  const std::size_t span = std::min<std::size_t>(text.size(), 1u << 20);
  std::size_t at = 0;
  while (at < span) {
    std::size_t end = PieceEnd(form, text, at, size);
    if (end == at) end = at + CharLength(form, text.data() + at);
    pieces.push_back({at, end});
    at = end;
  }
  return pieces;
}

// The synthetic input of the older benchmarks: the coding's double-byte
// characters above U+2200 in code order, an ASCII letter after every
// eighth.
Bytes SyntheticGB(std::size_t size) {
  Bytes chars;
  for (int lead = 0xA1; lead <= 0xFE; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      unsigned short u[2] = {0, 0};
      if (DBCS2Unicode(DBCODE_GB, pair, 2, u, 1) != 1 || u[0] == 0xFFFD || u[0] <= 0x2200) continue;
      chars.push_back(pair[0]);
      chars.push_back(pair[1]);
    }
  Bytes text;
  std::size_t i = 0;
  while (text.size() + 3 <= size) {
    if (i % 16 == 14) text.push_back('a');
    text.push_back(chars[i % chars.size()]);
    text.push_back(chars[(i + 1) % chars.size()]);
    i += 2;
  }
  text.push_back('\n');
  return text;
}

const Bytes &TextOf(const std::string &name) {
  static std::vector<std::pair<std::string, Bytes>> loaded;
  for (auto &[n, t] : loaded)
    if (n == name) return t;
  Bytes text = name == "gb-synthetic" ? SyntheticGB(1u << 20)
                                      : ReadFile(std::string(QZ_BENCH_TEXT_DIR) + "/" + name);
  loaded.emplace_back(name, std::move(text));
  return loaded.back().second;
}

// ---- implementations ------------------------------------------------------

// An implementation converts one piece of input (in, len bytes) into out,
// which has room for room bytes, and returns the bytes it wrote, or -1.
// Its input is the job's text as it is, or made from it once per piece
// (UTF-16 for the encoders, UTF-8 for OpenCC).
using Convert = std::function<long long(unsigned char *in, std::size_t len, unsigned char *out,
                                        std::size_t room)>;
enum class Input { kText, kUtf16, kUtf8 };

struct Impl {
  std::string name;
  Input input;
  bool compared;  // computes what the library computes
  std::function<Convert()> open;  // opens converters once, before timing
};

struct Job {
  std::string name;
  std::string text;
  Form form;
  int coding;       // the coding of the text, for making UTF-16 and UTF-8
  const char *iconv_name;  // of the text, for making UTF-8
  std::vector<std::size_t> sizes;
  std::vector<Impl> impls;  // the library first
};

Bytes ToUtf16(int coding, const unsigned char *p, std::size_t n) {
  Bytes src(p, p + n), out(2 * n + 2);
  const int units = DBCS2Unicode(coding, src.data(), static_cast<int>(n),
                                 reinterpret_cast<unsigned short *>(out.data()), static_cast<int>(n));
  out.resize(2 * static_cast<std::size_t>(units));
  return out;
}

Bytes ToUtf8(const char *from, const unsigned char *p, std::size_t n) {
  static std::vector<std::pair<std::string, std::unique_ptr<Iconv>>> open;
  Iconv *cd = nullptr;
  for (auto &[name, c] : open)
    if (name == from) cd = c.get();
  if (cd == nullptr) cd = open.emplace_back(from, std::make_unique<Iconv>("UTF-8", from)).second.get();
  Bytes out(2 * n + 16);
  out.resize(cd->ConvertSkipping(p, n, out.data(), out.size()));
  return out;
}

Impl Memcpy() {
  return {"memcpy", Input::kText, false, [] {
            return Convert([](unsigned char *in, std::size_t len, unsigned char *out, std::size_t) {
              std::memcpy(out, in, len);
              return static_cast<long long>(len);
            });
          }};
}

// skipping: passes over what the target lacks (the Japanese text holds a
// few characters of JIS X 0212 or of the CP932 extensions that the other
// side has not).
Impl IconvPeer(const char *to, const char *from, Input input, bool compared, bool skipping = false) {
  return {"iconv", input, compared, [to, from, skipping] {
            auto cd = std::make_shared<Iconv>(to, from);
            return Convert([cd, skipping](unsigned char *in, std::size_t len, unsigned char *out,
                                          std::size_t room) {
              if (skipping) return static_cast<long long>(cd->ConvertSkipping(in, len, out, room));
              return cd->Convert(in, len, out, room);
            });
          }};
}

#ifdef QZ_HAVE_ICU
struct IcuConverter {
  UConverter *cnv = nullptr;
  explicit IcuConverter(const char *name) {
    UErrorCode err = U_ZERO_ERROR;
    cnv = ucnv_open(name, &err);
    if (U_FAILURE(err)) cnv = nullptr;
  }
  ~IcuConverter() {
    if (cnv != nullptr) ucnv_close(cnv);
  }
};

Impl IcuToUtf16(const char *name, bool compared) {
  return {"ICU", Input::kText, compared, [name] {
            auto c = std::make_shared<IcuConverter>(name);
            return Convert([c](unsigned char *in, std::size_t len, unsigned char *out, std::size_t room) {
              if (c->cnv == nullptr) return -1LL;
              UErrorCode err = U_ZERO_ERROR;
              const int32_t n = ucnv_toUChars(c->cnv, reinterpret_cast<UChar *>(out),
                                              static_cast<int32_t>(room / 2),
                                              reinterpret_cast<const char *>(in),
                                              static_cast<int32_t>(len), &err);
              return U_FAILURE(err) ? -1LL : 2LL * n;
            });
          }};
}

Impl IcuFromUtf16(const char *name) {
  return {"ICU", Input::kUtf16, true, [name] {
            auto c = std::make_shared<IcuConverter>(name);
            return Convert([c](unsigned char *in, std::size_t len, unsigned char *out, std::size_t room) {
              if (c->cnv == nullptr) return -1LL;
              UErrorCode err = U_ZERO_ERROR;
              const int32_t n = ucnv_fromUChars(c->cnv, reinterpret_cast<char *>(out),
                                                static_cast<int32_t>(room),
                                                reinterpret_cast<const UChar *>(in),
                                                static_cast<int32_t>(len / 2), &err);
              return U_FAILURE(err) ? -1LL : static_cast<long long>(n);
            });
          }};
}
#endif

#ifdef QZ_HAVE_ENCODING_RS
Impl RsToUtf16(const char *label, bool compared) {
  return {"encoding_rs", Input::kText, compared, [label] {
            const qz_ers_codec *codec = qz_ers_find(label);
            return Convert([codec](unsigned char *in, std::size_t len, unsigned char *out, std::size_t room) {
              if (codec == nullptr) return -1LL;
              const auto n = qz_ers_decode_utf16(codec, in, len, reinterpret_cast<unsigned short *>(out),
                                                 room / 2, nullptr);
              return n < 0 ? -1LL : 2LL * n;
            });
          }};
}

Impl RsFromUtf16(const char *label) {
  return {"encoding_rs", Input::kUtf16, true, [label] {
            const qz_ers_codec *codec = qz_ers_find(label);
            return Convert([codec](unsigned char *in, std::size_t len, unsigned char *out, std::size_t room) {
              if (codec == nullptr) return -1LL;
              return static_cast<long long>(qz_ers_encode_utf16(
                  codec, reinterpret_cast<unsigned short *>(in), len / 2, out, room, nullptr));
            });
          }};
}
#endif

// ---- the library ------------------------------------------------------------

Impl LibraryToUnicode(int coding) {
  return {"library", Input::kText, true, [coding] {
            return Convert([coding](unsigned char *in, std::size_t len, unsigned char *out, std::size_t room) {
              return 2LL * DBCS2Unicode(coding, in, static_cast<int>(len),
                                        reinterpret_cast<unsigned short *>(out),
                                        static_cast<int>(room / 2 - 1));
            });
          }};
}

Impl LibraryFromUnicode(int coding) {
  return {"library", Input::kUtf16, true, [coding] {
            return Convert([coding](unsigned char *in, std::size_t len, unsigned char *out, std::size_t room) {
              return static_cast<long long>(Unicode2DBCS(coding, reinterpret_cast<unsigned short *>(in),
                                                         static_cast<int>(len / 2), out,
                                                         static_cast<int>(room - 3)));
            });
          }};
}

// The in-place routines work on a copy of the input, timed with them, as
// a caller who keeps the original does.
Impl LibraryInPlace(void (*convert)(unsigned char *, unsigned char *)) {
  return {"library", Input::kText, true, [convert] {
            return Convert([convert](unsigned char *in, std::size_t len, unsigned char *out, std::size_t) {
              std::memcpy(out, in, len);
              out[len] = 0;
              convert(out, out + len);
              return static_cast<long long>(len);
            });
          }};
}

void GBToBig5(unsigned char *s, unsigned char *e) { Conv_GB_To_Big5_Str(s, e); }
void Big5ToGB(unsigned char *s, unsigned char *e) { Conv_Big5_To_GB_Str(s, e); }

Impl LibraryDecoder(int (*decode)(unsigned char *, unsigned char *, int)) {
  return {"library", Input::kText, true, [decode] {
            return Convert([decode](unsigned char *in, std::size_t len, unsigned char *out, std::size_t) {
              return static_cast<long long>(decode(in, out, static_cast<int>(len)));
            });
          }};
}

int ISO2022ToEUC(unsigned char *src, unsigned char *dst, int len) {
  return Conv_ISO2022_To_EUC_Str(src, dst, len, 0);
}

#ifdef QZ_HAVE_OPENCC
// OpenCC's phrase-aware simplified-to-traditional conversion of the same
// text in UTF-8.
Impl OpenCC() {
  return {"OpenCC", Input::kUtf8, false, [] {
            auto od = std::shared_ptr<void>(opencc_open("s2tw.json"), [](void *p) {
              if (p != reinterpret_cast<void *>(-1)) opencc_close(static_cast<opencc_t>(p));
            });
            return Convert([od](unsigned char *in, std::size_t len, unsigned char *out, std::size_t room) {
              if (od.get() == reinterpret_cast<void *>(-1)) return -1LL;
              const std::size_t n = opencc_convert_utf8_to_buffer(
                  static_cast<opencc_t>(od.get()), reinterpret_cast<const char *>(in), len,
                  reinterpret_cast<char *>(out));
              return n == static_cast<std::size_t>(-1) || n > room ? -1LL : static_cast<long long>(n);
            });
          }};
}
#endif

// ---- the jobs ---------------------------------------------------------------

constexpr std::size_t kAll[] = {16, 256, 1u << 10, 64u << 10, 1u << 20, 32u << 20};
constexpr std::size_t kBlocks[] = {1u << 10, 64u << 10, 1u << 20, 32u << 20};

struct UnicodeCoding {
  const char *name;
  const char *text;
  Form form;
  int coding;
  const char *iconv, *icu, *rs;
};
const UnicodeCoding kUnicodeCodings[] = {
    {"GB", "gb.txt", Form::kEuc, DBCODE_GB, "CP936", "windows-936", "gbk"},
    {"Big5", "big5.txt", Form::kEuc, DBCODE_BIG5, "CP950", "windows-950", "big5"},
    {"Shift-JIS", "sjis.txt", Form::kShiftJIS, DBCODE_SHIFTJIS, "CP932", "windows-932", "shift_jis"},
    {"KS", "ks.txt", Form::kEuc, DBCODE_KS, "CP949", "windows-949", "euc-kr"},
};

std::vector<std::size_t> Sizes(const std::size_t *b, const std::size_t *e) { return {b, e}; }

std::vector<Job> Jobs() {
  std::vector<Job> jobs;
  const auto all = Sizes(std::begin(kAll), std::end(kAll));
  const auto blocks = Sizes(std::begin(kBlocks), std::end(kBlocks));
  for (const UnicodeCoding &c : kUnicodeCodings) {
    Job to{std::string("DBCS2Unicode ") + c.name, c.text, c.form, c.coding, c.iconv, all, {}};
    to.impls = {LibraryToUnicode(c.coding), Memcpy(), IconvPeer("UTF-16LE", c.iconv, Input::kText, true)};
#ifdef QZ_HAVE_ICU
    to.impls.push_back(IcuToUtf16(c.icu, true));
#endif
#ifdef QZ_HAVE_ENCODING_RS
    to.impls.push_back(RsToUtf16(c.rs, true));
#endif
    jobs.push_back(to);
    Job from{std::string("Unicode2DBCS ") + c.name, c.text, c.form, c.coding, c.iconv, all, {}};
    from.impls = {LibraryFromUnicode(c.coding), Memcpy(), IconvPeer(c.iconv, "UTF-16LE", Input::kUtf16, true)};
#ifdef QZ_HAVE_ICU
    from.impls.push_back(IcuFromUtf16(c.icu));
#endif
#ifdef QZ_HAVE_ENCODING_RS
    from.impls.push_back(RsFromUtf16(c.rs));
#endif
    jobs.push_back(from);
  }
  {
    Job j{"DBCS2Unicode GB (synthetic)", "gb-synthetic", Form::kEuc, DBCODE_GB, "CP936",
          {64u << 10, 1u << 20}, {}};
    j.impls = {LibraryToUnicode(DBCODE_GB), Memcpy(), IconvPeer("UTF-16LE", "CP936", Input::kText, true)};
#ifdef QZ_HAVE_ICU
    j.impls.push_back(IcuToUtf16("windows-936", true));
#endif
#ifdef QZ_HAVE_ENCODING_RS
    j.impls.push_back(RsToUtf16("gbk", true));
#endif
    jobs.push_back(j);
  }
  {
    // The table-walk peers convert the same text to UTF-16: the nearest
    // job of theirs to this one; OpenCC does this job (at 1 MB and below:
    // it needs seconds for 32 MB).
    Job j{"GB -> Big5", "gb.txt", Form::kEuc, DBCODE_GB, "GB2312", all, {}};
    j.impls = {LibraryInPlace(GBToBig5), Memcpy(), IconvPeer("UTF-16LE", "GB2312", Input::kText, false)};
#ifdef QZ_HAVE_ICU
    j.impls.push_back(IcuToUtf16("windows-936", false));
#endif
#ifdef QZ_HAVE_ENCODING_RS
    j.impls.push_back(RsToUtf16("gbk", false));
#endif
#ifdef QZ_HAVE_OPENCC
    j.impls.push_back(OpenCC());
#endif
    jobs.push_back(j);
    Job k{"Big5 -> GB", "big5.txt", Form::kEuc, DBCODE_BIG5, "BIG5", all, {}};
    k.impls = {LibraryInPlace(Big5ToGB), Memcpy(), IconvPeer("UTF-16LE", "BIG5", Input::kText, false)};
#ifdef QZ_HAVE_ICU
    k.impls.push_back(IcuToUtf16("windows-950", false));
#endif
#ifdef QZ_HAVE_ENCODING_RS
    k.impls.push_back(RsToUtf16("big5", false));
#endif
    jobs.push_back(k);
  }
  {
    Job j{"Shift-JIS -> EUC-JP", "sjis.txt", Form::kShiftJIS, DBCODE_SHIFTJIS, "CP932", blocks, {}};
    j.impls = {LibraryInPlace(Conv_ShiftJIS_To_EUC_Str), Memcpy(),
               IconvPeer("EUC-JP-MS", "CP932", Input::kText, true, true)};
    jobs.push_back(j);
    Job k{"EUC-JP -> Shift-JIS", "eucjp.txt", Form::kEucJP, DBCODE_EUCJIS, "EUC-JP", blocks, {}};
    k.impls = {LibraryInPlace(Conv_EUC_To_ShiftJIS_Str), Memcpy(),
               IconvPeer("CP932", "EUC-JP-MS", Input::kText, true, true)};
    jobs.push_back(k);
  }
  {
    // glibc's iconv and encoding_rs have no HZ.
    Job j{"HZ decode", "hz.txt", Form::kLines, DBCODE_GB, "HZ", blocks, {}};
    j.impls = {LibraryDecoder(Conv_HZ_To_Internal_Str), Memcpy()};
#ifdef QZ_HAVE_ICU
    j.impls.push_back(IcuToUtf16("HZ", false));
#endif
    jobs.push_back(j);
    Job k{"ISO-2022-JP decode", "iso2022jp.txt", Form::kLines, DBCODE_EUCJIS, "ISO-2022-JP", blocks, {}};
    k.impls = {LibraryDecoder(ISO2022ToEUC), Memcpy(),
               IconvPeer("EUC-JP", "ISO-2022-JP", Input::kText, true)};
#ifdef QZ_HAVE_ICU
    k.impls.push_back(IcuToUtf16("ISO-2022-JP", false));
#endif
#ifdef QZ_HAVE_ENCODING_RS
    k.impls.push_back(RsToUtf16("iso-2022-jp", false));
#endif
    jobs.push_back(k);
  }
  return jobs;
}

// ---- running one ----------------------------------------------------------

// The input of one implementation for all pieces, laid end to end.
struct Prepared {
  Bytes input;
  std::vector<Piece> pieces;   // into input
  std::vector<std::size_t> counted;  // bytes of the job's text per piece
  std::size_t largest = 0;
};

Prepared MakePrepared(const Job &job, Input input, std::size_t size) {
  const Bytes &text = TextOf(job.text);
  Prepared p;
  for (const Piece &piece : Pieces(job.form, text, size)) {
    const unsigned char *at = text.data() + piece.begin;
    const std::size_t n = piece.end - piece.begin;
    Bytes made = input == Input::kText    ? Bytes(at, at + n)
                 : input == Input::kUtf16 ? ToUtf16(job.coding, at, n)
                                          : ToUtf8(job.iconv_name, at, n);
    const std::size_t begin = p.input.size();
    p.input.insert(p.input.end(), made.begin(), made.end());
    p.pieces.push_back({begin, p.input.size()});
    p.counted.push_back(n);
    p.largest = std::max(p.largest, made.size());
  }
  // Room behind the last piece for readers of len + 1 bytes.
  p.input.resize(p.input.size() + 8);
  return p;
}

// Prepared inputs and the library's outputs are kept while one job runs
// (benchmarks run job by job), so that repetitions and peers of a job do
// not make them again.
struct Cache {
  const Job *job = nullptr;
  std::vector<std::pair<std::pair<Input, std::size_t>, std::unique_ptr<Prepared>>> prepared;
  std::vector<std::pair<std::size_t, std::vector<Bytes>>> library;
};
Cache &TheCache(const Job &job) {
  static Cache cache;
  if (cache.job != &job) {
    cache = Cache{};
    cache.job = &job;
  }
  return cache;
}

Prepared &Prepare(const Job &job, Input input, std::size_t size) {
  Cache &cache = TheCache(job);
  for (auto &[key, p] : cache.prepared)
    if (key.first == input && key.second == size) return *p;
  auto made = std::make_unique<Prepared>(MakePrepared(job, input, size));
  return *cache.prepared.emplace_back(std::make_pair(input, size), std::move(made)).second;
}

// Output room for a piece of n input bytes: UTF-16 of 8-bit text takes
// up to 2n, UTF-8 up to 3n/2 from UTF-16, OpenCC's UTF-8 about n.
std::size_t Room(std::size_t n) { return 2 * n + 64; }

// The output of impl for every piece.
using Outputs = std::vector<Bytes>;
Outputs OutputsOf(const Convert &convert, Prepared &p, bool *failed) {
  Outputs all;
  Bytes out(Room(p.largest));
  for (const Piece &piece : p.pieces) {
    Bytes in(p.input.begin() + static_cast<std::ptrdiff_t>(piece.begin),
             p.input.begin() + static_cast<std::ptrdiff_t>(piece.end));
    in.resize(in.size() + 8);
    const long long n = convert(in.data(), piece.end - piece.begin, out.data(), out.size());
    if (n < 0) {
      *failed = true;
      return all;
    }
    all.emplace_back(out.begin(), out.begin() + n);
  }
  return all;
}

struct Comparison {
  double pieces = 0, differ = 0, first = -1;  // first: offset in the text of the first that differs
};

// Compares impl's output for each piece with the library's; false when
// impl failed.
bool Compare(const Job &job, const Impl &impl, std::size_t size, Prepared &p, const Convert &convert,
             Comparison *result) {
  Cache &cache = TheCache(job);
  bool failed = false;
  Outputs mine = OutputsOf(convert, p, &failed);
  if (failed) return false;
  if (!impl.compared || &impl == &job.impls[0]) return true;
  const Outputs *theirs = nullptr;
  for (auto &[s, out] : cache.library)
    if (s == size) theirs = &out;
  if (theirs == nullptr) {
    Prepared &q = Prepare(job, job.impls[0].input, size);
    theirs = &cache.library.emplace_back(size, OutputsOf(job.impls[0].open(), q, &failed)).second;
  }
  const std::vector<Piece> pieces = Pieces(job.form, TextOf(job.text), size);
  result->pieces = static_cast<double>(mine.size());
  for (std::size_t i = 0; i < mine.size() && i < theirs->size(); ++i) {
    if (mine[i] == (*theirs)[i]) continue;
    if (result->differ == 0) result->first = static_cast<double>(pieces[i].begin);
    result->differ += 1;
  }
  return true;
}

void Run(benchmark::State &state, const Job &job, const Impl &impl, std::size_t size) {
  SetDBCoding(job.coding == DBCODE_EUCJIS ? DBCODE_EUCJIS : DBCODE_GB);
  if (&impl == &job.impls[0] && job.name.find("Unicode") != std::string::npos &&
      !qz::Conv_SelectUnicodeTable(job.coding, job.name.starts_with("DBCS2Unicode")
                                               ? qz::CODING_TO_UNICODE
                                               : qz::UNICODE_TO_CODING))
    return state.SkipWithError("table file not found");
  Prepared &p = Prepare(job, impl.input, size);
  Convert convert = impl.open();
  Comparison compared;
  if (!Compare(job, impl, size, p, convert, &compared)) return state.SkipWithError("conversion failed");
  if (compared.pieces > 0) {
    state.counters["pieces"] = compared.pieces;
    state.counters["differ"] = compared.differ;
    if (compared.differ > 0) state.counters["first_differ"] = compared.first;
  }

  Bytes out(Room(p.largest));
  const std::size_t pieces = p.pieces.size();
  std::size_t next = 0, bytes = 0, calls = 0;
  for (auto _ : state) {
    const Piece &piece = p.pieces[next];
    benchmark::DoNotOptimize(convert(p.input.data() + piece.begin, piece.end - piece.begin,
                                     out.data(), out.size()));
    benchmark::ClobberMemory();
    bytes += p.counted[next];
    ++calls;
    if (++next == pieces) next = 0;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["calls"] = static_cast<double>(calls);
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(calls) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string SizeName(std::size_t size) {
  if (size >= (1u << 20)) return std::to_string(size >> 20) + "M";
  if (size >= (1u << 10)) return std::to_string(size >> 10) + "K";
  return std::to_string(size);
}

const bool kRegistered = [] {
  static const std::vector<Job> jobs = Jobs();
  for (const Job &job : jobs)
    for (const Impl &impl : job.impls)
      for (std::size_t size : job.sizes) {
        if (impl.name == "OpenCC" && size > (1u << 20)) continue;
        const std::string name = job.name + "/" + impl.name + "/" + SizeName(size);
        benchmark::RegisterBenchmark(name.c_str(), [&job, &impl, size](benchmark::State &state) {
          Run(state, job, impl, size);
        })->Unit(size >= (1u << 20) ? benchmark::kMillisecond : benchmark::kMicrosecond);
      }
  return true;
}();

}  // namespace
