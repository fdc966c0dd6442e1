// Regular input files mapped a window at a time: see platform/tool.h.
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/tool/pending.h"
#include "platform/tool.h"

namespace qz::platform::tool {
namespace {

// The message a read of a mapped page past the file's end gives: the file
// was cut short while it was read. Kept whole for the signal handler.
char g_cut_message[512];
std::size_t g_cut_message_size = 0;

extern "C" void ReportCutInput(int) {
  RemovePendingTemporary();
  if (g_cut_message_size > 0) {
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, g_cut_message, g_cut_message_size);
  }
  _exit(2);
}

void CatchCutInput(const std::string &name) {
  std::string text = "qzdbcs: error reading " + name + ": the file was cut short while it was read\n";
  if (text.size() > sizeof g_cut_message) text = "qzdbcs: an input file was cut short while it was read\n";
  std::memcpy(g_cut_message, text.data(), text.size());
  g_cut_message_size = text.size();
  struct sigaction action {};
  action.sa_handler = ReportCutInput;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

struct MappedInput::State {
  std::string name;
  int fd = -1;
  unsigned long long position = 0, end = 0;  // in the file
  void *map = nullptr;
  std::size_t map_size = 0;

  void Unmap() {
    if (map != nullptr) munmap(map, map_size);
    map = nullptr;
  }
};

MappedInput::MappedInput() : state_(std::make_unique<State>()) {}

MappedInput::~MappedInput() {
  state_->Unmap();
  // Nothing of this file is mapped any more: a SIGBUS is someone else's.
  if (state_->fd >= 0) ::signal(SIGBUS, SIG_DFL);
}

bool MappedInput::Open(std::FILE *file, const std::string &name) {
  State &s = *state_;
  const int fd = fileno(file);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const off_t at = ftello(file);
  if (at < 0 || at >= st.st_size) return false;
  // Files that do not tell their size (procfs gives 0) or cannot be
  // mapped (most of sysfs, some FUSE file systems) are read instead.
  static const long page = sysconf(_SC_PAGESIZE);
  void *probe = mmap(nullptr, static_cast<std::size_t>(page), PROT_READ, MAP_PRIVATE, fd, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, static_cast<std::size_t>(page));
  s.name = name;
  s.fd = fd;
  s.position = static_cast<unsigned long long>(at);
  s.end = static_cast<unsigned long long>(st.st_size);
  CatchCutInput(name);
  return true;
}

bool MappedInput::Next(std::size_t window, const unsigned char **data, std::size_t *size,
                       std::string &error) {
  State &s = *state_;
  s.Unmap();
  *data = nullptr;
  *size = 0;
  if (s.position >= s.end || window == 0) return true;
  const unsigned long long left = s.end - s.position;
  const std::size_t length = left < window ? static_cast<std::size_t>(left) : window;
  // Mappings start on a page boundary.
  static const unsigned long long page = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
  const unsigned long long start = s.position - s.position % page;
  const std::size_t skip = static_cast<std::size_t>(s.position - start);
  void *map = mmap(nullptr, skip + length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, s.fd,
                   static_cast<off_t>(start));
  if (map == MAP_FAILED) {
    error = "error reading " + s.name + ": " + std::strerror(errno);
    return false;
  }
  s.map = map;
  s.map_size = skip + length;
  s.position += length;
  // The file's offset follows, as if the window had been read: a process
  // that shares the descriptor (standard input) goes on after it.
  lseek(s.fd, static_cast<off_t>(s.position), SEEK_SET);
  *data = static_cast<const unsigned char *>(map) + skip;
  *size = length;
  return true;
}

bool MappedInput::More() const { return state_->position < state_->end; }

}  // namespace qz::platform::tool
