// qzdbcs number / date / time: a number, a date or a time written in the
// characters of a coding (Chinese-character numerals up to 99999, the
// year/month/day and hour/minute characters), or in decimal digits where
// the coding has no words.
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "command.h"
#include "common.h"
#include "qzdbcs32.h"

namespace qzdbcs {
namespace {

struct WordsOptions {
  int coding = DBCODE_GB;
  bool hex = false;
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

// Writes the bytes, or their hex values with --hex, and a line end.
void Print(const char *bytes, int length, bool hex) {
  if (hex) {
    for (int i = 0; i < length; ++i)
      std::printf(i ? " %02X" : "%02X", static_cast<unsigned char>(bytes[i]));
  } else {
    std::fwrite(bytes, 1, static_cast<std::size_t>(length), stdout);
  }
  std::printf("\n");
}

enum class What { kNumber, kDate, kTime };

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
  Print(buf, length, opt.hex);
  return kExitOk;
}

void Setup(CLI::App &app, int &exit_status, What what, const char *name, const char *help,
           const char *values_name, const char *values_help, int count, const char *footer) {
  auto opt = std::make_shared<WordsOptions>();
  CLI::App *cmd = app.add_subcommand(name, help);
  AddCodingOption(cmd, "-c,--coding", opt->coding, "Coding of the output");
  cmd->add_flag("--hex", opt->hex, "Show the bytes as hex values instead of writing them");
  cmd->add_option(values_name, opt->values, values_help)->required()->expected(count);
  cmd->footer(footer);
  cmd->callback([opt, what, &exit_status] {
    try {
      exit_status = Run(what, *opt);
    } catch (const ToolError &e) {
      std::fprintf(stderr, "qzdbcs: %s\n", e.what());
      exit_status = kExitUsage;
    }
  });
}

CommandRegistration number("number", [](CLI::App &app, int &exit_status) {
  Setup(app, exit_status, What::kNumber, "number",
        "Write a number in Chinese-character numerals of a coding", "N",
        "The number (decimal; put -- before a negative one)", 1,
        "1 to 99999 are written in the coding's numerals (10010 as one ten-thousand,\n"
        "zero, one ten); 0 and negative numbers give an empty line; 100000 and up,\n"
        "and every number in ks, are written in decimal digits. The output is in the\n"
        "coding's bytes; --hex shows them as hex values.");
});

CommandRegistration date("date", [](CLI::App &app, int &exit_status) {
  Setup(app, exit_status, What::kDate, "date",
        "Write a date with the year, month and day characters of a coding", "Y M D",
        "Year, month and day (decimal, written as given)", 3,
        "gb, big5, eucjp and sjis give 'Y <year> M <month> D <day>' with the coding's\n"
        "characters; ks gives Y-MM-DD. No range is checked.");
});

CommandRegistration time_of_day("time", [](CLI::App &app, int &exit_status) {
  Setup(app, exit_status, What::kTime, "time",
        "Write a time with the hour and minute characters of a coding", "H M",
        "Hour and minute (decimal, written as given)", 2,
        "gb, big5, eucjp and sjis give 'H <hour> M <minute>' with the coding's\n"
        "characters; ks gives HH:MM. No range is checked.");
});

}  // namespace
}  // namespace qzdbcs
