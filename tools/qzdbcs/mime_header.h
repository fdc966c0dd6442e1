// Mail header text with RFC 2047 encoded words, decoded as mail readers
// show it, in one pass and bounded memory.
//
// - Header fields are unfolded (RFC 5322): a line break followed by a space
//   or a tab is removed, the white space kept. The header section ends at
//   the first empty line; the body after it is copied as it stands, up to
//   a "From " line after an empty line (the next message of an mbox file),
//   which starts another header section.
// - An encoded word =?charset?B?...?= or =?charset?Q?...?= (charset names
//   in any case, an RFC 2231 "*language" suffix ignored; "_" is a space in
//   Q) becomes its text, converted from its own charset to the output
//   coding. White space between two adjacent encoded words is dropped.
//   Adjacent words of one charset whose character is cut between them are
//   joined before conversion, so the character is not lost.
// - Everything else is kept byte for byte: "a=b", "1+1=2", a stray "=?".
// - A word with an unknown charset, an encoding other than B and Q, bad
//   B or Q text, bytes that are not text of its charset, or characters the
//   output coding lacks is left as it stands, and reported.
//
// Bounds: a candidate word longer than kMaxWord bytes is taken as text;
// white space after an encoded word is held only up to kMaxSpace bytes
// (more is kept, not dropped); words joined for a cut character are given
// up (left as they stand) past kMaxGroup bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qzdbcs::mime {

// What became of the bytes of an encoded word.
enum class Conversion {
  kDone,            // converted and appended
  kUnknownCharset,  // no such charset
  kInvalid,         // bytes that are not text of the charset
  kUnmappable,      // characters the output coding does not have
  kTruncated,       // the bytes end inside a character (nothing appended)
};

// The charsets of encoded words, converted to the output coding.
class Charsets {
 public:
  virtual ~Charsets() = default;
  // Converts bytes of the named charset (as written in the word, any case)
  // and appends the result to out only when the whole text converts.
  virtual Conversion Convert(std::string_view charset, std::string_view bytes,
                             std::string &out) = 0;
};

// A word left as it stands.
struct Problem {
  std::uint64_t offset;  // byte offset of the word in the input
  std::string word;      // the word (its first 80 bytes)
  std::string reason;    // why, in a few words
};

class HeaderDecoder {
 public:
  static constexpr std::size_t kMaxWord = 16 * 1024;
  static constexpr std::size_t kMaxSpace = 64 * 1024;
  static constexpr std::size_t kMaxGroup = 4 * 1024;  // each word added converts the group again

  HeaderDecoder(Charsets &charsets, std::function<void(const Problem &)> report);

  // Decodes the next piece of input (cut anywhere), appending to out.
  void Feed(const unsigned char *data, std::size_t size, std::string &out);
  // Ends the input: whatever is held is written.
  void Finish(std::string &out);

  std::uint64_t problems() const { return problems_; }

 private:
  enum class Mode { kHeader, kBody };
  // Where a candidate encoded word has got to.
  enum class Word { kNone, kEquals, kCharset, kEncoding, kEncodingEnd, kText, kTextQuestion };

  void HeaderByte(unsigned char c);
  void LineBreakDecided(unsigned char next);
  void BodyByte(unsigned char c);
  void Step(unsigned char c, std::uint64_t at);
  bool Extend(unsigned char c);
  void FailWord();
  void WordComplete();
  std::size_t WholeWord(const unsigned char *text, std::size_t size);
  void Text(unsigned char c);
  void Space(unsigned char c);
  void EndWords();
  void ClearGroup();
  void Reject(std::uint64_t at, std::string_view word, std::string reason);

  Charsets &charsets_;
  std::function<void(const Problem &)> report_;
  std::string *out_ = nullptr;
  std::uint64_t offset_ = 0;  // of the byte being read
  std::uint64_t problems_ = 0;

  Mode mode_ = Mode::kHeader;
  bool cr_pending_ = false;     // a CR that may begin a CR LF
  std::string line_break_;      // a line break that is either a fold or the field's end
  // Body: where the line has got, for the "From " line of the next message.
  std::size_t body_column_ = 0;
  bool body_line_empty_ = true, body_after_empty_ = false, body_from_ = false;

  Word word_state_ = Word::kNone;
  std::string word_;            // the candidate word's bytes
  std::uint64_t word_offset_ = 0;
  std::size_t charset_end_ = 0;  // word_[2 .. charset_end_) is the charset

  bool after_word_ = false;     // the last thing written was an encoded word's text
  std::string space_;           // white space after it, dropped if another word follows
  // Adjacent words of one charset whose last character was cut.
  std::string group_charset_, group_bytes_, group_source_;
  std::string group_space_;
  std::string bytes_, converted_;  // a word's bytes and their text, kept for their room  // white space before the group, dropped if it converts
  std::uint64_t group_offset_ = 0;
};

}  // namespace qzdbcs::mime
