#include "platform/data_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/paths.h"

namespace qz::platform {

std::string LibraryDataDirectory() { return posix::DataDirectory(); }

FileRead ReadRegularFile(const char *path, std::size_t max_size, unsigned char **data,
                         std::size_t *size) {
  *data = nullptr;
  *size = 0;
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::kMissing : FileRead::kUnreadable;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return FileRead::kUnreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return FileRead::kNotRegular;
  }
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_size) {
    close(fd);
    return FileRead::kTooLarge;
  }
  auto length = static_cast<std::size_t>(st.st_size);
  auto *buffer = static_cast<unsigned char *>(std::malloc(length == 0 ? 1 : length));
  if (buffer == nullptr) {
    close(fd);
    return FileRead::kNoMemory;
  }
  std::size_t got = 0;
  while (got < length) {
    ssize_t n = read(fd, buffer + got, length - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got != length) {
    std::free(buffer);
    return FileRead::kUnreadable;
  }
  *data = buffer;
  *size = length;
  return FileRead::kOk;
}

}  // namespace qz::platform
