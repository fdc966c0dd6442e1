// Output files for the tool on Windows: see platform/tool.h. Paths are in
// the ANSI code page, as the C runtime hands them to main.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/tool.h"

namespace qz::platform::tool {
namespace {

// The named temporary that Ctrl+C or closing the console must remove.
CRITICAL_SECTION g_pending_lock;
// Points at the temp string of an OutputFile, not at a copy, so that string must stay alive and
// unchanged while it is set here. One name is held at a time.
std::string *g_pending = nullptr;

// Windows runs this on a separate thread; the lock keeps the name from being withdrawn and changed
// while DeleteFileA uses it.
BOOL WINAPI RemovePending(DWORD) {
  EnterCriticalSection(&g_pending_lock);
  // Deleting a file still open (it is shared for deletion) removes it when
  // the process ends and closes the handle.
  if (g_pending != nullptr) DeleteFileA(g_pending->c_str());
  LeaveCriticalSection(&g_pending_lock);
  return FALSE;  // the default handler ends the process
}

void SetPending(std::string *name) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    // The lock must exist before the handler is registered, since the handler enters it first
    // thing.
    InitializeCriticalSection(&g_pending_lock);
    SetConsoleCtrlHandler(RemovePending, TRUE);
  }
  EnterCriticalSection(&g_pending_lock);
  g_pending = name;
  LeaveCriticalSection(&g_pending_lock);
}

// The default argument is read at the call, before anything in the body can change the last error.
// System text loses its final period and line break so that it fits a longer message; a code
// without text gives "error 1234".
std::string Reason(DWORD code = GetLastError()) {
  char *text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
  std::string reason = n ? std::string(text, n) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
    reason.pop_back();
  return reason;
}

FileIdentity IdentityOf(HANDLE h) {
  FileIdentity id;
  BY_HANDLE_FILE_INFORMATION info;
  if (h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK &&
      GetFileInformationByHandle(h, &info)) {
    id.valid = true;
    id.volume = info.dwVolumeSerialNumber;
    // The two halves make one 64-bit index: high 1 and low 2 give 0x100000002.
    id.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  return id;
}

}  // namespace

// With replace set, data goes to temp and Commit renames it onto shown. For a device replace stays
// false and temp empty, so nothing is renamed or deleted.
struct OutputFile::State {
  std::string shown, temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool replace = false, committed = false;

  std::string Failed(const char *what, DWORD code = GetLastError()) const {
    return std::string(what) + " '" + shown + "': " + Reason(code);
  }
};

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() {
  State &s = *state_;
  if (s.handle != INVALID_HANDLE_VALUE) CloseHandle(s.handle);
  // The handle is closed first so that it does not hold up the deletion, and the name is withdrawn
  // last so that Ctrl+C in between still finds it.
  if (!s.committed && !s.temp.empty()) {
    DeleteFileA(s.temp.c_str());
    SetPending(nullptr);
  }
}

bool OutputFile::Open(const std::string &path, std::string &error) {
  State &s = *state_;
  s.shown = path;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = "cannot write '" + path + "': it is a directory";
    return false;
  }
  // A device (NUL, CON, a pipe) is written as it is.
  HANDLE existing = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  // OPEN_EXISTING neither creates nor empties a file, so a disk file found here keeps its content
  // until Commit.
  if (existing != INVALID_HANDLE_VALUE) {
    if (GetFileType(existing) != FILE_TYPE_DISK) {
      s.handle = existing;
      return true;
    }
    CloseHandle(existing);
  }
  s.replace = true;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[48];
    // Process id 6700 and counter 1 turn out.txt into out.txt.qzdbcs-00001a2c0001.tmp, in the same
    // directory, so the later rename stays on one volume.
    std::snprintf(suffix, sizeof suffix, ".qzdbcs-%08lx%04x.tmp", GetCurrentProcessId(), ++counter);
    s.temp = path + suffix;
    // Registered before the file is created, so there is no moment when it exists unknown to the
    // handler.
    SetPending(&s.temp);
    s.handle = CreateFileA(s.temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (s.handle != INVALID_HANDLE_VALUE) return true;
    // Saved now because the calls in SetPending may change the last error.
    DWORD code = GetLastError();
    SetPending(nullptr);
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      s.temp.clear();
      error = s.Failed("cannot write", code);
      return false;
    }
  }
  s.temp.clear();
  error = "cannot write '" + path + "': cannot make a temporary file beside it";
  return false;
}

bool OutputFile::Write(const void *data, std::size_t size, std::string &error) {
  State &s = *state_;
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    // WriteFile counts in a DWORD, so 3 GiB goes out in at least three parts. A write of zero
    // bytes is an error, or the loop would not end.
    DWORD part = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size), written = 0;
    if (!WriteFile(s.handle, p, part, &written, nullptr) || written == 0) {
      error = s.Failed("error writing");
      return false;
    }
    p += written;
    size -= written;
  }
  return true;
}

bool OutputFile::Commit(std::string &error) {
  State &s = *state_;
  HANDLE h = s.handle;
  // Cleared before closing so that the destructor does not close the handle again, even after a
  // failure.
  s.handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(h)) {
    error = s.Failed("error writing");
    return false;
  }
  // Until this rename the old file is intact; if it fails, committed stays false and the
  // destructor deletes the temporary.
  if (s.replace && !MoveFileExA(s.temp.c_str(), s.shown.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = s.Failed("cannot write");
    return false;
  }
  s.committed = true;
  if (s.replace) SetPending(nullptr);
  return true;
}

FileIdentity IdentifyFile(const std::string &path) {
  // Access 0 asks for attributes only, and backup semantics let a directory be opened too.
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FileIdentity id = IdentityOf(h);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return id;
}

FileIdentity IdentifyStandardInput() { return IdentityOf(GetStdHandle(STD_INPUT_HANDLE)); }

}  // namespace qz::platform::tool
