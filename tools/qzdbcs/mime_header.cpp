#include "mime_header.h"

#include <array>
#include <cstring>

namespace qzdbcs::mime {
namespace {

constexpr std::size_t kMaxCharset = 64;

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t'; }

// Charset names: RFC 2045 token characters without the RFC 2047 especials
// ("*" is kept for an RFC 2231 language suffix).
bool IsCharsetByte(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::strchr("()<>@,;:\"/[]?=", c) == nullptr;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of each base64 character, -1 for the others.
constexpr std::array<signed char, 256> kBase64 = [] {
  std::array<signed char, 256> t{};
  for (auto &v : t) v = -1;
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = static_cast<signed char>(i);
    t['a' + i] = static_cast<signed char>(26 + i);
  }
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<signed char>(52 + i);
  t['+'] = 62;
  t['/'] = 63;
  return t;
}();

// B text: the base64 alphabet, "=" padding only at the end; missing
// padding is accepted, as mail readers do.
bool DecodeB(std::string_view text, std::string &bytes) {
  std::size_t end = text.size();
  while (end > 0 && text.size() - end < 2 && text[end - 1] == '=') --end;
  if (end % 4 == 1) return false;
  bytes.resize(end / 4 * 3 + 2);
  char *out = bytes.data();
  const auto *in = reinterpret_cast<const unsigned char *>(text.data());
  std::size_t i = 0;
  for (; i + 4 <= end; i += 4) {
    const int a = kBase64[in[i]], b = kBase64[in[i + 1]], c = kBase64[in[i + 2]], d = kBase64[in[i + 3]];
    if ((a | b | c | d) < 0) return false;
    const unsigned v = static_cast<unsigned>(a << 18 | b << 12 | c << 6 | d);
    *out++ = static_cast<char>(v >> 16);
    *out++ = static_cast<char>(v >> 8);
    *out++ = static_cast<char>(v);
  }
  if (i < end) {  // two or three characters: one or two bytes
    unsigned v = 0;
    const std::size_t left = end - i;
    for (std::size_t k = 0; k < left; ++k) {
      const int x = kBase64[in[i + k]];
      if (x < 0) return false;
      v = v << 6 | static_cast<unsigned>(x);
    }
    v <<= 6 * (4 - left);
    *out++ = static_cast<char>(v >> 16);
    if (left == 3) *out++ = static_cast<char>(v >> 8);
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return true;
}

// Q text: "_" is a space, "=XX" a byte in hex, anything else itself.
bool DecodeQ(std::string_view text, std::string &bytes) {
  bytes.resize(text.size());
  char *out = bytes.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '_') {
      *out++ = ' ';
    } else if (c == '=') {
      if (i + 2 >= text.size()) return false;
      int hi = HexValue(static_cast<unsigned char>(text[i + 1]));
      int lo = HexValue(static_cast<unsigned char>(text[i + 2]));
      if (hi < 0 || lo < 0) return false;
      *out++ = static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      *out++ = static_cast<char>(c);
    }
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return true;
}

const char *Reason(Conversion r) {
  switch (r) {
    case Conversion::kDone:
      break;
    case Conversion::kUnknownCharset:
      return "unknown charset";
    case Conversion::kInvalid:
      return "bytes that are not text of its charset";
    case Conversion::kUnmappable:
      return "characters the output coding does not have";
    case Conversion::kTruncated:
      return "text that ends inside a character";
  }
  return "";
}

}  // namespace

// The length of the encoded word at text[0] when the whole of it lies in
// text[0 .. size), else 0 (no word, or one that the piece cuts: the byte by
// byte path takes those). Sets charset_end_ as Extend does.
std::size_t HeaderDecoder::WholeWord(const unsigned char *text, std::size_t size) {
  if (size < 8 || text[1] != '?') return 0;
  std::size_t i = 2;
  while (i < size && i < 2 + kMaxCharset && IsCharsetByte(text[i])) ++i;
  if (i == 2 || i + 3 >= size || text[i] != '?') return 0;
  const std::size_t charset_end = i;
  const unsigned char e = text[i + 1];
  if (!((e >= 'A' && e <= 'Z') || (e >= 'a' && e <= 'z')) || text[i + 2] != '?') return 0;
  i += 3;
  const std::size_t limit = size < kMaxWord ? size : kMaxWord;
  while (i < limit && text[i] > 0x20 && text[i] < 0x7F && text[i] != '?') ++i;
  if (i >= limit || i + 1 >= size || text[i] != '?' || text[i + 1] != '=') return 0;
  charset_end_ = charset_end;
  return i + 2;
}

HeaderDecoder::HeaderDecoder(Charsets &charsets, std::function<void(const Problem &)> report)
    : charsets_(charsets), report_(std::move(report)) {}

void HeaderDecoder::Feed(const unsigned char *data, std::size_t size, std::string &out) {
  out_ = &out;
  std::size_t i = 0;
  while (i < size) {
    if (mode_ == Mode::kBody) {
      // Body lines are copied whole, looking only at how each begins.
      if (body_column_ >= 5 || !body_after_empty_) {
        const void *nl = std::memchr(data + i, '\n', size - i);
        std::size_t end = nl ? static_cast<std::size_t>(static_cast<const unsigned char *>(nl) - data) : size;
        if (end > i) {
          bool only_cr = end - i == 1 && data[i] == '\r';
          out.append(reinterpret_cast<const char *>(data + i), end - i);
          if (!only_cr) body_line_empty_ = false;
          body_column_ += end - i;
          offset_ += end - i;
          i = end;
          continue;
        }
      }
      BodyByte(data[i]);
    } else if (word_state_ == Word::kNone && !cr_pending_ && line_break_.empty()) {
      std::size_t end = i;
      if (!after_word_) {
        // Plain header text up to the next byte that may matter.
        while (end < size && data[end] != '=' && data[end] != '\r' && data[end] != '\n') ++end;
        if (end > i) {
          out.append(reinterpret_cast<const char *>(data + i), end - i);
          offset_ += end - i;
          i = end;
          continue;
        }
      } else {
        // White space after a word.
        while (end < size && IsSpace(data[end]) && space_.size() + (end - i) < kMaxSpace) ++end;
        if (end > i) {
          space_.append(reinterpret_cast<const char *>(data + i), end - i);
          offset_ += end - i;
          i = end;
          continue;
        }
      }
      // A word wholly inside this piece is taken in one go.
      if (data[i] == '=') {
        std::size_t length = WholeWord(data + i, size - i);
        if (length > 0) {
          word_.assign(reinterpret_cast<const char *>(data + i), length);
          word_offset_ = offset_;
          WordComplete();
          offset_ += length;
          i += length;
          continue;
        }
      }
      HeaderByte(data[i]);
    } else {
      HeaderByte(data[i]);
    }
    ++offset_;
    ++i;
  }
}

void HeaderDecoder::Finish(std::string &out) {
  out_ = &out;
  if (cr_pending_) {
    cr_pending_ = false;
    Step('\r', offset_ - 1);
  }
  while (word_state_ != Word::kNone) FailWord();
  if (!line_break_.empty()) {
    EndWords();
    out += line_break_;
    line_break_.clear();
  }
  EndWords();
}

void HeaderDecoder::HeaderByte(unsigned char c) {
  if (cr_pending_) {
    cr_pending_ = false;
    if (c == '\n') {
      line_break_ = "\r\n";
      return;
    }
    Step('\r', offset_ - 1);  // a CR on its own is text
  }
  if (!line_break_.empty()) {
    LineBreakDecided(c);
    if (mode_ == Mode::kBody) {
      BodyByte(c);
      return;
    }
  }
  if (c == '\r' || c == '\n') {
    // No encoded word crosses a line break.
    while (word_state_ != Word::kNone) FailWord();
    if (c == '\r')
      cr_pending_ = true;
    else
      line_break_.assign(1, '\n');  // not = "\n": GCC 12 at -O3 warns of a false overlap
    return;
  }
  Step(c, offset_);
}

// The byte after a line break says what the break was: a fold (space or
// tab), the end of the header section (an empty line) or the end of a field.
void HeaderDecoder::LineBreakDecided(unsigned char next) {
  std::string brk;
  brk.swap(line_break_);
  if (IsSpace(next)) return;  // unfolded: the break goes, the white space stays
  EndWords();
  *out_ += brk;
  if (next == '\r' || next == '\n') {
    mode_ = Mode::kBody;
    body_column_ = 0;
    body_line_empty_ = true;
    body_after_empty_ = false;
    body_from_ = false;
  }
}

void HeaderDecoder::BodyByte(unsigned char c) {
  *out_ += static_cast<char>(c);
  if (c == '\n') {
    if (body_from_) mode_ = Mode::kHeader;
    body_after_empty_ = body_line_empty_;
    body_column_ = 0;
    body_line_empty_ = true;
    body_from_ = false;
    return;
  }
  if (c != '\r') body_line_empty_ = false;
  if (body_after_empty_ && body_column_ < 5) {
    if (c == static_cast<unsigned char>("From "[body_column_]))
      body_from_ = body_column_ == 4;
    else
      body_after_empty_ = false;
  }
  ++body_column_;
}

void HeaderDecoder::Step(unsigned char c, std::uint64_t at) {
  if (word_state_ != Word::kNone) {
    if (Extend(c)) return;
    FailWord();
    Step(c, at);  // it may extend a word begun inside the failed one
    return;
  }
  if (c == '=') {
    word_state_ = Word::kEquals;
    word_.assign(1, '=');
    word_offset_ = at;
    return;
  }
  if (IsSpace(c)) {
    Space(c);
    return;
  }
  Text(c);
}

// Takes c into the candidate word; false when c cannot continue it.
bool HeaderDecoder::Extend(unsigned char c) {
  switch (word_state_) {
    case Word::kNone:
      return false;
    case Word::kEquals:
      if (c != '?') return false;
      word_state_ = Word::kCharset;
      break;
    case Word::kCharset:
      if (c == '?') {
        if (word_.size() == 2) return false;
        charset_end_ = word_.size();
        word_state_ = Word::kEncoding;
      } else if (!IsCharsetByte(c) || word_.size() >= 2 + kMaxCharset) {
        return false;
      }
      break;
    case Word::kEncoding:
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
      word_state_ = Word::kEncodingEnd;
      break;
    case Word::kEncodingEnd:
      if (c != '?') return false;
      word_state_ = Word::kText;
      break;
    case Word::kText:
      if (c <= 0x20 || c >= 0x7F || word_.size() >= kMaxWord) return false;
      if (c == '?') word_state_ = Word::kTextQuestion;
      break;
    case Word::kTextQuestion:
      if (c != '=') return false;
      word_.push_back('=');
      WordComplete();
      return true;
  }
  word_.push_back(static_cast<char>(c));
  return true;
}

// The candidate is not a word: its first byte is text, and the rest is
// read again (a word may begin inside it).
void HeaderDecoder::FailWord() {
  std::string bytes;
  bytes.swap(word_);
  const std::uint64_t at = word_offset_;
  word_state_ = Word::kNone;
  Text(static_cast<unsigned char>(bytes[0]));
  for (std::size_t i = 1; i < bytes.size(); ++i)
    Step(static_cast<unsigned char>(bytes[i]), at + i);
}

void HeaderDecoder::WordComplete() {
  std::string word;
  word.swap(word_);
  word_state_ = Word::kNone;
  const std::uint64_t at = word_offset_;
  std::string_view view(word);
  std::string_view charset = view.substr(2, charset_end_ - 2);
  charset = charset.substr(0, charset.find('*'));
  const char encoding = view[charset_end_ + 1];
  std::string_view text = view.substr(charset_end_ + 3, view.size() - charset_end_ - 5);

  std::string &bytes = bytes_;
  bool decoded = false;
  const char *bad = nullptr;
  if (encoding == 'B' || encoding == 'b') {
    decoded = DecodeB(text, bytes);
    bad = "bad B (base64) text";
  } else if (encoding == 'Q' || encoding == 'q') {
    decoded = DecodeQ(text, bytes);
    bad = "bad Q text";
  } else {
    bad = "encoding neither B nor Q";
  }
  if (!decoded || charset.empty()) {
    EndWords();
    *out_ += word;
    Reject(at, word, bad);
    return;
  }

  if (!group_source_.empty()) {
    if (EqualsIgnoringCase(charset, group_charset_)) {
      group_source_ += space_;
      space_.clear();
      group_source_ += word;
      group_bytes_ += bytes;
      std::string converted;
      Conversion r = charsets_.Convert(group_charset_, group_bytes_, converted);
      if (r == Conversion::kTruncated && group_source_.size() <= kMaxGroup) return;
      if (r == Conversion::kDone) {
        *out_ += converted;
        ClearGroup();
        after_word_ = true;
        return;
      }
      *out_ += group_space_;
      *out_ += group_source_;
      Reject(group_offset_, group_source_,
             r == Conversion::kTruncated ? "too long a run of words cut inside characters" : Reason(r));
      ClearGroup();
      after_word_ = false;
      return;
    }
    EndWords();
  }

  std::string &converted = converted_;
  converted.clear();
  Conversion r = charsets_.Convert(charset, bytes, converted);
  if (r == Conversion::kDone) {
    space_.clear();
    *out_ += converted;
    after_word_ = true;
    return;
  }
  if (r == Conversion::kTruncated) {
    // Held until the next word says whether it completes the character.
    group_space_.swap(space_);
    space_.clear();
    group_charset_.assign(charset);
    group_bytes_ = bytes;
    group_source_ = std::move(word);
    group_offset_ = at;
    after_word_ = true;
    return;
  }
  EndWords();
  *out_ += word;
  Reject(at, word, Reason(r));
}

void HeaderDecoder::Text(unsigned char c) {
  EndWords();
  *out_ += static_cast<char>(c);
}

void HeaderDecoder::Space(unsigned char c) {
  if (!after_word_) {
    *out_ += static_cast<char>(c);
    return;
  }
  space_ += static_cast<char>(c);
  if (space_.size() > kMaxSpace) EndWords();
}

// The run of adjacent encoded words is over: a held group is left as it
// stands, and the white space after the last word is kept.
void HeaderDecoder::EndWords() {
  if (!group_source_.empty()) {
    *out_ += group_space_;
    *out_ += group_source_;
    Reject(group_offset_, group_source_, Reason(Conversion::kTruncated));
    ClearGroup();
  }
  *out_ += space_;
  space_.clear();
  after_word_ = false;
}

void HeaderDecoder::ClearGroup() {
  group_space_.clear();
  group_source_.clear();
  group_bytes_.clear();
  group_charset_.clear();
}

void HeaderDecoder::Reject(std::uint64_t at, std::string_view word, std::string reason) {
  ++problems_;
  if (report_) report_(Problem{at, std::string(word.substr(0, 80)), std::move(reason)});
}

}  // namespace qzdbcs::mime
