// Conv_ISO2022_To_EUC_Str as it was before its plain text and its ESC $
// runs were copied and decoded by the vector steps of
// core/seven_bit_runs.h, kept word for word with the helpers it used (in a
// namespace of its own): the loop test holds the new loops to it. Not
// built into the library.
#pragma once

#include <climits>

#include "core/coding.h"
#include "qzdbcs32.h"

namespace qz_previous {

using namespace qz;

namespace iso2022 {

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

// After ESC $ (and the designation bytes): pairs up to ESC ( or a pair
// whose second byte is ESC, then one more byte is skipped.
void EscapeDollarRun(Source &in, Sink &out) {
  if (CurrentDBCoding != DBCODE_SHIFTJIS && CurrentDBCoding != DBCODE_BIG5) {
    // EUC output: the pairs that lie inside the length, without the end
    // tests of each byte.
    const unsigned char *s = in.Here();
    int i = 0;
    const int pairs_in = in.Inside() / 2;
    const int pairs_out = (out.Room() + 1) / 2;
    const int pairs = pairs_in < pairs_out ? pairs_in : pairs_out;
    while (i < pairs * 2 && s[i + 1] != 0x1B && s[i] != 0x1B) {
      out.Put(s[i] | 0x80);
      out.Put(s[i + 1] | 0x80);
      i += 2;
    }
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

void EscapeSequence(Source &in, Sink &out, bool brackets) {
  const int e = in.Take();
  if (e == MAIL_END) return;
  if (brackets) out.Put('[');
  if (e == '$') {
    const int f = in.Take();
    if (f == ')') {
      in.Take();  // ESC $ ) x designates without starting a run
    } else if (f == '(') {
      if (in.Take() != MAIL_END) EscapeDollarRun(in, out);
    } else if (f != MAIL_END) {
      EscapeDollarRun(in, out);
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

}  // namespace iso2022

using namespace iso2022;

inline int Conv_ISO2022_To_EUC_Str(unsigned char *src, unsigned char *dst, int length, int brackets) {
  Sink out(dst, length);
  if (length <= 0) return out.Finish();
  Source in(src, length);
  while (!in.Consumed()) {
    // Plain 7-bit text up to the next escape or shift-out, byte by byte as
    // the general loop would, without its end tests.
    {
      const unsigned char *s = in.Here();
      const int n = in.Inside() < out.Room() ? in.Inside() : out.Room();
      int i = 0;
      while (i < n && s[i] < 0x80 && s[i] != 0x1B && s[i] != 0x0E) out.Put(s[i++]);
      in.Skip(i);
      if (in.Consumed() || out.Full()) break;
    }
    const int c = in.Take();
    if (c == MAIL_END) break;
    if (c == 0x0E)
      ShiftOutRun(in, out);
    else if (c == 0x1B)
      EscapeSequence(in, out, brackets != 0);
    else if (c < 0x80)
      out.Put(c);
    else
      EightBitPair(c, in, out);
    if (out.Full() || in.Ended()) break;
  }
  return out.Finish();
}

}  // namespace qz_previous
