// qzdbcs encode: 8-bit text of one coding to HZ (gb, big5) or ISO-2022
// (eucjp, sjis, ks) with folded lines, in bounded memory whatever the size
// of the input: the encoder's chunk mode is driven in a loop.
//
// The library's encoder writes what its callers have always had: runs
// ended with ESC ( J and its own line breaks (HZ soft breaks, folds) as
// CR LF. Other programs read ESC ( J as JIS-Roman (a backslash after a run
// comes back as a yen sign, a tilde as an overline) and reject "~" CR LF
// in LF text, so by default the tool ends runs with ESC ( B (RFC 1468) and
// writes its breaks with the text's own line end; --classic keeps the
// library's form. The rewriting is exact because the encoder is only given
// pieces of text without CR and ESC bytes (those are copied as they are,
// and the encoder is never in a double-byte run across them): every CR
// LF and ESC ( J in its output is then its own.
//
// ISO-2022-JP carries ASCII and JIS X 0208 only. EUC-JP text can also hold
// half-width katakana (8E pairs) and JIS X 0212 (8F triples), which the
// library's encoder, made for JIS X 0208 text, writes as raw 8-bit bytes
// and mistaken pairs. The tool reads EUC-JP input through a filter that
// reports each of them, and each byte that is not EUC-JP, with its place
// and writes '?' for it (--kana: half-width katakana become full width, as
// the encoder does with Shift-JIS text); --classic reports them but keeps
// the library's output.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "command.h"
#include "common.h"
#include "qzdbcs32.h"
#include "transfer_io.h"

namespace qzdbcs {
namespace {

struct EncodeOptions {
  int coding = DBCODE_GB;
  bool fold = false;
  bool classic = false;
  bool progress = false;
  bool kana = false;
  std::string file;
  std::string output;
};

constexpr int kOutputSize = 64 * 1024;

// What the encoder's output becomes.
struct Form {
  bool iso_ascii = false;  // ESC ( J -> ESC ( B
  bool lf = false;         // its CR LF -> LF
};

// Rewrites one call's output in place; returns its new length.
std::size_t Rewrite(unsigned char *out, std::size_t n, const Form &form) {
  std::size_t w = 0;
  for (std::size_t r = 0; r < n; ++r) {
    unsigned char c = out[r];
    if (form.lf && c == '\r' && r + 1 < n && out[r + 1] == '\n') continue;
    if (form.iso_ascii && c == 0x1B && r + 2 < n && out[r + 1] == '(' && out[r + 2] == 'J') {
      out[w++] = 0x1B;
      out[w++] = '(';
      out[w++] = 'B';
      r += 2;
      continue;
    }
    out[w++] = c;
  }
  return w;
}

// The text's line end: CR LF when its first line end (in the first chunk)
// is CR LF, else LF.
bool UsesCrLf(const unsigned char *text, std::size_t size) {
  const void *nl = std::memchr(text, '\n', size);
  return nl != nullptr && nl != text && static_cast<const unsigned char *>(nl)[-1] == '\r';
}

// EUC-JP input as the encoder can write it: every sequence that ISO-2022-JP
// cannot carry, and every byte that is not EUC-JP, is reported and becomes
// '?' (half-width katakana: its full-width form with --kana); with keep
// (--classic) they are reported and passed on as they are. Read gives the
// filtered text as InputFile::Read gives the input, so that the window the
// encoder sees does not depend on the read size.
class EucJpFilter {
 public:
  EucJpFilter(InputFile &in, Progress &progress, bool keep, bool widen)
      : in_(in), progress_(progress), keep_(keep), widen_(widen), raw_(kChunkSize + 4) {}

  std::size_t Read(unsigned char *buffer, std::size_t size) {
    while (ready_.size() - taken_ == 0 && !eof_) Fill();
    std::size_t n = std::min(size, ready_.size() - taken_);
    std::memcpy(buffer, ready_.data() + taken_, n);
    taken_ += n;
    return n;
  }

