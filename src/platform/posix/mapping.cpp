// Read-only table "mappings" on POSIX. Mapping names are not shared
// between processes here, so nothing is gained by sharing pages, and a
// file mapped with mmap kills the process with SIGBUS when it is truncated
// in place while mapped (what cp or a reinstall over a running program
// does). So the mapping object holds a copy of the whole file in memory
// of the process, read once when it is made: at most 1 MB (the largest
// table is 128 KB), and a file rewritten later changes nothing read.
#include <cstddef>
#include <new>
#include <vector>

#include "platform/platform.h"

namespace qz::platform {

namespace {

constexpr std::size_t kLargestMapping = std::size_t{1} << 20;

struct PosixMapping {
  std::vector<unsigned char> bytes;
};

}  // namespace

MappingHandle OpenNamedMapping(const char *) { return nullptr; }

MappingHandle CreateNamedMappingOfFile(const char *path, const char *) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  if (IsSpecialFile(path)) {
    ReportSkippedFile(path, "not a regular file");
    return nullptr;
  }
  auto *mapping = new (std::nothrow) PosixMapping;
  if (mapping == nullptr) return nullptr;
  FileReadResult read = FileReadResult::kFailed;
  try {
    read = ReadRegularFile(path, kLargestMapping, &mapping->bytes);
  } catch (const std::bad_alloc &) {
    read = FileReadResult::kFailed;
  }
  if (read == FileReadResult::kNotRegular) ReportSkippedFile(path, "not a regular file");
  if (read != FileReadResult::kRead || mapping->bytes.empty()) {
    delete mapping;
    return nullptr;
  }
  return mapping;
}

const unsigned char *MapWholeView(MappingHandle mapping, std::size_t *size) {
  if (size != nullptr) *size = 0;
  if (mapping == nullptr) return nullptr;
  auto *m = static_cast<PosixMapping *>(mapping);
  if (size != nullptr) *size = m->bytes.size();
  return m->bytes.data();
}

void UnmapView(const unsigned char *, std::size_t) {}

void CloseMapping(MappingHandle mapping) { delete static_cast<PosixMapping *>(mapping); }

}  // namespace qz::platform
