#include "mime_header.h"

#include <cstring>
#include <optional>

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

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// B text: the base64 alphabet, "=" padding only at the end; missing
// padding is accepted, as mail readers do.
std::optional<std::string> DecodeB(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text.size() - end < 2 && text[end - 1] == '=') --end;
  if (end % 4 == 1) return std::nullopt;
  std::string bytes;
  bytes.reserve(end / 4 * 3 + 2);
  unsigned bits = 0;
  int have = 0;
  for (std::size_t i = 0; i < end; ++i) {
    int v = Base64Value(static_cast<unsigned char>(text[i]));
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      bytes.push_back(static_cast<char>((bits >> have) & 0xFF));
    }
  }
  return bytes;
}

// Q text: "_" is a space, "=XX" a byte in hex, anything else itself.
std::optional<std::string> DecodeQ(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '_') {
      bytes.push_back(' ');
    } else if (c == '=') {
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = HexValue(static_cast<unsigned char>(text[i + 1]));
      int lo = HexValue(static_cast<unsigned char>(text[i + 2]));
      if (hi < 0 || lo < 0) return std::nullopt;
      bytes.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      bytes.push_back(static_cast<char>(c));
    }
  }
  return bytes;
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
    } else if (word_state_ == Word::kNone && !after_word_ && !cr_pending_ && line_break_.empty()) {
      // Plain header text up to the next byte that may matter.
      std::size_t end = i;
      while (end < size && data[end] != '=' && data[end] != '\r' && data[end] != '\n') ++end;
      if (end > i) {
        out.append(reinterpret_cast<const char *>(data + i), end - i);
        offset_ += end - i;
        i = end;
        continue;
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
      line_break_ = "\n";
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

  std::optional<std::string> bytes;
  const char *bad = nullptr;
  if (encoding == 'B' || encoding == 'b') {
    bytes = DecodeB(text);
    bad = "bad B (base64) text";
  } else if (encoding == 'Q' || encoding == 'q') {
    bytes = DecodeQ(text);
    bad = "bad Q text";
  } else {
    bad = "encoding neither B nor Q";
  }
  if (!bytes || charset.empty()) {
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
      group_bytes_ += *bytes;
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

  std::string converted;
  Conversion r = charsets_.Convert(charset, *bytes, converted);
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
    group_bytes_ = std::move(*bytes);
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