  // Reports the total; whether anything was reported.
  bool Finish(OutputFile &out) {
    if (issues_ == 0) return false;
    out.Flush();
    std::string kinds;
    auto add = [&](unsigned long long count, const char *what) {
      if (count == 0) return;
      kinds += (kinds.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    };
    add(kana_, "half-width katakana");
    add(jisx0212_, "JIS X 0212");
    add(invalid_, "invalid");
    add(truncated_, "cut at the end");
    std::fprintf(stderr, "qzdbcs: %s: %llu %s (%s)\n", in_.name().c_str(), issues_,
                 issues_ == 1 ? (keep_ ? "sequence left as the library's encoder writes it" : "sequence replaced")
                              : (keep_ ? "sequences left as the library's encoder writes them" : "sequences replaced"),
                 kinds.c_str());
    return true;
  }

 private:
  static constexpr unsigned kShown = 10;
  static bool IsByteOfPair(unsigned b) { return b >= 0xA1 && b <= 0xFE; }
  static bool IsHalfWidthKana(unsigned b) { return b >= 0xA1 && b <= 0xDF; }

  // Reads a piece of input and filters what of it is complete; a sequence
  // that may go on past the piece waits for the next one.
  void Fill() {
    ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
    std::size_t n = in_.Read(raw_.data(), kChunkSize);
    progress_.Advance(n);
    eof_ = n == 0;
    held_.insert(held_.end(), raw_.data(), raw_.data() + n);
    // ASCII and JIS X 0208 pairs, the bulk of the text, pass in runs.
    const std::size_t size = held_.size();
    std::size_t p = 0, run = 0;
    auto pass_run = [&] {
      ready_.insert(ready_.end(), held_.begin() + static_cast<std::ptrdiff_t>(run),
                    held_.begin() + static_cast<std::ptrdiff_t>(p));
    };
    while (p < size) {
      const unsigned b = held_[p];
      if (b < 0x80) {
        if (b == '\n') {
          ++line_;
          line_start_ = offset_ + p + 1;
        }
        ++p;
        continue;
      }
      if (IsByteOfPair(b) && p + 1 < size && IsByteOfPair(held_[p + 1])) {
        p += 2;
        continue;
      }
      pass_run();
      std::size_t used = Step(p);
      run = p += used;
      if (used == 0) break;  // needs the next piece
    }
    pass_run();
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(p));
    offset_ += p;
    if (eof_ && !held_.empty()) {
      ++truncated_;
      Report(0, "the input ends inside a character (" + Hex(0, held_.size()) + ")", "left out");
      offset_ += held_.size();
      held_.clear();
    }
  }

  // Takes the sequence at held_[p]; the bytes taken, 0 when it may go on
  // past what is held.
  std::size_t Step(std::size_t p) {
    const std::size_t left = held_.size() - p;
    auto at = [&](std::size_t i) -> unsigned { return i < left ? held_[p + i] : 0x100; };
    // Byte i of the sequence is not there yet (or, at the end of the
    // input, never: the rest is reported as cut).
    auto cut = [&](std::size_t i) { return i >= left; };
    const unsigned b = held_[p];
    if (b < 0x80) return Pass(p, 1);
    if (IsByteOfPair(b)) {
      if (cut(1)) return 0;
      if (IsByteOfPair(at(1))) return Pass(p, 2);
      return Bad(p, 1, kInvalid);
    }
    if (b == 0x8E) {
      if (cut(1)) return 0;
      if (!IsHalfWidthKana(at(1))) return Bad(p, 1, kInvalid);
      if (!widen_) return Bad(p, 2, kKana);
      // Its full-width form, a following sound mark folded in where the
      // marked kana exists.
      if (left < 4 && !eof_) return 0;
      unsigned char sjis[5] = {static_cast<unsigned char>(at(1)), 0, 0, 0, 0};
      const bool mark = at(2) == 0x8E && (at(3) == 0xDE || at(3) == 0xDF);
      if (mark) sjis[1] = static_cast<unsigned char>(at(3));
      int length = Conv_ShiftJIS_To_EUC_Str2(sjis, sjis + (mark ? 2 : 1), sjis + 4);
      const std::size_t taken = mark && length == 2 ? 4 : 2;
      ready_.insert(ready_.end(), sjis, sjis + 2);
      return taken;
    }
    if (b == 0x8F) {
      if (cut(1) || (IsByteOfPair(at(1)) && cut(2))) return 0;
      if (IsByteOfPair(at(1)) && IsByteOfPair(at(2))) return Bad(p, 3, kJisX0212);
      return Bad(p, 1, kInvalid);
    }
    return Bad(p, 1, kInvalid);
  }

  std::size_t Pass(std::size_t p, std::size_t n) {
    ready_.insert(ready_.end(), held_.begin() + static_cast<std::ptrdiff_t>(p),
                  held_.begin() + static_cast<std::ptrdiff_t>(p + n));
    if (n == 1 && held_[p] == '\n') {
      ++line_;
      line_start_ = offset_ + p + 1;
    }
    return n;
  }

  enum Kind { kInvalid, kKana, kJisX0212 };

