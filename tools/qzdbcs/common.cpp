/*
 * Gives the subcommands their common option parsing, input, output and progress reporting. Bytes
 * come in through InputFile::Read, and output gathers in OutputFile's block until Send passes it
 * to standard output or to the platform layer's file. A run has to end its output with Commit,
 * because destroying an OutputFile does not write what the block still holds. Failures in parsing
 * numbers, reading and writing are thrown as ToolError.
 */
#include "common.h"

#include <charconv>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <system_error>

#include "platform/tool.h"

#include "qzdbcs32.h"

namespace qzdbcs {

const std::map<std::string, int> &CodingNames() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // usable.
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
  // The transform runs before CLI11 converts the text to int, so it swaps the name for its number:
  // "GB" is lowered to "gb" and becomes the digits of DBCODE_GB. A returned text is an error, an
  // empty one means accepted; a number typed directly is refused, as it is not a name.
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
  // A bare "0x" fails the length test, is read as decimal and is refused because the parse stops
  // at the x.
  if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
    base = 16;
    begin += 2;
  }
  // Wider than the result, so that 2147483648 can be held before the minus sign turns it into the
  // lowest 32-bit value.
  long long value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value, base);
  if (negative) value = -value;
  if (ec != std::errc() || ptr != end || begin == end || value < -2147483648LL ||
      value > 2147483647LL)
    throw ToolError(what + " '" + text + "' is not a 32-bit number (decimal, or hex with 0x)");
  return static_cast<int>(value);
}

// Standard input is borrowed: owned_ stays false and the destructor leaves it open.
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
  // The error_code overloads do not throw: when the size can't be had, size_ is left alone and
  // reading still works. Progress takes a size of 0 as unknown.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    auto bytes = std::filesystem::file_size(path, ec);
    if (!ec) size_ = bytes;
  }
}

InputFile::~InputFile() {
  if (owned_) std::fclose(file_);
}

// QZDBCS_READ_SIZE: the largest read, so that tests can put chunk seams
// anywhere; unset, 0 or unreadable leaves reads as the subcommand asks.
std::size_t ReadSizeLimit() {
  // Read from the environment once, at the first read; later changes have no effect. Trailing
  // characters, as in "12k", make it 0, which means no limit.
  static const std::size_t limit = [] {
    const char *text = std::getenv("QZDBCS_READ_SIZE");
    if (text == nullptr) return std::size_t{0};
    std::size_t value = 0;
    auto [ptr, ec] = std::from_chars(text, text + std::strlen(text), value);
    return ec == std::errc() && *ptr == '\0' ? value : std::size_t{0};
  }();
  return limit;
}

namespace {

constexpr std::size_t kOutputBlock = 256 * 1024;

}  // namespace

// A return shorter than the size asked for may come from the limit, so callers must take only 0 as
// the end of input.
std::size_t InputFile::Read(unsigned char *buffer, std::size_t size) {
  std::size_t limit = ReadSizeLimit();
  if (limit != 0 && size > limit) size = limit;
  std::size_t n = std::fread(buffer, 1, size, file_);
  if (n < size && std::ferror(file_))
    throw ToolError("error reading " + name_ + ": " + std::strerror(errno));
  return n;
}

namespace {

// Compares file identities rather than path texts. It has to run before the output is opened.
void CheckOutputIsNotInput(const std::string &output, const std::vector<std::string> &inputs) {
  if (output.empty() || output == "-") return;
  auto out = qz::platform::tool::IdentifyFile(output);
  if (!out.valid) return;
  // No input names means the command reads standard input, which may itself be redirected from the
  // output file.
  std::vector<std::string> names = inputs;
  if (names.empty()) names.push_back("-");
  for (const auto &name : names) {
    bool is_stdin = name.empty() || name == "-";
    auto in = is_stdin ? qz::platform::tool::IdentifyStandardInput() : qz::platform::tool::IdentifyFile(name);
    if (in == out)
      throw ToolError("cannot write '" + output + "': it is the input " +
                      (is_stdin ? std::string("(standard input)") : "'" + name + "'") +
                      ", which would be lost before it is read; write to another file");
  }
}

}  // namespace

