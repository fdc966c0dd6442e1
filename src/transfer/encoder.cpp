// The 7-bit encoder: 8-bit double-byte text to HZ (GB and Big5 sources,
// written as GB) or to ISO-2022 (JIS X 0208 after ESC $ B, single bytes
// after ESC ( J), with long lines folded.
//
// A double-byte character is written as its two EUC-form bytes with bit 7
// cleared. Lines are broken before a character that leads into what
// follows once the visible width passes 70, and after a character once it
// passes 72 unless the next character is one that must not begin a line;
// small bytes (controls, space, punctuation below '0') break HZ lines past
// 72 and, in folding mode, ISO-2022 lines. Chunk mode ends early at a
// convenient place so that the caller can send the piece and go on.
#include <cstdint>

#include "core/codespace.h"
#include "japanese/japanese.h"
#include "qzdbcs32.h"

namespace qz {

namespace {

struct Form {
  const char *shift_in;
  int shift_in_len;
  const char *shift_out;
  int shift_out_len;
  const char *db_break;  // shift-out, then the line break
  int db_break_len;
  bool hz;
};

constexpr Form kHzForm{"~{", 2, "~}", 2, "~}~\r\n", 5, true};
constexpr Form kIsoForm{"\x1b$B", 3, "\x1b(J", 3, "\x1b(J\r\n", 5, false};

// One source character, as the encoder sees it.
struct Unit {
  enum Kind { kSingle, kDouble, kUnmapped } kind = kSingle;
  int advance = 1;
  int lead = 0, trail = 0;              // what is written (kDouble), before bit 7 is cleared
  int class_lead = 0, class_trail = 0;  // what the line-breaking classes are asked about
};

// The character at src[n]. A pair reads its trail at src[n + 1], which may
// be the byte just past the text.
Unit ReadUnit(int coding, const unsigned char *src, int n, int srclen) {
  Unit u;
  const unsigned char b = src[n];
  if (coding == DBCODE_SHIFTJIS) {
    if (IsSjisLead(b)) {
      u.kind = Unit::kDouble;
      u.advance = 2;
      u.lead = u.class_lead = b;
      u.trail = u.class_trail = src[n + 1];
      Conv_ShiftJIS_To_EUC_Char(&u.lead, &u.trail);
    } else if (IsHalfWidthKana(b)) {
      // Half-width katakana become the full-width characters, a following
      // sound mark folded in, as Conv_ShiftJIS_To_EUC_Str2 does; they are
      // classed as those full-width characters.
      u.kind = Unit::kDouble;
      u.class_lead = HalfKanaTable[b - 0xA1][0];
      u.class_trail = HalfKanaTable[b - 0xA1][1];
      u.lead = b;
      u.trail = n + 1 < srclen ? src[n + 1] : 0;
      u.advance = Conv_HalfKana_To_EUC_Char(&u.lead, &u.trail) == 0 ? 2 : 1;
    } else if (b >= 0xF0) {
      // No JIS X 0208 counterpart: "??" in place of the byte and the one
      // after it, as the Shift-JIS to EUC conversion writes.
      u.kind = Unit::kUnmapped;
      u.advance = 2;
    }
    return u;
  }
  if (b > 0xA0) {
    u.kind = Unit::kDouble;
    u.advance = 2;
    u.lead = u.class_lead = b;
    u.trail = u.class_trail = src[n + 1];
    if (coding == DBCODE_BIG5) Conv_Big5_To_GB_Char(&u.lead, &u.trail);
  }
  return u;
}

// The two bytes IsFollowingChar is asked about for the character at src[n].
void ClassBytes(int coding, const unsigned char *src, int n, int &lead, int &trail) {
  const unsigned char b = src[n];
  if (coding == DBCODE_SHIFTJIS && IsHalfWidthKana(b)) {
    lead = HalfKanaTable[b - 0xA1][0];
    trail = HalfKanaTable[b - 0xA1][1];
  } else {
    lead = b;
    trail = src[n + 1];
  }
}

class Output {
 public:
  explicit Output(unsigned char *dst) : dst_(dst) {}
  void Put(const char *bytes, int count) {
    for (int i = 0; i < count; ++i) dst_[count_++] = static_cast<unsigned char>(bytes[i]);
  }
  void Put(int byte) { dst_[count_++] = static_cast<unsigned char>(byte); }
  int count() const { return count_; }
  void Terminate() { dst_[count_] = 0; }