  // Reports the n bytes at held_[p] and writes '?' for them (keep_: the
  // bytes themselves).
  std::size_t Bad(std::size_t p, std::size_t n, Kind kind) {
    std::string text;
    const char *hint = "";
    switch (kind) {
      case kInvalid:
        ++invalid_;
        text = "invalid EUC-JP bytes " + Hex(p, n);
        break;
      case kKana:
        ++kana_;
        text = "half-width katakana " + Hex(p, n) + " has no ISO-2022-JP form";
        hint = " (--kana writes it full width)";
        break;
      case kJisX0212:
        ++jisx0212_;
        text = "JIS X 0212 character " + Hex(p, n) + " has no ISO-2022-JP form";
        break;
    }
    Report(p, text, keep_ ? "left as the library's encoder writes it (--classic)" : "written as '?'", hint);
    if (keep_) return Pass(p, n);
    ready_.push_back('?');
    return n;
  }

  std::string Hex(std::size_t p, std::size_t n) const {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", held_[p + i]);
      text += hex;
    }
    return text;
  }

  // "FILE:LINE:COLUMN: byte offset N: what, done" (column in bytes from 1),
  // for the first few.
  void Report(std::size_t p, const std::string &what, const char *done, const char *hint = "") {
    if (issues_++ >= kShown) return;
    const unsigned long long offset = offset_ + p;
    std::fprintf(stderr, "qzdbcs: %s:%llu:%llu: byte offset %llu: %s, %s%s\n", in_.name().c_str(), line_,
                 offset - line_start_ + 1, offset, what.c_str(), done, hint);
  }

  InputFile &in_;
  Progress &progress_;
  const bool keep_, widen_;
  std::vector<unsigned char> raw_, held_, ready_;
  std::size_t taken_ = 0;
  bool eof_ = false;
  unsigned long long offset_ = 0;  // input offset of held_[0]
  unsigned long long line_ = 1, line_start_ = 0;
  unsigned long long issues_ = 0, kana_ = 0, jisx0212_ = 0, invalid_ = 0, truncated_ = 0;
};

int RunEncode(const EncodeOptions &opt) {
  InputFile in(opt.file);
  OutputFile out(opt.output, {opt.file});
  Progress progress(opt.progress, in);
  const bool hz = opt.coding == DBCODE_GB || opt.coding == DBCODE_BIG5;
  if (opt.kana && opt.coding != DBCODE_EUCJIS && opt.coding != DBCODE_SHIFTJIS)
    throw ToolError("--kana: " + CodingName(opt.coding) + " text holds no half-width katakana");
  std::unique_ptr<EucJpFilter> filter;
  if (opt.coding == DBCODE_EUCJIS) filter = std::make_unique<EucJpFilter>(in, progress, opt.classic, opt.kana);
  auto read = [&](unsigned char *buffer, std::size_t size) {
    if (filter) return filter->Read(buffer, size);
    std::size_t n = in.Read(buffer, size);
    progress.Advance(n);
    return n;
  };
  // The text, one readable byte past it (a zero, which the encoder never
  // takes as the trail of a last lead byte), and the output.
  std::vector<unsigned char> text(2 * kChunkSize + 1);
  std::vector<unsigned char> dst(kOutputSize);
  std::size_t have = 0, pos = 0;
  bool eof = false, form_known = false;
  Form form;
  unsigned long long base = 0;  // input offset of text[0]
  int status = kExitOk;
  int previous = SetDBCoding(opt.coding);  // the line-breaking classes of the text's coding
  // Only HZ for GB and ISO-2022-JP have readers elsewhere: say so rather
  // than let the other forms pass for them.
  if (opt.coding == DBCODE_KS)
    std::fprintf(stderr, "qzdbcs: ks: written in the library's own form (KS X 1001 after ESC $ B), which "
                         "other programs read as Japanese JIS X 0208, not as ISO-2022-KR\n");
  else if (opt.coding == DBCODE_BIG5)
    std::fprintf(stderr, "qzdbcs: big5: written in the library's own form (Big5 between HZ's ~{ and ~}), "
                         "which HZ readers elsewhere do not read\n");
  for (;;) {
    if (!eof && have - pos < kChunkSize) {
      std::memmove(text.data(), text.data() + pos, have - pos);
      base += pos;
      have -= pos;
      pos = 0;
      // A whole window, however the reads come: the encoder's pieces, and
      // so its output, do not depend on the read size.
      while (!eof && have - pos < kChunkSize) {
        std::size_t n = read(text.data() + have, kChunkSize - (have - pos));
        have += n;
        eof = n == 0;
      }
    }
    if (!form_known) {
      form_known = true;
      if (!opt.classic) {
        form.iso_ascii = !hz;
        form.lf = !UsesCrLf(text.data(), have);
      }
    }
    if (pos == have) {
      if (eof) break;
      continue;
    }
    // The encoder's piece ends before the next byte that is copied as it is.
    std::size_t limit = have;
    if (!opt.classic) {
      auto special = [&](unsigned char c) { return c == 0x1B || (form.lf && c == '\r'); };
      limit = static_cast<std::size_t>(
          std::find_if(text.begin() + static_cast<std::ptrdiff_t>(pos),
                       text.begin() + static_cast<std::ptrdiff_t>(have), special) -
          text.begin());
      if (limit == pos) {
        out.Write(&text[pos], 1);
        ++pos;
        continue;
      }
    }
    const unsigned char after = text[limit];
    text[limit] = 0;
    int inout = opt.fold ? -kOutputSize : kOutputSize;
    const unsigned char *next = Conv_CurrentCode_To_7Bit(
        opt.coding, text.data() + pos, static_cast<int>(limit - pos), dst.data(), &inout);
    text[limit] = after;
    out.Write(dst.data(), Rewrite(dst.data(), static_cast<std::size_t>(inout), form));
    std::size_t used = static_cast<std::size_t>(next - (text.data() + pos));
    if (used == 0) {
      if (limit < have) {
        // A lead byte whose trail would be a CR or an ESC.
        std::fprintf(stderr, "qzdbcs: %s: byte offset %llu: lead byte 0x%02X without its trail, written as '?'\n",
                     in.name().c_str(), base + pos, text[pos]);
        out.Write(reinterpret_cast<const unsigned char *>("?"), 1);
        status = kExitInvalidInput;
        ++pos;
        continue;
      }
      if (!eof) continue;  // a lead byte waiting for its trail
      std::fprintf(stderr, "qzdbcs: %s: incomplete character at the end (byte offset %llu) left out\n",
                   in.name().c_str(), base + pos);
      status = kExitInvalidInput;
      break;
    }
    pos += used;
  }
  SetDBCoding(previous);
  if (filter && filter->Finish(out)) status = kExitInvalidInput;
  out.Commit();
  return status;
}

}  // namespace

