// qzdbcs decode: HZ or ISO-2022 text (optionally inside MIME encoded
// words) to 8-bit text of one coding, in bounded memory whatever the
// length of a line.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "common.h"
#include "qzdbcs32.h"
#include "transfer_io.h"

namespace qzdbcs {
namespace {

struct DecodeOptions {
  int coding = 0;  // 0: chosen from the first piece of text
  bool mime = false;
  bool progress = false;
  std::string file;
  std::string output;
};

bool HoldsEscape(const unsigned char *text, std::size_t size) {
  return std::memchr(text, 0x1B, size) != nullptr;
}

// The decoders bound their input and output by one int length.
int PieceLength(std::size_t size) {
  if (size > 0x7FFFFFF0u) throw ToolError("a line of the input is too long to decode");
  return static_cast<int>(size);
}

int RunSevenBit(const DecodeOptions &opt) {
  InputFile in(opt.file);
  OutputFile out(opt.output, {opt.file});
  int coding = opt.coding;
  auto choose = [&](const unsigned char *text, std::size_t size) {
    if (coding == 0) coding = HoldsEscape(text, size) ? DBCODE_EUCJIS : DBCODE_GB;
  };
  auto hz = [&] { return coding == DBCODE_GB || coding == DBCODE_BIG5; };
  LineChunks pieces(in, [&](const unsigned char *text, std::size_t size) {
    choose(text, size);
    return hz() ? HzSafeCut(text, size) : Iso2022SafeCut(text, size);
  });
  Progress progress(opt.progress, in);
  int previous = GetDBCoding();
  std::vector<unsigned char> piece, mime, decoded;
  while (pieces.Next(piece)) {
    std::size_t len = piece.size() - 1;  // the piece ends with a zero byte
    progress.Advance(len);
    if (opt.mime) {
      // Encoded words give at most their own length; a unit may pass it by
      // a few bytes.
      mime.assign(len + 4, 0);
      int n = Conv_MIME_To_EUC_Str(piece.data(), mime.data(), PieceLength(len));
      mime.resize(static_cast<std::size_t>(n));
      mime.push_back(0);
      piece.swap(mime);
      len = piece.size() - 1;
    }
    choose(piece.data(), len);
    SetDBCoding(coding);
    decoded.assign(len + 4, 0);
    int n = hz() ? Conv_HZ_To_Internal_Str(piece.data(), decoded.data(), PieceLength(len))
                 : Conv_JIS7Bit_To_Internal_Str(piece.data(), decoded.data(), PieceLength(len));
    SetDBCoding(previous);
    out.Write(decoded.data(), static_cast<std::size_t>(n));
  }
  out.Commit();
  return kExitOk;
}

int RunDecode(const DecodeOptions &opt) { return RunSevenBit(opt); }

}  // namespace

void AddDecodeCommand(CLI::App &app, int &exit_status) {
  auto opt = std::make_shared<DecodeOptions>();
  CLI::App *cmd = app.add_subcommand(
      "decode", "Decode HZ or ISO-2022 text, or MIME encoded words in mail headers");
  cmd->add_option("-c,--coding", opt->coding,
                  "Coding of the output (gb, big5: HZ input; eucjp, sjis, ks: ISO-2022 input);\n"
                  "default eucjp when the text holds ESC, else gb")
      ->transform(CLI::CheckedTransformer(CodingNames(), CLI::ignore_case));
  cmd->add_flag("--mime", opt->mime,
                "First remove the B and Q encoding of MIME encoded words (=?charset?B?...?=)");
  AddInputFile(cmd, opt->file);
  AddOutputOption(cmd, opt->output);
  AddProgressFlag(cmd, opt->progress);
  cmd->footer(
      "The input is decoded line by line; a line over 1 MiB is cut where the decoder\n"
      "is between runs (a line that stays inside one run that long is reported).\n"
      "Exit status: 0 done, 2 for a bad option, an unreadable or unwritable file or\n"
      "a line that cannot be cut.");
  cmd->callback([opt, &exit_status] { exit_status = RunDecode(*opt); });
}

}  // namespace qzdbcs