// A null file_ marks standard output from here on; Send, Flush and Commit all test it.
OutputFile::OutputFile(const std::string &path, const std::vector<std::string> &inputs)
    : path_(path), block_(new unsigned char[kOutputBlock]) {
  if (path.empty() || path == "-") return;
  CheckOutputIsNotInput(path, inputs);
  file_ = std::make_unique<qz::platform::tool::OutputFile>();
  std::string error;
  if (!file_->Open(path, error)) throw ToolError(error);
}

// Bytes not yet flushed are dropped here, so a run that ends in an exception does not send them.
OutputFile::~OutputFile() = default;

void OutputFile::Send(const unsigned char *data, std::size_t size) {
  if (size == 0) return;
  if (file_ == nullptr) {
    if (!qz::platform::tool::WriteStandardOutput(data, size))
      throw ToolError(std::string("error writing standard output: ") + std::strerror(errno));
    return;
  }
  std::string error;
  if (!file_->Write(data, size, error)) throw ToolError(error);
}

// With 200 KiB held, a write of 100 KiB passes 256 KiB: the block is sent, then the new bytes
// start it afresh. Data as large as the block skips the copy, but only after the held bytes have
// gone out, which keeps the order.
void OutputFile::Write(const unsigned char *data, std::size_t size) {
  if (used_ + size > kOutputBlock) {
    Send(block_.get(), used_);
    used_ = 0;
    if (size >= kOutputBlock) {
      Send(data, size);
      return;
    }
  }
  if (size > 0) std::memcpy(block_.get() + used_, data, size);
  used_ += size;
}

// Lends free space inside the block for writing in place. used_ is not advanced for the bytes the
// caller puts there, and min must not exceed kOutputBlock, since emptying the block frees no more
// than that.
unsigned char *OutputFile::Room(std::size_t min, std::size_t *room) {
  if (kOutputBlock - used_ < min) {
    Send(block_.get(), used_);
    used_ = 0;
  }
  *room = kOutputBlock - used_;
  return block_.get() + used_;
}

void OutputFile::Flush() {
  Send(block_.get(), used_);
  used_ = 0;
  // Standard output has its own buffering, so a write error may show up only at this fflush.
  if (file_ == nullptr && std::fflush(stdout) != 0)
    throw ToolError(std::string("error writing standard output: ") + std::strerror(errno));
}

// The block must reach the file before the file is committed; for standard output the flush is all
// there is.
void OutputFile::Commit() {
  Flush();
  if (file_ == nullptr) return;
  std::string error;
  if (!file_->Commit(error)) throw ToolError(error);
}


namespace {
constexpr unsigned long long kProgressThreshold = 16ull << 20;  // report inputs from 16 MiB
constexpr unsigned long long kProgressStep = 4ull << 20;
}  // namespace

// Size 0 counts as wanted because a pipe's length is unknown.
Progress::Progress(bool wanted, const InputFile &in)
    : active_(wanted && qz::platform::tool::StandardErrorIsTerminal() &&
              (in.size() == 0 || in.size() >= kProgressThreshold)),
      total_(in.size()) {}

void Progress::Advance(std::size_t bytes) {
  if (!active_) return;
  done_ += bytes;
  if (done_ < next_report_) return;
  // Counted from the bytes done, so large reads don't cause a burst of reports: after one at 10
  // MiB the next comes at 14 MiB or later.
  next_report_ = done_ + kProgressStep;
  if (total_ > 0)
    std::fprintf(stderr, "\rqzdbcs: %llu of %llu MiB (%llu%%)", done_ >> 20, total_ >> 20,
                 done_ * 100 / total_);
  else
    std::fprintf(stderr, "\rqzdbcs: %llu MiB", done_ >> 20);
}

Progress::~Progress() {
  if (!active_ || done_ == 0) return;
  // Zero lets Advance(0) print a last report whatever the step. Raising total_ to done_ keeps the
  // percentage at 100 or below if the input grew, and gives an input of unknown size a closing
  // 100%.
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
  // When absent, file stays as the caller set it; InputFile takes an empty name as standard input.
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