void AddEncodeCommand(CLI::App &app, int &exit_status) {
  auto opt = std::make_shared<EncodeOptions>();
  CLI::App *cmd = app.add_subcommand("encode", "Write 8-bit text as HZ or ISO-2022 with folded lines");
  AddCodingOption(cmd, "-c,--coding", opt->coding,
                  "Coding of the input (gb, big5: HZ output; others: ISO-2022 output)");
  cmd->add_flag("--fold", opt->fold,
                "Folding mode: ISO-2022 lines are folded too (HZ lines always are)");
  cmd->add_flag("--classic", opt->classic,
                "Write the library encoder's own form: runs ended with ESC ( J, and HZ soft\n"
                "breaks and folds as CR LF whatever the text's line end");
  cmd->add_flag("--kana", opt->kana,
                "eucjp: write half-width katakana (8E pairs) as their full-width forms, a\n"
                "following sound mark folded in (sjis text always has them widened)");
  AddInputFile(cmd, opt->file);
  AddOutputOption(cmd, opt->output);
  AddProgressFlag(cmd, opt->progress);
  cmd->footer(
      "ISO-2022 runs end with ESC ( B (RFC 1468); HZ soft line breaks and folds use\n"
      "the text's line end (CR LF when its first line ends so, else LF), so that\n"
      "iconv and Python's codecs read the output of gb (HZ), eucjp and sjis\n"
      "(ISO-2022-JP) back. ks and big5 are written in the library's own forms (KS X\n"
      "1001 after ESC $ B; Big5 in HZ's brackets), which other programs do not read\n"
      "as such; standard error says so.\n"
      "ISO-2022-JP carries ASCII and JIS X 0208 only: in eucjp text, half-width\n"
      "katakana (unless --kana), JIS X 0212 characters and bytes that are not EUC-JP\n"
      "are reported as FILE:LINE:COLUMN: byte offset N (column in bytes from 1; the\n"
      "first ten, then how many) and written as '?' (--classic: reported and left as\n"
      "the library's encoder writes them).\n"
      "Exit status: 0 done, 1 when the input ends inside a double-byte character\n"
      "(that byte is left out), holds a lead byte before a CR or ESC (written as\n"
      "'?') or, in eucjp text, a sequence reported as above; 2 for a bad option or\n"
      "an unreadable or unwritable file.");
  cmd->callback([opt, &exit_status] { exit_status = RunEncode(*opt); });
}

}  // namespace qzdbcs
