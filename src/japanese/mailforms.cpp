// Decoders of the 7-bit mail and news forms: ISO-2022 escape sequences
// (ESC $ x / ESC $ ( x runs, shift-out/shift-in runs, ESC K runs) and
// MIME encoded words (=?charset?B?...?= and =?charset?Q?...?=).
//
// One length bounds both sides: a decoder goes on while it has consumed
// fewer than `length` source bytes and written fewer than `length` bytes,
// testing after each whole unit, so the output may pass the length by a
// unit (length + 4 bytes with brackets, length + 2 without, length + 3 for
// MIME, terminating zero included). Output never gets ahead of input, so
// decoding in place is fine.
//
// The source is `length` bytes followed by a terminating zero. A unit that
// runs into that zero stops there and is never given bytes beyond it: the
// part of the unit that was complete is kept, an incomplete pair or group
// is dropped (a lone 8-bit byte is kept as it is), and decoding ends.
#include <climits>

#include "core/coding.h"
#include "core/seven_bit_runs.h"
#include "japanese/japanese.h"

namespace qz {

namespace {

constexpr int MAIL_END = -1;  // the terminating zero, or a position past it

// Bounded reading of the source: positions below the length are read as
// they are; from the length on, bytes are read one after another up to the
// first zero, and that zero and everything after it read as MAIL_END without
// touching memory.
class Source {
 public:
  Source(const unsigned char *s, int length) : s_(s), length_(length), checked_(length - 1) {}

  int At(int j) {
    if (j <= checked_) return s_[j];
    while (checked_ < j) {
      if (checked_ + 1 >= zero_at_) return MAIL_END;
      if (s_[checked_ + 1] == 0) {
        zero_at_ = checked_ + 1;
        return MAIL_END;
      }
      ++checked_;
    }
    return s_[j];
  }
  int Take() { return At(pos_++); }
  int Peek(int ahead = 0) { return At(pos_ + ahead); }
  void Skip(int n = 1) { pos_ += n; }

  int pos() const { return pos_; }
  // Bytes wholly inside the length from the current position on.
  int Inside() const { return length_ - pos_; }
  const unsigned char *Here() const { return s_ + pos_; }
  void set_pos(int p) { pos_ = p; }
  bool Consumed() const { return pos_ >= length_; }
  bool Ended() const { return zero_at_ != INT_MAX && pos_ > zero_at_; }

 private:
  const unsigned char *s_;
  int length_;
  int checked_;
  int zero_at_ = INT_MAX;
  int pos_ = 0;
};

class Sink {
 public:
  Sink(unsigned char *d, int length) : d_(d), length_(length) {}
  void Put(int b) { d_[n_++] = static_cast<unsigned char>(b); }
  // Where the next byte goes, for the run steps that write many at once.
  unsigned char *Cursor() { return d_ + n_; }
  void Advance(int n) { n_ += n; }
  int Room() const { return length_ - n_; }
  bool Full() const { return n_ >= length_; }
  int Finish() {
    d_[n_] = 0;
    return n_;
  }

