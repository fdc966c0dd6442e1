// qzdbcs scan: counts the characters of a text in one coding and reports
// the pairs that are not valid characters of it.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "command.h"
#include "common.h"
#include "qzdbcs32.h"

namespace qzdbcs {
namespace {

struct ScanOptions {
  int coding = DBCODE_GB;
  std::string file;
  int show = 10;
  bool progress = false;
};

struct ScanCounts {
  std::uint64_t single = 0, dbcs = 0, invalid = 0;
  std::vector<std::uint64_t> first_invalid;
};

// Walks text with the library's stepping: a lead byte starts a two-byte
// unit, valid when the pair is. Only a lead byte at the very end of a chunk
// is held over, so the walk never splits a character at a chunk seam.
int RunScan(const ScanOptions &opt) {
  InputFile in(opt.file);
  Progress progress(opt.progress, in);
  int previous = SetDBCoding(opt.coding);
  ScanCounts counts;
  std::vector<unsigned char> buffer(kChunkSize + 1);
  std::size_t carried = 0;
  std::uint64_t base = 0;  // file offset of buffer[0]
  auto note_invalid = [&](std::uint64_t offset) {
    ++counts.invalid;
    if (counts.first_invalid.size() < static_cast<std::size_t>(opt.show))
      counts.first_invalid.push_back(offset);
  };
  for (;;) {
    std::size_t n = in.Read(buffer.data() + carried, kChunkSize);
    std::size_t len = carried + n;
    bool at_end = n == 0;
    progress.Advance(n);
    std::size_t pos = 0;
    while (pos < len) {
      const unsigned char *p = buffer.data() + pos;
      std::size_t step = static_cast<std::size_t>(DBCSNext(p) - p);
      if (step == 1) {
        ++counts.single;
      } else if (pos + 1 >= len) {
        if (!at_end) break;   // complete it with the next chunk
        note_invalid(base + pos);  // a lead byte with nothing after it
      } else if (IsDBCSValid(p[0], p[1])) {
        ++counts.dbcs;
      } else {
        note_invalid(base + pos);
      }
      pos += step;
    }
    if (at_end) break;
    carried = len - pos;
    if (carried) buffer[0] = buffer[pos];
    base += pos;
  }
  SetDBCoding(previous);

  std::printf("coding: %s\n", CodingName(opt.coding).c_str());
  std::printf("single-byte characters: %" PRIu64 "\n", counts.single);
  std::printf("double-byte characters: %" PRIu64 "\n", counts.dbcs);
  std::printf("invalid pairs: %" PRIu64 "\n", counts.invalid);
  if (!counts.first_invalid.empty()) {
    std::printf("first invalid at byte offsets:");
    for (auto off : counts.first_invalid) std::printf(" %" PRIu64, off);
    std::printf("\n");
  }
  return counts.invalid ? kExitInvalidInput : kExitOk;
}

}  // namespace

void AddScanCommand(CLI::App &app, int &exit_status) {
  auto opt = std::make_shared<ScanOptions>();
  CLI::App *cmd = app.add_subcommand(
      "scan", "Count single- and double-byte characters and find invalid pairs");
  AddCodingOption(cmd, "-c,--coding", opt->coding, "Coding of the text");
  AddInputFile(cmd, opt->file);
  cmd->add_option("--show", opt->show, "How many invalid offsets to list")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  AddProgressFlag(cmd, opt->progress);
  cmd->footer(
      "Exit status: 0 when every pair is valid, 1 when invalid pairs were found,\n"
      "2 for a bad option or an unreadable file.");
  cmd->callback([opt, &exit_status] { exit_status = RunScan(*opt); });
}

}  // namespace qzdbcs
