// Files opened for reading; paths written the Windows way are translated.
// Only regular files are read: a FIFO, a device or a directory that bears
// a table's name is passed over, and the check is made on a descriptor
// opened without waiting, so a FIFO with no writer never blocks the caller.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/paths.h"
#include "platform/whole_file.h"

namespace qz::platform {

namespace {

// A descriptor of the regular file at path (native form), or -1. A name
// that is no regular file is looked at before it is opened (opening a
// device may do something) and once more on the descriptor (it may have
// been replaced meanwhile); with report, such a file is reported.
int OpenRegular(const std::string &native, bool report, bool *missing) {
  *missing = false;
  struct stat st {};
  bool special = stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  int fd = special ? -1 : open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (!special && fd < 0) {
    *missing = true;
    return -1;
  }
  if (!special && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    special = true;
  }
  if (special) {
    if (report) ReportSkippedFile(native.c_str(), "not a regular file");
    return -1;
  }
  // Reads of a regular file never wait; the flag is cleared all the same
  // so that the stream behaves as one opened the ordinary way.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::FILE *OpenFileForReading(const char *path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  bool missing = false;
  int fd = OpenRegular(posix::NativePath(path), true, &missing);
  if (fd < 0) return nullptr;
  std::FILE *file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

FileReadResult ReadRegularFile(const char *path, std::size_t limit,
                               std::vector<unsigned char> *bytes) {
  bytes->clear();
  if (path == nullptr || path[0] == '\0') return FileReadResult::kMissing;
  bool missing = false;
  int fd = OpenRegular(posix::NativePath(path), false, &missing);
  if (fd < 0) return missing ? FileReadResult::kMissing : FileReadResult::kNotRegular;
  struct stat st {};
  FileReadResult result = FileReadResult::kFailed;
  if (fstat(fd, &st) == 0)
    result = shared::ReadToEnd(static_cast<std::size_t>(st.st_size), limit, bytes,
                               [fd](unsigned char *to, std::size_t room) -> long {
                                 for (;;) {
                                   ssize_t n = read(fd, to, room);
                                   if (n >= 0 || errno != EINTR) return static_cast<long>(n);
                                 }
                               });
  close(fd);
  if (result != FileReadResult::kRead) bytes->clear();
  return result;
}

bool IsSpecialFile(const char *path) {
  if (path == nullptr || path[0] == '\0') return false;
  struct stat st {};
  return stat(posix::NativePath(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace qz::platform
