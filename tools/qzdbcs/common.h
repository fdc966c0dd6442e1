// Pieces shared by the subcommands: coding names and streamed input.
#pragma once

#include <CLI/CLI.hpp>

#include "platform/tool.h"

#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qzdbcs {

// Coding names accepted by --coding, --from and --to.
const std::map<std::string, int> &CodingNames();
// The name of a coding id, "?" for none of the five.
std::string CodingName(int coding);
// Adds a required coding option (values from CodingNames) that stores the id.
CLI::Option *AddCodingOption(CLI::App *cmd, const std::string &flags, int &coding,
                             const std::string &help);

// A 32-bit integer from the command line: hex with 0x, else decimal, with
// an optional minus sign. what names the argument in the error message.
int ParseNumber(const std::string &what, const std::string &text);

// An error the tool reports as "qzdbcs: <message>" with exit status 2.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Input read in chunks of bounded size, from a file or, for "-" or an
// empty name, standard input.
class InputFile {
 public:
  explicit InputFile(const std::string &path);
  ~InputFile();
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  // Reads up to size bytes (fewer when QZDBCS_READ_SIZE, a test hook, sets
  // a smaller read size); 0 at the end. Throws ToolError on a read error.
  std::size_t Read(unsigned char *buffer, std::size_t size);
  const std::string &name() const { return name_; }
  // Sees the rest of a regular file (standard input too) through map
  // instead of reading it; false for other input, which is read.
  bool Map(qz::platform::tool::MappedInput &map) { return map.Open(file_, name_); }
  // The size of a regular file, 0 when it is not known (standard input).
  unsigned long long size() const { return size_; }

 private:
  std::FILE *file_;
  bool owned_;
  std::string name_;
  unsigned long long size_ = 0;
};

// Output to a file, written whole or not at all (see
// qz::platform::tool::OutputFile: a temporary put in place by Commit, a
// device or FIFO written as it is), or, for "-" or an empty name, to
// standard output. Writes are gathered into large blocks. An output file
// that is one of the inputs ("-": standard input) is refused (ToolError):
// it would be lost before it is read.
class OutputFile {
 public:
  OutputFile(const std::string &path, const std::vector<std::string> &inputs);
  // Without a Commit, a named file is left as it was.
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Throw ToolError when the bytes cannot be written.
  void Write(const unsigned char *data, std::size_t size);
  void Write(const std::string &bytes) {
    Write(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  }
  // Space at the end of the gathered output for a producer to write into
  // directly, at least min bytes (at most a block; what is gathered is
  // written out first when less is free); *room is how much fits. Wrote(n)
  // then takes the n bytes written there.
  unsigned char *Room(std::size_t min, std::size_t *room);
  void Wrote(std::size_t n) { used_ += n; }
  // Writes what is gathered so far (standard output: before an error
  // message, so that it follows the text it concerns).
  void Flush();
  // Completes the output; throws ToolError on failure.
  void Commit();
  bool to_standard_output() const { return file_ == nullptr; }

 private:
  void Send(const unsigned char *data, std::size_t size);
  std::string path_;
  std::unique_ptr<qz::platform::tool::OutputFile> file_;
  std::unique_ptr<unsigned char[]> block_;  // gathered output, not yet written
  std::size_t used_ = 0;
};

// --progress: how far through its input a command is, on standard error,
// shown only when standard error is a terminal and the input is large.
class Progress {
 public:
  Progress(bool wanted, const InputFile &in);
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;
  void Advance(std::size_t bytes);

 private:
  bool active_;
  unsigned long long total_, done_ = 0, next_report_ = 0;
};

// The options several subcommands share, defined once.
// --progress.
void AddProgressFlag(CLI::App *cmd, bool &progress);
// One input file ("file"); standard input when absent or "-".
CLI::Option *AddInputFile(CLI::App *cmd, std::string &file);
// Input files read one after another ("files"); standard input when none
// or "-".
CLI::Option *AddInputFiles(CLI::App *cmd, std::vector<std::string> &files);
// -o/--output: a file written whole or not at all; standard output when
// absent or "-".
CLI::Option *AddOutputOption(CLI::App *cmd, std::string &output);

inline constexpr std::size_t kChunkSize = 64 * 1024;

// The largest read that QZDBCS_READ_SIZE (a test hook that puts chunk
// seams anywhere) allows; 0 when unset: reads as large as asked.
std::size_t ReadSizeLimit();

}  // namespace qzdbcs
