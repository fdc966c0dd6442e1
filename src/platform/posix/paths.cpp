#include "platform/posix/paths.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qz::platform::posix {
namespace {

std::string Env(const char *name) {
  const char *v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

std::string DirectoryOf(const std::string &path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ProgramDirectory() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return DirectoryOf(buf);
}

std::string CurrentDirectory() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return {};
  return buf;
}

// The file mapped at address, as the kernel names it (an absolute path,
// links resolved); empty when not known.
std::string MappedFileOf(const void *address) {
  std::FILE *maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return {};
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::string file;
  char *line = nullptr;
  std::size_t capacity = 0;
  while (getline(&line, &capacity, maps) > 0) {
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line, "%llx-%llx", &start, &end) != 2 || at < start || at >= end) continue;
    if (const char *path = std::strchr(line, '/')) {
      file = path;
      if (!file.empty() && file.back() == '\n') file.pop_back();
      const std::string deleted = " (deleted)";
      if (file.size() > deleted.size() && file.compare(file.size() - deleted.size(), deleted.size(), deleted) == 0)
        file.resize(file.size() - deleted.size());
    }
    break;
  }
  std::free(line);
  std::fclose(maps);
  return file;
}

// The directory of the file this code was loaded from: the shared library,
// or the program that holds it statically.
std::string LoadedFromDirectory() {
  Dl_info info{};
  // A static program (the tool) has no loader to ask: the code is in the
  // program itself.
  if (dladdr(reinterpret_cast<void *>(&DataDirectory), &info) == 0) return ProgramDirectory();
  std::string file = info.dli_fname == nullptr ? std::string() : info.dli_fname;
  if (!file.empty() && file[0] == '/') return DirectoryOf(file);
  // A library found through a relative run path or LD_LIBRARY_PATH entry,
  // or the program named as it was started: relative to a directory
  // perhaps since left. The kernel's name of the mapping is exact.
  std::string mapped = MappedFileOf(reinterpret_cast<void *>(&DataDirectory));
  return mapped.empty() ? ProgramDirectory() : DirectoryOf(mapped);
}

}  // namespace

// The data directory of the installed tree that holds this library:
// <prefix>/share/qzdbcs32 for a library in <prefix>/lib (or a program
// linked with it statically in <prefix>/bin).
std::string DataDirectory() {
  std::string dir = LoadedFromDirectory();
  char resolved[PATH_MAX];
  if (dir.empty() || realpath(dir.c_str(), resolved) == nullptr) return {};
  std::string prefix = DirectoryOf(resolved);
  return (prefix == "/" ? std::string() : prefix) + "/share/qzdbcs32";
}

std::string RootDirectory() {
  std::string root = Env("QZDBCS32_ROOT");
  return root.empty() ? std::string("/") : root;
}

std::string SettingsDirectory() {
  std::string dir = Env("QZDBCS32_SETTINGS_DIR");
  if (!dir.empty()) return dir;
  std::string config = Env("XDG_CONFIG_HOME");
  if (!config.empty()) return config + "/qzdbcs32";
  std::string home = Env("HOME");
  if (!home.empty()) return home + "/.config/qzdbcs32";
  return {};
}

std::string NativePath(const char *path) {
  std::string p(path);
  for (char &c : p)
    if (c == '\\') c = '/';
  bool under_root = path[0] == '\\' && path[1] != '\\';
  if (!under_root) return p;
  std::string root = RootDirectory();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root == "/" ? p : root + p;
}

std::vector<std::string> SearchDirectories() {
  std::vector<std::string> dirs;
  // The library's own data directory comes before the current directory,
  // so that a file left in whatever directory a program runs in never
  // overrides the installed tables.
  for (auto dir : {ProgramDirectory(), DataDirectory(), CurrentDirectory()})
    if (!dir.empty()) dirs.push_back(dir);
  std::string path = Env("PATH");
  if (path.empty()) return dirs;
  std::string::size_type begin = 0;
  for (;;) {
    auto colon = path.find(':', begin);
    std::string entry = path.substr(begin, colon == std::string::npos ? colon : colon - begin);
    dirs.push_back(entry.empty() ? CurrentDirectory() : entry);
    if (colon == std::string::npos) break;
    begin = colon + 1;
  }
  return dirs;
}

}  // namespace qz::platform::posix
