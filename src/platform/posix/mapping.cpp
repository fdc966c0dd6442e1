// Shared read-only file mappings on POSIX. The mapping object is the open
// file descriptor; a view is a read-only, shared mmap of the whole file, so
// every process that maps the same file reads the one copy in the kernel's
// page cache. Names are not registered anywhere: a process finds a table
// only through its file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <string>

#include "platform/platform.h"
#include "platform/posix/paths.h"

namespace qz::platform {

namespace {

struct PosixMapping {
  int fd;
};

}  // namespace

MappingHandle OpenNamedMapping(const char *) { return nullptr; }

MappingHandle CreateNamedMappingOfFile(const char *path, const char *) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  // Paths may be written the Windows way ("\\QZGB2UC.TAB", "home\\name").
  std::string native = posix::NativePath(path);
  int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    close(fd);
    return nullptr;
  }
  auto *mapping = new (std::nothrow) PosixMapping{fd};
  if (mapping == nullptr) close(fd);
  return mapping;
}

const unsigned char *MapWholeView(MappingHandle mapping, std::size_t *size) {
  if (size != nullptr) *size = 0;
  if (mapping == nullptr) return nullptr;
  int fd = static_cast<PosixMapping *>(mapping)->fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size <= 0 ||
      static_cast<std::uintmax_t>(st.st_size) > SIZE_MAX)
    return nullptr;
  auto length = static_cast<std::size_t>(st.st_size);
  void *view = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return nullptr;
  if (size != nullptr) *size = length;
  return static_cast<const unsigned char *>(view);
}

void UnmapView(const unsigned char *view, std::size_t size) {
  if (view != nullptr && size != 0) munmap(const_cast<unsigned char *>(view), size);
}

void CloseMapping(MappingHandle mapping) {
  if (mapping == nullptr) return;
  auto *m = static_cast<PosixMapping *>(mapping);
  close(m->fd);
  delete m;
}

}  // namespace qz::platform
