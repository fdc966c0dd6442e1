// Settings files and the path search, the POSIX way (see the README):
// settings files live in one settings directory, and the path search walks
// the program's directory, the current directory, the library's data
// directory and PATH. INI parsing is inih's, set up for the Windows rules.
#include <dirent.h>
#include <ini.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix/paths.h"

namespace qz::platform {
namespace {

// The settings file of that name in the settings directory: the exact
// name, else the first (by byte order) whose name matches without regard
// to case, as on a Windows file system.
std::string FindSettingsFile(const char *file) {
  std::string dir = posix::SettingsDirectory();
  if (dir.empty() || file == nullptr || file[0] == '\0') return {};
  std::string exact = dir + "/" + file;
  struct stat st {};
  if (stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return exact;
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (dirent *e = readdir(d)) {
    if (strcasecmp(e->d_name, file) == 0 && (best.empty() || best > e->d_name)) best = e->d_name;
  }
  closedir(d);
  return best.empty() ? std::string() : dir + "/" + best;
}

struct Lookup {
  const char *section;
  const char *key;
  std::string value;
  bool found = false;
};

// The first key of that name in the first section of that name wins.
int OnEntry(void *user, const char *section, const char *name, const char *value) {
  auto *lookup = static_cast<Lookup *>(user);
  if (!lookup->found && strcasecmp(section, lookup->section) == 0 &&
      strcasecmp(name, lookup->key) == 0) {
    lookup->value = value;
    lookup->found = true;
  }
  return 1;
}

// inih keeps its options in process-wide variables; they are set for one
// parse and put back: long lines (a line buffer growing to 64 KB), no inline
// comments and no continuation lines, as the Windows reader has none.
struct IniOptions {
  bool use_stack = ini_use_stack, allow_realloc = ini_allow_realloc,
       inline_comments = ini_allow_inline_comments, multiline = ini_allow_multiline;
  int max_line = ini_max_line, initial_alloc = ini_initial_alloc;
  IniOptions() {
    ini_use_stack = false;
    ini_allow_realloc = true;
    ini_max_line = 65536;
    ini_initial_alloc = 1024;
    ini_allow_inline_comments = false;
    ini_allow_multiline = false;
  }
  ~IniOptions() {
    ini_use_stack = use_stack;
    ini_allow_realloc = allow_realloc;
    ini_allow_inline_comments = inline_comments;
    ini_allow_multiline = multiline;
    ini_max_line = max_line;
    ini_initial_alloc = initial_alloc;
  }
};

// A value wholly in single or double quotes loses them.
std::string Unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

int ReadSettingsValue(const char *file, const char *section, const char *key,
                      const char *fallback, char *out, int size) {
  if (out == nullptr || size <= 0) return 0;
  std::string value = fallback == nullptr ? std::string() : std::string(fallback);
  std::string path = FindSettingsFile(file);
  if (!path.empty() && section != nullptr && key != nullptr) {
    Lookup lookup{section, key, {}, false};
    // Opened as a regular file only: a FIFO of that name would block.
    if (std::FILE *f = OpenFileForReading(path.c_str())) {
      IniOptions options;
      ini_parse_file(f, OnEntry, &lookup);
      std::fclose(f);
    }
    if (lookup.found) value = Unquote(lookup.value);
  }
  std::size_t n = std::min(value.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

int SearchFileOnPath(const char *name, char *out, int size) {
  if (out == nullptr || size <= 0) return 0;
  out[0] = '\0';
  if (name == nullptr || name[0] == '\0') return 0;
  for (const std::string &dir : posix::SearchDirectories()) {
    std::string candidate = (dir == "/" ? std::string() : dir) + "/" + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) != 0) continue;
    // A directory, FIFO or device bearing the name is no file to read
    // (a FIFO would block whoever opens it): the search goes on.
    if (!S_ISREG(st.st_mode)) {
      ReportSkippedFile(candidate.c_str(), "not a regular file");
      continue;
    }
    if (candidate.size() >= static_cast<std::size_t>(size)) return 0;
    std::memcpy(out, candidate.c_str(), candidate.size() + 1);
    return static_cast<int>(candidate.size());
  }
  return 0;
}

}  // namespace qz::platform
