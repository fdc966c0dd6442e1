// qzdbcs number / date / time: a number, a date or a time written in the
// characters of a coding (Chinese-character numerals up to 99999, the
// year/month/day and hour/minute characters), or in decimal digits where
// the coding has no words. Dates and times are set as Chinese and
// Japanese text sets them, the numbers tight against their characters
// (2004年12月9日, 9時5分), not with the spaces the library's formats put
// between them. The text is written in the coding's bytes, or in UTF-8
// (converted with DBCS2Unicode and utfcpp) for a terminal or with --utf8.
#include <utf8cpp/utf8.h>

#include <charconv>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "command.h"
#include "common.h"
#include "qzdbcs32.h"
#include "platform/tool.h"

namespace qzdbcs {
namespace {

struct WordsOptions {
  int coding = DBCODE_GB;
  bool hex = false;
  bool utf8 = false;
  bool raw = false;
  std::vector<std::string> values;
};

// A decimal 32-bit integer (leading zeros are decimal, not octal).
int ParseDecimal(const std::string &text) {
  int value = 0;
  const char *begin = text.data(), *end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value, 10);
  if (ec == std::errc::result_out_of_range)
    throw ToolError("'" + text + "' is outside the 32-bit range");
  if (ec != std::errc() || ptr != end || begin == end)
    throw ToolError("'" + text + "' is not a decimal number");
  return value;
}

// The text in UTF-8: the coding's bytes through DBCS2Unicode (which
// rewrites EUC-JIS text in place, so it gets a copy).
std::string ToUtf8(int coding, const char *bytes, int length) {
  std::vector<unsigned char> source(bytes, bytes + length);
  source.push_back(0);
  std::vector<unsigned short> units(static_cast<std::size_t>(length) + 1);
  int n = DBCS2Unicode(coding, source.data(), length, units.data(), length);
  std::string out;
  utf8::utf16to8(units.begin(), units.begin() + n, std::back_inserter(out));
  return out;
}

// Writes the bytes, their hex values with --hex, or their UTF-8 form, and
// a line end.
void Print(int coding, const char *bytes, int length, const WordsOptions &opt) {
  if (opt.hex) {
    for (int i = 0; i < length; ++i)
      std::printf(i ? " %02X" : "%02X", static_cast<unsigned char>(bytes[i]));
  } else if (opt.utf8 || (!opt.raw && qz::platform::tool::StandardOutputIsTerminal())) {
    std::string text = ToUtf8(coding, bytes, length);
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else {
    std::fwrite(bytes, 1, static_cast<std::size_t>(length), stdout);
  }
  std::printf("\n");
}

enum class What { kNumber, kDate, kTime };

// The formats put a space on each side of every character; the written
// form has none. No trail byte of the codings is a space.
int WithoutSpaces(char *buf, int length) {
  int n = 0;
  for (int i = 0; i < length; ++i)
    if (buf[i] != ' ') buf[n++] = buf[i];
  buf[n] = 0;
  return n;
}

int Run(What what, const WordsOptions &opt) {
  std::vector<int> v;
  for (const auto &s : opt.values) v.push_back(ParseDecimal(s));
  // Room for the longest result of each routine.
  char buf[64] = {};
  int previous = SetDBCoding(opt.coding);
  int length = 0;
  switch (what) {
    case What::kNumber:
      length = FormatDBCSNumber(buf, v[0]);
      break;
    case What::kDate:
      length = FormatDBCSDate(buf, v[0], v[1], v[2]);
      break;
    case What::kTime:
      length = FormatDBCSTime(buf, v[0], v[1]);
      break;
  }
  SetDBCoding(previous);
  if (length == 0) {
    // Only numbers below 1 have no form in a coding's numerals.
    std::fprintf(stderr, "qzdbcs: %s has no word form for %d (its numerals write 1 to 99999)\n",
                 CodingName(opt.coding).c_str(), v[0]);
    return kExitInvalidInput;
  }
  if (what != What::kNumber) length = WithoutSpaces(buf, length);
  Print(opt.coding, buf, length, opt);
  return kExitOk;
}

void Setup(CLI::App &app, int &exit_status, What what, const char *name, const char *help,
           const char *values_name, const char *values_help, int count, const char *footer) {
  auto opt = std::make_shared<WordsOptions>();
  CLI::App *cmd = app.add_subcommand(name, help);
  AddCodingOption(cmd, "-c,--coding", opt->coding, "Coding of the output");
  auto *hex = cmd->add_flag("--hex", opt->hex, "Show the coding's bytes as hex values");
  auto *utf8 = cmd->add_flag("--utf8", opt->utf8,
                             "Write the text in UTF-8 (the default when writing to a terminal)");
  auto *raw = cmd->add_flag("--raw", opt->raw,
                            "Write the coding's bytes (the default when not writing to a terminal)");
  hex->excludes(utf8)->excludes(raw);
  utf8->excludes(raw);
  cmd->add_option(values_name, opt->values, values_help)->required()->expected(count);
  cmd->footer(footer);
  cmd->callback([opt, what, &exit_status] { exit_status = Run(what, *opt); });
}

}  // namespace

void AddNumberCommand(CLI::App &app, int &exit_status) {
  Setup(app, exit_status, What::kNumber, "number",
        "Write a number in Chinese-character numerals of a coding", "N",
        "The number (decimal; put -- before a negative one)", 1,
        "1 to 99999 are written in the coding's numerals (10010 as one ten-thousand,\n"
        "zero, one ten); 100000 and up, and every number in ks, are written in decimal\n"
        "digits; 0 and negative numbers have no word form: a message says so and the\n"
        "exit status is 1. The output is in UTF-8\n"
        "on a terminal or with --utf8, else in the coding's bytes (--raw asks for\n"
        "them anywhere); --hex shows the coding's bytes as hex values.");
}

void AddDateCommand(CLI::App &app, int &exit_status) {
  Setup(app, exit_status, What::kDate, "date",
        "Write a date with the year, month and day characters of a coding", "Y M D",
        "Year, month and day (decimal, written as given)", 3,
        "gb, big5, eucjp and sjis give '<year>Y<month>M<day>D' with the coding's\n"
        "characters (2004年12月9日); ks gives Y-MM-DD. No range is checked. Output as for number:\n"
        "UTF-8 on a terminal or with --utf8, the coding's bytes otherwise or with --raw.");
}

void AddTimeCommand(CLI::App &app, int &exit_status) {
  Setup(app, exit_status, What::kTime, "time",
        "Write a time with the hour and minute characters of a coding", "H M",
        "Hour and minute (decimal, written as given)", 2,
        "gb, big5, eucjp and sjis give '<hour>H<minute>M' with the coding's\n"
        "characters (9时5分, 9時5分); ks gives HH:MM. No range is checked. Output as for number:\n"
        "UTF-8 on a terminal or with --utf8, the coding's bytes otherwise or with --raw.");
}

}  // namespace qzdbcs
