#include "common.h"

#include <cerrno>
#include <cstring>

#include "qzdbcs32.h"

namespace qzdbcs {

const std::map<std::string, int> &CodingNames() {
  static const std::map<std::string, int> names = {
      {"gb", DBCODE_GB},         {"big5", DBCODE_BIG5}, {"eucjp", DBCODE_EUCJIS},
      {"sjis", DBCODE_SHIFTJIS}, {"ks", DBCODE_KS},
  };
  return names;
}

std::string CodingName(int coding) {
  for (const auto &[name, id] : CodingNames())
    if (id == coding) return name;
  return "?";
}

CLI::Option *AddCodingOption(CLI::App *cmd, const std::string &flags, int &coding,
                             const std::string &help) {
  CLI::Validator by_name(
      [](std::string &value) -> std::string {
        std::string lower = CLI::detail::to_lower(value);
        auto it = CodingNames().find(lower);
        if (it == CodingNames().end())
          return "unknown coding '" + value + "' (gb, big5, eucjp, sjis or ks)";
        value = std::to_string(it->second);
        return {};
      },
      "", "coding name");
  return cmd->add_option(flags, coding, help)
      ->required()
      ->transform(by_name)
      ->option_text("gb|big5|eucjp|sjis|ks REQUIRED");
}

InputFile::InputFile(const std::string &path) : file_(nullptr), owned_(false), name_(path) {
  if (path.empty() || path == "-") {
    file_ = stdin;
    name_ = "standard input";
    return;
  }
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr)
    throw ToolError("cannot open '" + path + "': " + std::strerror(errno));
  owned_ = true;
}

InputFile::~InputFile() {
  if (owned_) std::fclose(file_);
}

std::size_t InputFile::Read(unsigned char *buffer, std::size_t size) {
  std::size_t n = std::fread(buffer, 1, size, file_);
  if (n < size && std::ferror(file_)) throw ToolError("error reading " + name_);
  return n;
}

}  // namespace qzdbcs
