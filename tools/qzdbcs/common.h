// Pieces shared by the subcommands: coding names and streamed input.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <cstdio>
#include <map>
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

  // Reads up to size bytes; 0 at the end. Throws ToolError on a read error.
  std::size_t Read(unsigned char *buffer, std::size_t size);
  const std::string &name() const { return name_; }
  // The size of a regular file, 0 when it is not known (standard input).
  unsigned long long size() const { return size_; }

 private:
  std::FILE *file_;
  bool owned_;
  std::string name_;
  unsigned long long size_ = 0;
};

// Output to a file, written whole or not at all (a temporary file beside
// it is renamed over it by Commit), or, for "-" or an empty name, to
// standard output.
class OutputFile {
 public:
  explicit OutputFile(const std::string &path);
  // Without a Commit, the temporary file is removed and FILE is untouched.
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Throws ToolError when the bytes cannot be written.
  void Write(const unsigned char *data, std::size_t size);
  void Write(const std::string &bytes) {
    Write(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  }
  // Completes the output; throws ToolError on failure.
  void Commit();

 private:
  std::string path_, temp_;
  std::FILE *file_ = nullptr;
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

}  // namespace qzdbcs
