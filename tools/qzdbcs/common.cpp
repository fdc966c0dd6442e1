#include "common.h"

#include <charconv>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/tool.h"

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

int ParseNumber(const std::string &what, const std::string &text) {
  const char *begin = text.data(), *end = text.data() + text.size();
  bool negative = begin != end && *begin == '-';
  if (negative) ++begin;
  int base = 10;
  if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
    base = 16;
    begin += 2;
  }
  long long value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value, base);
  if (negative) value = -value;
  if (ec != std::errc() || ptr != end || begin == end || value < -2147483648LL ||
      value > 2147483647LL)
    throw ToolError(what + " '" + text + "' is not a 32-bit number (decimal, or hex with 0x)");
  return static_cast<int>(value);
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
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    auto bytes = std::filesystem::file_size(path, ec);
    if (!ec) size_ = bytes;
  }
}

InputFile::~InputFile() {
  if (owned_) std::fclose(file_);
}

std::size_t InputFile::Read(unsigned char *buffer, std::size_t size) {
  std::size_t n = std::fread(buffer, 1, size, file_);
  if (n < size && std::ferror(file_)) throw ToolError("error reading " + name_);
  return n;
}

OutputFile::OutputFile(const std::string &path) : path_(path) {
  if (path.empty() || path == "-") {
    file_ = stdout;
    return;
  }
  std::random_device rd;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(rd()));
  temp_ = path + suffix;
  file_ = std::fopen(temp_.c_str(), "wb");
  if (file_ == nullptr) throw ToolError("cannot write '" + path + "': " + std::strerror(errno));
}

OutputFile::~OutputFile() {
  if (!temp_.empty() && file_ != nullptr) {
    std::fclose(file_);
    std::remove(temp_.c_str());
  }
}

void OutputFile::Write(const unsigned char *data, std::size_t size) {
  if (size != 0 && std::fwrite(data, 1, size, file_) != size)
    throw ToolError("error writing " + (temp_.empty() ? std::string("standard output") : "'" + path_ + "'"));
}

void OutputFile::Commit() {
  if (temp_.empty()) {
    if (std::fflush(file_) != 0) throw ToolError("error writing standard output");
    return;
  }
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  std::error_code ec;
  if (ok) std::filesystem::rename(temp_, path_, ec);
  if (!ok || ec) {
    std::remove(temp_.c_str());
    throw ToolError("cannot write '" + path_ + "'");
  }
}

namespace {
constexpr unsigned long long kProgressThreshold = 16ull << 20;  // report inputs from 16 MiB
constexpr unsigned long long kProgressStep = 4ull << 20;
}  // namespace

Progress::Progress(bool wanted, const InputFile &in)
    : active_(wanted && qz::platform::tool::StandardErrorIsTerminal() &&
              (in.size() == 0 || in.size() >= kProgressThreshold)),
      total_(in.size()) {}

void Progress::Advance(std::size_t bytes) {
  if (!active_) return;
  done_ += bytes;
  if (done_ < next_report_) return;
  next_report_ = done_ + kProgressStep;
  if (total_ > 0)
    std::fprintf(stderr, "\rqzdbcs: %llu of %llu MiB (%llu%%)", done_ >> 20, total_ >> 20,
                 done_ * 100 / total_);
  else
    std::fprintf(stderr, "\rqzdbcs: %llu MiB", done_ >> 20);
}

Progress::~Progress() {
  if (!active_ || done_ == 0) return;
  next_report_ = 0;
  total_ = total_ < done_ ? done_ : total_;
  Advance(0);
  std::fprintf(stderr, "\n");
}

void AddProgressFlag(CLI::App *cmd, bool &progress) {
  cmd->add_flag("--progress", progress,
                "Show progress on standard error for large inputs (when it is a terminal)");
}

CLI::Option *AddInputFile(CLI::App *cmd, std::string &file) {
  return cmd->add_option("file", file, "Input file; standard input when absent or '-'");
}

CLI::Option *AddInputFiles(CLI::App *cmd, std::vector<std::string> &files) {
  return cmd->add_option("files", files,
                         "Input files, read one after another; standard input when none or '-'");
}

CLI::Option *AddOutputOption(CLI::App *cmd, std::string &output) {
  return cmd->add_option("-o,--output", output,
                         "Output file, written whole or not at all; standard output when absent or '-'");
}

}  // namespace qzdbcs
