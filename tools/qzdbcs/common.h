// Pieces shared by the subcommands: coding names and streamed input.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace qzdbcs {

// Coding names accepted by --coding, --from and --to.
const std::map<std::string, int> &CodingNames();
// The name of a coding id, "?" for none of the five.
std::string CodingName(int coding);
// Adds a required coding option (values from CodingNames) that stores the id.
CLI::Option *AddCodingOption(CLI::App *cmd, const std::string &flags, int &coding,
                             const std::string &help);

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

 private:
  std::FILE *file_;
  bool owned_;
  std::string name_;
};

inline constexpr std::size_t kChunkSize = 64 * 1024;

}  // namespace qzdbcs
