/*
 * Runs a child program to its end, and counts this process's file mappings and open descriptors by
 * matching a substring against what procfs lists.
 */
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing.h"

extern char **environ;

namespace qz::platform::testing {

int RunProgram(const char *path, const char *const *args, int argCount, const char *workdir) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(path));
  for (int i = 0; i < argCount; ++i) argv.push_back(const_cast<char *>(args[i]));
  // execve finds the end of the arguments by this null entry.
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (workdir != nullptr && chdir(workdir) != 0) _exit(127);
    execve(path, argv.data(), environ);
    // _exit, unlike exit, does not flush stdio buffers copied from the parent, which would print
    // their text twice.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int CountMappedFileViews(const char *namePart) {
  std::FILE *maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return -1;
  int count = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    // Counts lines, so a file mapped as three segments adds three.
    if (std::strstr(line, namePart) != nullptr) ++count;
  }
  std::fclose(maps);
  return count;
}

int CountOpenFileHandles(const char *namePart) {
  DIR *dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (dirent *e = readdir(dir)) {
    std::string link = std::string("/proc/self/fd/") + e->d_name;
    char target[PATH_MAX];
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    // The entries "." and ".." are no links, so readlink fails and they are skipped.
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::strstr(target, namePart) != nullptr) ++count;
  }
  closedir(dir);
  return count;
}

}  // namespace qz::platform::testing
