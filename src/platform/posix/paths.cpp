#include "platform/posix/paths.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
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

}  // namespace

// The data directory of the installed tree that holds this library:
// <prefix>/share/qzdbcs32 for a library in <prefix>/lib (or a program
// linked with it statically in <prefix>/bin).
std::string DataDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&DataDirectory), &info) == 0 || info.dli_fname == nullptr)
    return {};
  // The main program is named as it was started, perhaps relative to a
  // directory since left; its own link is exact.
  std::string file = info.dli_fname;
  std::string dir = file.empty() || file[0] != '/' ? ProgramDirectory() : DirectoryOf(file);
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
