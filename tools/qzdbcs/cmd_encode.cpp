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

int RunEncode(const EncodeOptions &opt) {
  InputFile in(opt.file);
  OutputFile out(opt.output, {opt.file});
  Progress progress(opt.progress, in);
  const bool hz = opt.coding == DBCODE_GB || opt.coding == DBCODE_BIG5;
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
  for (;;) {
    if (!eof && have - pos < kChunkSize) {
      std::memmove(text.data(), text.data() + pos, have - pos);
      base += pos;
      have -= pos;
      pos = 0;
      // A whole window, however the reads come: the encoder's pieces, and
      // so its output, do not depend on the read size.
      while (!eof && have - pos < kChunkSize) {
        std::size_t n = in.Read(text.data() + have, kChunkSize - (have - pos));
        have += n;
        eof = n == 0;
        progress.Advance(n);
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
  AddInputFile(cmd, opt->file);
  AddOutputOption(cmd, opt->output);
  AddProgressFlag(cmd, opt->progress);
  cmd->footer(
      "ISO-2022 runs end with ESC ( B (RFC 1468); HZ soft line breaks and folds use\n"
      "the text's line end (CR LF when its first line ends so, else LF), so that\n"
      "iconv and Python's codecs read the output back.\n"
      "Exit status: 0 done, 1 when the input ends inside a double-byte character\n"
      "(that byte is left out) or holds a lead byte before a CR or ESC (written as\n"
      "'?'), 2 for a bad option or an unreadable or unwritable file.");
  cmd->callback([opt, &exit_status] { exit_status = RunEncode(*opt); });
}

}  // namespace qzdbcs
