// qzdbcs index / cell: the cell number of a double-byte character in a
// table stored in code order, counted from a first row, and the character
// of a cell number.
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "command.h"
#include "common.h"
#include "qzdbcs32.h"

namespace qzdbcs {
namespace {

// The first ideograph row: the default first row of both commands.
int FirstIdeographLead(int coding) {
  // The library keeps the coding as one current setting, so it is switched just for this query and
  // then put back.
  int previous = SetDBCoding(coding);
  int lead = GetDBCSByte(DBP_FIRST_IDEOGRAPH_LEAD);
  SetDBCoding(previous);
  return lead;
}

// Serves both commands: index fills lead and trail, cell fills n. Numbers stay text until the run
// so that ParseNumber can take decimal or 0x hex, and an empty first stands for the default row.
struct IndexOptions {
  int coding = DBCODE_GB;
  std::string lead, trail, n, first;
  bool compact = false;
};

// ParseNumber can throw, so all parsing comes before SetDBCoding; a bad argument then leaves the
// library's coding as it was.
int RunIndex(const IndexOptions &opt) {
  int lead = ParseNumber("lead", opt.lead), trail = ParseNumber("trail", opt.trail);
  int first = opt.first.empty() ? FirstIdeographLead(opt.coding) : ParseNumber("first row", opt.first);
  int previous = SetDBCoding(opt.coding);
  int index = opt.compact ? hashDBCS(lead, trail, first) : IndexDBCS(lead, trail, first);
  SetDBCoding(previous);
  std::printf("%d\n", index);
  return kExitOk;
}

int RunCell(const IndexOptions &opt) {
  int n = ParseNumber("cell number", opt.n);
  int first = opt.first.empty() ? FirstIdeographLead(opt.coding) : ParseNumber("first row", opt.first);
  // Both routines hand back the character through these two pointers, under the coding set on the
  // next line.
  int lead = 0, trail = 0;
  int previous = SetDBCoding(opt.coding);
  if (opt.compact)
    hash2QuWei(n, &lead, &trail, first);
  else
    Hash2FullQuWei(n, &lead, &trail, first);
  SetDBCoding(previous);
  std::printf("%02X %02X\n", static_cast<unsigned>(lead), static_cast<unsigned>(trail));
  return kExitOk;
}

void AddCommon(CLI::App *cmd, IndexOptions &opt) {
  AddCodingOption(cmd, "-c,--coding", opt.coding, "Coding of the character");
  cmd->add_flag("--compact", opt.compact,
                "Big5: the compact numbering without 0xC6A1..0xC8FE (other codings: no change)");
}

// CLI11 keeps references into the options and runs the callback only while parsing, after the Add
// function has returned. The captured shared_ptr keeps them alive until then; exit_status is held
// by reference and must outlive the parse.
template <typename Runner>
void Attach(CLI::App *cmd, std::shared_ptr<IndexOptions> opt, int &exit_status, Runner run) {
  cmd->callback([opt, &exit_status, run] { exit_status = run(*opt); });
}

}  // namespace

void AddIndexCommand(CLI::App &app, int &exit_status) {
  auto opt = std::make_shared<IndexOptions>();
  CLI::App *cmd = app.add_subcommand("index", "Cell number of a double-byte character");
  AddCommon(cmd, *opt);
  cmd->add_option("lead", opt->lead, "Lead byte (e.g. 0xB0)")->required();
  cmd->add_option("trail", opt->trail, "Trail byte (e.g. 0xA1)")->required();
  // Not required: left out, the string stays empty and RunIndex asks FirstIdeographLead.
  cmd->add_option("--first", opt->first,
                  "First row: a lead byte (above 0xA0; sjis: above 0x81) or a row number;\n"
                  "default the coding's first ideograph lead");
  cmd->footer(
      "Prints the cell number counted from the first row (negative above it). An\n"
      "invalid pair gives 0; with --compact, a Big5 code in 0xC6A1..0xC8FE gives -1.");
  Attach(cmd, opt, exit_status, RunIndex);
}

void AddCellCommand(CLI::App &app, int &exit_status) {
  auto opt = std::make_shared<IndexOptions>();
  CLI::App *cmd = app.add_subcommand("cell", "The double-byte character of a cell number");
  AddCommon(cmd, *opt);
  cmd->add_option("n", opt->n, "Cell number (0 or more)")->required();
  cmd->add_option("--first", opt->first,
                  "Lead byte of the first row; default the coding's first ideograph lead");
  // The example counts from row 0xB0 with 94 cells a row: 0xD7 is 39 rows on and 0xF9 is 88 cells
  // past 0xA1, so 39 * 94 + 88 = 3754.
  cmd->footer("Prints the lead and trail bytes in hex, e.g. 'D7 F9' for cell 3754 of gb.");
  Attach(cmd, opt, exit_status, RunCell);
}

}  // namespace qzdbcs
