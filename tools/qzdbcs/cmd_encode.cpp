// qzdbcs encode: 8-bit text of one coding to HZ (gb, big5) or ISO-2022
// (eucjp, sjis, ks) with folded lines, in bounded memory whatever the size
// of the input: the encoder's chunk mode is driven in a loop.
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
  bool progress = false;
  std::string file;
  std::string output;
};

constexpr int kOutputSize = 64 * 1024;

int RunEncode(const EncodeOptions &opt) {
  InputFile in(opt.file);
  OutputFile out(opt.output, {opt.file});
  Progress progress(opt.progress, in);
  // The text, one readable byte past it (a zero, which the encoder never
  // takes as the trail of a last lead byte), and the output.
  std::vector<unsigned char> text(2 * kChunkSize + 1);
  std::vector<unsigned char> dst(kOutputSize);
  std::size_t have = 0, pos = 0;
  bool eof = false;
  unsigned long long base = 0;  // input offset of text[0]
  int status = kExitOk;
  int previous = SetDBCoding(opt.coding);  // the line-breaking classes of the text's coding
  for (;;) {
    if (!eof && have - pos < kChunkSize) {
      std::memmove(text.data(), text.data() + pos, have - pos);
      base += pos;
      have -= pos;
      pos = 0;
      std::size_t n = in.Read(text.data() + have, kChunkSize);
      have += n;
      eof = n == 0;
      progress.Advance(n);
    }
    if (pos == have) {
      if (eof) break;
      continue;
    }
    text[have] = 0;
    int inout = opt.fold ? -kOutputSize : kOutputSize;
    const unsigned char *next = Conv_CurrentCode_To_7Bit(
        opt.coding, text.data() + pos, static_cast<int>(have - pos), dst.data(), &inout);
    out.Write(dst.data(), static_cast<std::size_t>(inout));
    std::size_t used = static_cast<std::size_t>(next - (text.data() + pos));
    if (used == 0) {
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
  AddInputFile(cmd, opt->file);
  AddOutputOption(cmd, opt->output);
  AddProgressFlag(cmd, opt->progress);
  cmd->footer(
      "Exit status: 0 done, 1 when the input ends inside a double-byte character\n"
      "(that byte is left out), 2 for a bad option or an unreadable or unwritable file.");
  cmd->callback([opt, &exit_status] { exit_status = RunEncode(*opt); });
}

}  // namespace qzdbcs