 private:
  unsigned char *d_;
  int length_;
  int n_ = 0;
};

enum class RunKind { kEscapeDollar, kShiftOut, kEscapeK };

// Writes one 7-bit pair of a double-byte run: EUC form, or Shift-JIS or
// Big5 when that is the current coding (ESC K runs never go to Big5).
void PutPair(Sink &out, int a, int b, RunKind kind) {
  int lead = a | 0x80, trail = b | 0x80;
  const int coding = CurrentDBCoding;
  if (coding == DBCODE_SHIFTJIS)
    Conv_EUC_To_ShiftJIS_Char(&lead, &trail);
  else if (coding == DBCODE_BIG5 && kind != RunKind::kEscapeK)
    Conv_GB_To_Big5_Char(&lead, &trail);
  out.Put(lead);
  out.Put(trail);
}

bool RunOver(const Source &in, const Sink &out) { return out.Full() || in.Consumed(); }

void ShiftOutRun(Source &in, Sink &out) {
  for (;;) {
    const int x = in.Take();
    if (x == MAIL_END || x == 0x0F) return;
    if (x <= 0x20) {
      out.Put(x);
    } else {
      const int y = in.Take();
      if (y == MAIL_END) return;  // a lone byte before the end is dropped
      PutPair(out, x, y, RunKind::kShiftOut);
    }
    if (RunOver(in, out)) return;
  }
}

using EscapeStop = RunStops<0x1B, 0x1B, false>;
// Plain text ends at an escape, a shift-out or an 8-bit byte.
using PlainStops = RunStops<0x1B, 0x0E, true>;

// After ESC $ (and the designation bytes): pairs up to ESC ( or a pair
// whose second byte is ESC, then one more byte is skipped.
template <class Runs>
void EscapeDollarRun(Source &in, Sink &out) {
  if (CurrentDBCoding != DBCODE_SHIFTJIS && CurrentDBCoding != DBCODE_BIG5) {
    // EUC output: the pairs that lie inside the length, up to the first
    // that holds an ESC, without the end tests of each byte.
    const int pairs_in = in.Inside() / 2;
    const int pairs_out = (out.Room() + 1) / 2;
    const int pairs = pairs_in < pairs_out ? pairs_in : pairs_out;
    const int i = pairs <= 0 ? 0
                             : static_cast<int>(Runs::template Pairs<EscapeStop, false>(
                                   in.Here(), out.Cursor(), static_cast<std::size_t>(pairs) * 2));
    out.Advance(i);
    in.Skip(i);
    if (i > 0 && RunOver(in, out)) {
      in.Take();
      return;
    }
  }
  for (;;) {
    const int a = in.Take();
    if (a == MAIL_END) return;
    const int b = in.Take();
    if (b == MAIL_END) return;
    if (b == 0x1B || (a == 0x1B && b == '(')) break;
    PutPair(out, a, b, RunKind::kEscapeDollar);
    if (RunOver(in, out)) break;
  }
  in.Take();  // the final byte of ESC ( x, read so the end is noticed
}

void EscapeKRun(Source &in, Sink &out) {
  for (;;) {
    const int a = in.Take();
    if (a == MAIL_END || a == 0x1B) return;
    const int b = in.Take();
    if (b == MAIL_END) return;
    PutPair(out, a, b, RunKind::kEscapeK);
    if (RunOver(in, out)) return;
  }
}

template <class Runs>
void EscapeSequence(Source &in, Sink &out, bool brackets) {
  const int e = in.Take();
  if (e == MAIL_END) return;
  if (brackets) out.Put('[');
  if (e == '$') {
    const int f = in.Take();
    if (f == ')') {
      in.Take();  // ESC $ ) x designates without starting a run
    } else if (f == '(') {
      if (in.Take() != MAIL_END) EscapeDollarRun<Runs>(in, out);
    } else if (f != MAIL_END) {
      EscapeDollarRun<Runs>(in, out);
    }
  } else if (e == 'K') {
    EscapeKRun(in, out);
  }
  if (brackets) out.Put(']');
}

// An 8-bit byte is copied with the byte after it, unexamined; at the end
// it is kept alone.
void EightBitPair(int c, Source &in, Sink &out) {
  out.Put(c);
  const int next = in.Take();
  if (next != MAIL_END) out.Put(next);
}

bool IsHexDigit(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
int HexValue(int c) {
  if (c <= '9') return c - '0';
  if (c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

bool WordEnds(Source &in) {
  if (in.Peek() == '?' && in.Peek(1) == '=') {
    in.Skip(2);
    return true;
  }
  return false;
}

void Base64Text(Source &in, Sink &out) {
  for (;;) {
    if (in.Peek() == MAIL_END || WordEnds(in)) return;
    if (in.Peek() == '=') {
      in.Skip();
    } else {
      int k[4];
      int cut_at = 4;
      for (int i = 0; i < 4; ++i) {
        const int c = in.Take();
        if (c == MAIL_END && cut_at == 4) cut_at = i;
        k[i] = Base64Index(c == MAIL_END ? '\0' : static_cast<char>(c));
      }
      // A group cut by the end of the source keeps its whole bytes (the
      // terminator counts as padding); a single character carries none.
      if (cut_at == 1) return;
      out.Put((k[0] * 4 + (k[1] / 16) % 4) % 256);
      if (k[2] < 64) out.Put((k[1] % 16) * 16 + (k[2] / 4) % 16);
      if (k[2] < 64 && k[3] < 64) out.Put((k[2] % 4) * 64 + k[3]);
      if (cut_at < 4) return;
    }
    if (RunOver(in, out)) return;
  }
}

void QuotedText(Source &in, Sink &out) {
  for (;;) {
    const int c = in.Peek();
    if (c == MAIL_END || WordEnds(in)) return;
    if (c == '=') {
      const int h = in.Peek(1);
      if (!IsHexDigit(h)) return;  // decoding goes on at this '='
      const int l = in.Peek(2);
      if (!IsHexDigit(l)) return;
      out.Put(HexValue(h) * 16 + HexValue(l));
      in.Skip(3);
    } else {
      out.Put(c);
      in.Skip();
    }
    if (RunOver(in, out)) return;
  }
}

// At "=?" (both consumed): skips the character set, reads the encoding
// letter and decodes the encoded text.
void EncodedWord(Source &in, Sink &out, int length) {
  int p = in.pos();
  if (in.At(p) == MAIL_END) {
    in.set_pos(p + 1);
    return;
  }
  if (in.At(p) != '?')
    while (p < length - 1 && in.At(p) != '?') ++p;
  const int letter = in.At(p + 1);
  if (letter == MAIL_END) {
    in.set_pos(p + 2);
    return;
  }
  if (in.At(p + 2) != '?') {
    in.set_pos(p + 2);  // no word: ordinary decoding goes on from here
    return;
  }
  in.set_pos(p + 3);
  if (letter == 'B' || letter == 'b')
    Base64Text(in, out);
  else if (letter == 'Q' || letter == 'q')
    QuotedText(in, out);
}

// Conv_ISO2022_To_EUC_Str over the steps of one loop (core/seven_bit_runs.h).
template <class Runs>
int Iso2022ToEuc(unsigned char *src, unsigned char *dst, int length, int brackets) {
  Sink out(dst, length);
  if (length <= 0) return out.Finish();
  Source in(src, length);
  while (!in.Consumed()) {
    // Plain 7-bit text up to the next escape or shift-out, as the general
    // loop would copy it byte by byte, without its end tests.
    {
      const int n = in.Inside() < out.Room() ? in.Inside() : out.Room();
      const int i = n <= 0 ? 0
                           : static_cast<int>(Runs::template Plain<PlainStops>(
                                 in.Here(), out.Cursor(), static_cast<std::size_t>(n)));
      out.Advance(i);
      in.Skip(i);
      if (in.Consumed() || out.Full()) break;
    }
    const int c = in.Take();
    if (c == MAIL_END) break;
    if (c == 0x0E)
      ShiftOutRun(in, out);
    else if (c == 0x1B)
      EscapeSequence<Runs>(in, out, brackets != 0);
    else if (c < 0x80)
      out.Put(c);
    else
      EightBitPair(c, in, out);
    if (out.Full() || in.Ended()) break;
  }
  return out.Finish();
}

#ifdef QZ_X86
QZ_TARGET_SSE2 __attribute__((flatten)) int Iso2022ToEucSse2(unsigned char *src, unsigned char *dst,
                                                             int length, int brackets) {
  return Iso2022ToEuc<Sse2Runs>(src, dst, length, brackets);
}
QZ_TARGET_AVX2 __attribute__((flatten)) int Iso2022ToEucAvx2(unsigned char *src, unsigned char *dst,
                                                             int length, int brackets) {
  return Iso2022ToEuc<Avx2Runs>(src, dst, length, brackets);
}
#endif

}  // namespace

int Iso2022ToEucUsing(RunLoop loop, unsigned char *src, unsigned char *dst, int length, int brackets) {
#ifdef QZ_X86
  if (loop == RunLoop::kAvx2) return Iso2022ToEucAvx2(src, dst, length, brackets);
  if (loop == RunLoop::kSse2) return Iso2022ToEucSse2(src, dst, length, brackets);
#endif
  (void)loop;
  return Iso2022ToEuc<ByteRuns>(src, dst, length, brackets);
}

int Base64Index(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return u - 'A';
  if (u >= 'a' && u <= 'z') return u - 'a' + 26;
  if (u >= '0' && u <= '9') return u - '0' + 52;
  if (u == '+') return 62;
  if (u == '/') return 63;
  if (u == '=') return 64;
  if (u == 0) return 65;
  return 0;
}

}  // namespace qz

using namespace qz;

extern "C" {

int Conv_ISO2022_To_EUC_Str(unsigned char *src, unsigned char *dst, int length, int brackets) {
  return qz::Iso2022ToEucUsing(qz::FastestRunLoop(), src, dst, length, brackets);
}

int Conv_JIS7Bit_To_EUC_Str(unsigned char *src, unsigned char *dst, int length, int brackets) {
  return Conv_ISO2022_To_EUC_Str(src, dst, length, brackets);
}

int Conv_JIS7Bit_To_Internal_Str(unsigned char *src, unsigned char *dst, int length) {
  return Conv_JIS7Bit_To_EUC_Str(src, dst, length, 0);
}

int Conv_MIME_To_EUC_Str(unsigned char *src, unsigned char *dst, int length) {
  Sink out(dst, length);
  if (length <= 0) return out.Finish();
  Source in(src, length);
  while (!in.Consumed()) {
    const int c = in.Take();
    if (c == MAIL_END) break;
    if (c == '=') {
      const int next = in.Peek();
      if (next != '?') {
        // The '=' is dropped and the byte after it kept, whatever it is:
        // at the end of the text that is the terminating zero.
        out.Put(next == MAIL_END ? 0 : next);
        in.Skip();
      } else {
        in.Skip();
        EncodedWord(in, out, length);
      }
    } else if (c < 0x80) {
      out.Put(c);
    } else {
      EightBitPair(c, in, out);
    }
    if (out.Full() || in.Ended()) break;
  }
  return out.Finish();
}

}  // extern "C"