 private:
  unsigned char *dst_;
  int count_ = 0;
};

}  // namespace

}  // namespace qz

using namespace qz;

extern "C" {

const unsigned char *Conv_CurrentCode_To_7Bit(int coding, const unsigned char *src, int srclen,
                                              unsigned char *dst, int *inout) {
  const bool folding = *inout < 0;
  const std::int64_t size = folding ? -static_cast<std::int64_t>(*inout) : *inout;
  const Form &form = (coding == DBCODE_GB || coding == DBCODE_BIG5) ? kHzForm : kIsoForm;
  const bool breaks_at_double = form.hz || folding;

  Output out(dst);
  int n = 0;
  bool in_double = false;
  int line_start = 0;
  int markers = 0;
  auto width = [&] { return out.count() - line_start - markers; };
  auto shift_in = [&] {
    out.Put(form.shift_in, form.shift_in_len);
    markers += form.shift_in_len;
    in_double = true;
  };
  auto break_at_double = [&] {
    out.Put(form.db_break, form.db_break_len);
    in_double = false;
    markers = 0;
    line_start = out.count();
  };

  while (n < srclen && out.count() < size - 10) {
    const bool pair_reads_past = n == srclen - 1;
    Unit u = ReadUnit(coding, src, n, srclen);
    // A lead byte in the last position pairs with the byte after the text;
    // when that is the terminating zero the lead is left unencoded for the
    // caller to pass again with the rest of its text.
    if (u.advance == 2 && pair_reads_past && src[srclen] == 0) break;

    if (u.kind == Unit::kDouble) {
      const bool break_before =
          breaks_at_double && width() > 70 && IsLeadingChar(u.class_lead, u.class_trail) != 0;
      // Room for the whole step, the closing shift-out and the zero. Only
      // a step with a break before the character can lack it; it then
      // starts the next call instead.
      const std::int64_t need = (in_double ? 0 : form.shift_in_len) +
                                (break_before ? form.db_break_len + form.shift_in_len : 0) + 2 +
                                form.shift_out_len + 1;
      if (out.count() + need > size) break;
      if (!in_double) shift_in();
      if (break_before) {
        break_at_double();
        shift_in();
      }
      out.Put(u.lead & 0x7F);
      out.Put(u.trail & 0x7F);
      n += u.advance;
      if (breaks_at_double && width() > 72) {
        int next_lead = 0, next_trail = 0;
        if (n < srclen) ClassBytes(coding, src, n, next_lead, next_trail);
        if (n >= srclen || IsFollowingChar(next_lead, next_trail) == 0) break_at_double();
      }
      continue;
    }

    if (in_double) {
      out.Put(form.shift_out, form.shift_out_len);
      markers += form.shift_out_len;
      in_double = false;
    }
    const unsigned char b = u.kind == Unit::kUnmapped ? '?' : src[n];
    out.Put(b);
    if (u.kind == Unit::kUnmapped) out.Put('?');
    n += u.advance;
    if (form.hz && b == '~') {
      out.Put('~');
      markers += 1;
      continue;
    }
    if (b == '\n') {
      line_start = out.count();
      markers = 0;
      if (!folding && out.count() > size * 4 / 5) break;
      continue;
    }
    if (b >= 0x30) continue;
    if (form.hz) {
      if (width() > 72) {
        out.Put("~\r\n", 3);
        markers = 0;
        line_start = out.count();
      } else if (!folding && out.count() > size - 100) {
        break;
      }
    } else if (folding) {
      if (out.count() - line_start > 72) {
        out.Put("\r\n", 2);
        line_start = out.count();
      }
    } else if (out.count() > size - 100) {
      break;
    }
  }
  if (in_double) out.Put(form.shift_out, form.shift_out_len);
  out.Terminate();
  *inout = out.count();
  return src + n;
}

}  // extern "C"
