// Platform services for the command-line tool only (built into a library
// of their own that only the tool links).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace qz::platform::tool {

// Puts standard input, output and error in binary mode, so that text in
// any coding passes through unchanged (no CR LF translation, no end at ^Z).
void SetStandardStreamsBinary();

// True when standard error is a terminal (for progress reports).
bool StandardErrorIsTerminal();

// True when standard output is a terminal (text for the eye, not a pipe).
bool StandardOutputIsTerminal();

// Writes size bytes to standard output, past the C library's buffer
// (which is flushed first): large blocks go out in one system call each
// instead of being split at the buffer. False when they cannot all be
// written (errno tells why).
bool WriteStandardOutput(const void *data, std::size_t size);

// Which file a name (symbolic links followed) or standard input is: two
// equal, valid identities are the same file, whatever the names.
struct FileIdentity {
  bool valid = false;
  unsigned long long volume = 0, index = 0;
  bool operator==(const FileIdentity &other) const {
    return valid && other.valid && volume == other.volume && index == other.index;
  }
};
FileIdentity IdentifyFile(const std::string &path);
FileIdentity IdentifyStandardInput();

// A named output file, complete or untouched:
// - a regular file, or a name that does not exist yet, is written to a
//   temporary in the same directory (unnamed where the system allows:
//   O_TMPFILE on Linux), given the target's mode and owner, and put in
//   its place by Commit;
// - through a symbolic link the file it points to is written, the link
//   stays;
// - a device, a FIFO or another special file is opened and written as it
//   is (there is nothing to replace).
// A named temporary is removed when the object goes without Commit, and
// on SIGINT, SIGTERM and SIGHUP (Ctrl+C and console close on Windows).
class OutputFile {
 public:
  OutputFile();
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Each returns false with a message (naming the file and the reason)
  // in error.
  bool Open(const std::string &path, std::string &error);
  bool Write(const void *data, std::size_t size, std::string &error);
  bool Commit(std::string &error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A regular file read through read-only mappings of a window at a time,
// from the stream's current position on: its bytes are converted where
// they lie instead of being copied into a buffer first. If the file is
// cut short while it is mapped, the tool says so on standard error,
// removes a pending temporary (see OutputFile) and exits with status 2.
class MappedInput {
 public:
  MappedInput();
  ~MappedInput();
  MappedInput(const MappedInput &) = delete;
  MappedInput &operator=(const MappedInput &) = delete;

  // Takes file (from its current position; the stream is not read
  // afterwards). False when it is no regular file, nothing is left of it
  // by its size (an empty file, or one that does not tell its size) or
  // the system cannot map it: then it is to be read as a stream.
  bool Open(std::FILE *file, const std::string &name);
  // Maps the next window of at most window bytes (the previous one is
  // unmapped): data and size, size 0 at the end. False with a message
  // when the window cannot be mapped.
  bool Next(std::size_t window, const unsigned char **data, std::size_t *size, std::string &error);
  // Whether bytes are left after the current window.
  bool More() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qz::platform::tool
