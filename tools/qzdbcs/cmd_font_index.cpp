// qzdbcs font-index: the cell of a character of one coding in a bitmap
// font laid out in code order in another (or the same) coding.
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "command.h"
#include "common.h"
#include "qzdbcs32.h"

namespace qzdbcs {
namespace {

struct FontIndexOptions {
  int coding = DBCODE_GB;
  int font_coding = DBCODE_GB;
  std::string lead, trail, first, gap = "0";
};

int RunFontIndex(const FontIndexOptions &opt) {
  int lead = ParseNumber("lead", opt.lead), trail = ParseNumber("trail", opt.trail);
  int gap = ParseNumber("gap", opt.gap);
  // GB with a Big5 font and Big5 with a GB font go through QZB2G.TAB:
  // without it the library leaves the character as it is, and the cell
  // printed would be that of another character.
  const bool gb_to_big5 = opt.coding == DBCODE_GB && opt.font_coding == DBCODE_BIG5;
  const bool big5_to_gb = opt.coding == DBCODE_BIG5 && opt.font_coding == DBCODE_GB;
  if (gb_to_big5 || big5_to_gb) {
    int l = lead, t = trail;
    if ((gb_to_big5 ? Conv_GB_To_Big5_Char(&l, &t) : Conv_Big5_To_GB_Char(&l, &t)) == 0)
      throw ToolError("table file 'QZB2G.TAB' not found where the library looks for it (its data "
                      "directory, the current directory, the path): a " + CodingName(opt.coding) +
                      " character in a " + CodingName(opt.font_coding) + " font needs it");
  }
  int previous = SetDBCoding(opt.font_coding);
  int first = opt.first.empty() ? GetDBCSByte(DBP_FIRST_LEAD) : ParseNumber("first row", opt.first);
  SetDBCoding(opt.coding);
  int cell = IndexDBCSFont(lead, trail, first, gap, opt.font_coding);
  SetDBCoding(previous);
  std::printf("%d\n", cell);
  return kExitOk;
}

}  // namespace

void AddFontIndexCommand(CLI::App &app, int &exit_status) {
  auto opt = std::make_shared<FontIndexOptions>();
  CLI::App *cmd = app.add_subcommand("font-index", "Cell of a character in a font of some coding");
  AddCodingOption(cmd, "-c,--coding", opt->coding, "Coding of the character");
  AddCodingOption(cmd, "-f,--font-coding", opt->font_coding, "Coding the font is laid out in");
  cmd->add_option("lead", opt->lead, "Lead byte (e.g. 0xB0)")->required();
  cmd->add_option("trail", opt->trail, "Trail byte (e.g. 0xA1)")->required();
  cmd->add_option("--first", opt->first,
                  "First row stored in the font: a lead byte of the font's coding or a row\n"
                  "number; default the font coding's first lead byte");
  cmd->add_option("--gap", opt->gap,
                  "Rows left out between the last symbol row and the first ideograph row")
      ->capture_default_str();
  cmd->footer(
      "The character is converted into the font's coding where the library pairs\n"
      "them (sjis text with an eucjp font, gb with big5, big5 with gb). Prints the cell.");
  cmd->callback([opt, &exit_status] { exit_status = RunFontIndex(*opt); });
}

}  // namespace qzdbcs
