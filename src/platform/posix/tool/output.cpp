// Output files for the tool on POSIX systems: see platform/tool.h.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/posix/tool/pending.h"
#include "platform/tool.h"

namespace qz::platform::tool {
namespace {

// The named temporary that a signal must take with it. Written only with
// the signals blocked, read by the handler.
char g_pending_temp[PATH_MAX + 1];
volatile sig_atomic_t g_have_pending = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemovePendingAndDie(int signal_number) {
  RemovePendingTemporary();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : kCleanupSignals) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // nohup and the like
    struct sigaction action {};
    action.sa_handler = RemovePendingAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(s, &action, nullptr);
  }
}

// Sets or clears the name the handlers remove, with the signals held off
// so that the handler never sees half a name.
void SetPending(const std::string *name) {
  sigset_t block, old;
  sigemptyset(&block);
  for (int s : kCleanupSignals) sigaddset(&block, s);
  sigprocmask(SIG_BLOCK, &block, &old);
  if (name != nullptr && name->size() <= PATH_MAX) {
    std::memcpy(g_pending_temp, name->c_str(), name->size() + 1);
    g_have_pending = 1;
  } else {
    g_have_pending = 0;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

std::string Reason() { return std::strerror(errno); }

std::string DirectoryOf(const std::string &path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string &path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symbolic links ends at (which need not exist).
bool FollowLinks(const std::string &path, std::string &target, std::string &error) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink(target.c_str(), buffer, PATH_MAX);
    if (n < 0) {
      error = "cannot read the link '" + target + "': " + Reason();
      return false;
    }
    std::string link(buffer, static_cast<std::size_t>(n));
    target = link[0] == '/' ? link : DirectoryOf(target) + "/" + link;
  }
  error = "cannot write '" + path + "': too many levels of symbolic links";
  return false;
}

std::string RandomSuffix() {
  static std::random_device rd;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%08x%04x", static_cast<unsigned>(rd()),
                static_cast<unsigned>(getpid()) & 0xFFFFu);
  return suffix;
}

bool UnnamedTemporariesAllowed() {
  const char *off = std::getenv("QZDBCS_NO_TMPFILE");  // tests of the named fallback
  return off == nullptr || *off == '\0';
}

}  // namespace

void RemovePendingTemporary() {
  if (g_have_pending) unlink(g_pending_temp);
}

struct OutputFile::State {
  std::string shown;        // the name as given, for messages
  std::string target;       // the file to replace, links followed
  std::string temp;         // a named temporary, or empty
  int fd = -1;
  bool replace = false;     // written to a temporary that Commit puts in place
  bool unnamed = false;     // the temporary is an O_TMPFILE file
  bool committed = false;

  std::string Failed(const char *what) const { return std::string(what) + " '" + shown + "': " + Reason(); }
};

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() {
  State &s = *state_;
  if (s.fd >= 0) close(s.fd);
  if (!s.committed && !s.temp.empty()) {
    unlink(s.temp.c_str());
    SetPending(nullptr);
  }
}

bool OutputFile::Open(const std::string &path, std::string &error) {
  State &s = *state_;
  s.shown = path;
  if (!FollowLinks(path, s.target, error)) return false;
  struct stat st {};
  bool exists = stat(s.target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    error = s.Failed("cannot write");
    return false;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    error = "cannot write '" + path + "': it is a directory";
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, a FIFO or a socket: written as it is.
    s.fd = open(s.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (s.fd < 0) {
      error = s.Failed("cannot write");
      return false;
    }
    return true;
  }
  // A file the user may not write is not replaced behind its back (renaming
  // over it would succeed wherever the directory is writable).
  if (exists && access(s.target.c_str(), W_OK) != 0) {
    error = s.Failed("cannot write");
    return false;
  }
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  s.replace = true;
  std::string dir = DirectoryOf(s.target);
#ifdef O_TMPFILE
  if (UnnamedTemporariesAllowed()) {
    s.fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    s.unnamed = s.fd >= 0;
  }
#endif
  if (s.fd < 0) {
    InstallHandlers();
    for (int attempt = 0; attempt < 16 && s.fd < 0; ++attempt) {
      std::string name = dir + "/." + BaseOf(s.target) + ".qzdbcs-" + RandomSuffix();
      SetPending(&name);
      s.fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (s.fd >= 0) {
        s.temp = name;
      } else {
        SetPending(nullptr);
        if (errno != EEXIST) break;
      }
    }
    if (s.fd < 0) {
      error = "cannot write '" + path + "': cannot make a temporary file in '" + dir + "': " + Reason();
      return false;
    }
  }
  // Owner first: changing it may clear set-user-ID bits that fchmod sets.
  if (exists && (st.st_uid != geteuid() || st.st_gid != getegid())) {
    if (fchown(s.fd, st.st_uid, st.st_gid) != 0) {
      [[maybe_unused]] int ignored = fchown(s.fd, static_cast<uid_t>(-1), st.st_gid);
    }
  }
  if (fchmod(s.fd, mode) != 0) {
    error = s.Failed("cannot set the mode of");
    return false;
  }
  return true;
}

bool OutputFile::Write(const void *data, std::size_t size, std::string &error) {
  State &s = *state_;
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    ssize_t n = write(s.fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = s.Failed("error writing");
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::Commit(std::string &error) {
  State &s = *state_;
  if (!s.replace) {
    int fd = s.fd;
    s.fd = -1;
    s.committed = true;
    if (close(fd) != 0) {
      error = s.Failed("error writing");
      return false;
    }
    return true;
  }
  if (s.unnamed) {
    // Give the file a name: straight at the target when there is none yet,
    // else a temporary name renamed over it.
    std::string proc = "/proc/self/fd/" + std::to_string(s.fd);
    auto link_as = [&](const std::string &name) {
      if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
#ifdef AT_EMPTY_PATH
      if (errno != EEXIST && linkat(s.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
#endif
      return false;
    };
    struct stat st {};
    if (stat(s.target.c_str(), &st) != 0 && errno == ENOENT && link_as(s.target)) {
      s.committed = true;
    } else {
      std::string name = DirectoryOf(s.target) + "/." + BaseOf(s.target) + ".qzdbcs-" + RandomSuffix();
      InstallHandlers();
      SetPending(&name);
      if (!link_as(name)) {
        SetPending(nullptr);
        error = s.Failed("cannot write");
        return false;
      }
      s.temp = name;
    }
  }
  int fd = s.fd;
  s.fd = -1;
  if (close(fd) != 0) {
    error = s.Failed("error writing");
    return false;
  }
  if (s.committed) return true;
  if (rename(s.temp.c_str(), s.target.c_str()) != 0) {
    error = s.Failed("cannot write");
    return false;
  }
  s.committed = true;
  SetPending(nullptr);
  return true;
}

FileIdentity IdentifyFile(const std::string &path) {
  FileIdentity id;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    id.valid = true;
    id.volume = static_cast<unsigned long long>(st.st_dev);
    id.index = static_cast<unsigned long long>(st.st_ino);
  }
  return id;
}

FileIdentity IdentifyStandardInput() {
  FileIdentity id;
  struct stat st {};
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    id.valid = true;
    id.volume = static_cast<unsigned long long>(st.st_dev);
    id.index = static_cast<unsigned long long>(st.st_ino);
  }
  return id;
}

}  // namespace qz::platform::tool
