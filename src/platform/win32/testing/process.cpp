/*
 * Runs a child program to its end and counts the file views mapped into the current process. The
 * child's arguments are joined into one quoted command line, and its exit code is the result. The
 * count comes from walking the address space region by region.
 */
#include <windows.h>
#include <psapi.h>

#include <cstring>
#include <string>

#include "platform/testing.h"

namespace qz::platform::testing {

namespace {

// One argument quoted for CreateProcess's command line.
std::string Quote(const char *arg) {
  // The argument say "hi" becomes "say \"hi\"".
  std::string out = "\"";
  for (const char *p = arg; *p; ++p) {
    if (*p == '"') out += '\\';
    out += *p;
  }
  return out + "\"";
}

}  // namespace

int RunProgram(const char *path, const char *const *args, int argCount, const char *workdir) {
  std::string line = Quote(path);
  for (int i = 0; i < argCount; ++i) line += " " + Quote(args[i]);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(path, line.data(), nullptr, nullptr, FALSE, 0, nullptr, workdir, &si, &pi))
    return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  BOOL ok = GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // A child that exits with 0xFFFFFFFF also yields -1.
  return ok ? static_cast<int>(code) : -1;
}

int CountMappedFileViews(const char *namePart) {
  int count = 0;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  auto *p = static_cast<unsigned char *>(info.lpMinimumApplicationAddress);
  auto *end = static_cast<unsigned char *>(info.lpMaximumApplicationAddress);
  while (p < end) {
    MEMORY_BASIC_INFORMATION mbi{};
    if (VirtualQuery(p, &mbi, sizeof mbi) == 0) break;
    // Protection changes can split a view into several regions; only the one at the allocation
    // base counts.
    if (mbi.Type == MEM_MAPPED && mbi.BaseAddress == mbi.AllocationBase) {
      char name[MAX_PATH * 2];
      DWORD n = K32GetMappedFileNameA(GetCurrentProcess(), mbi.BaseAddress, name, sizeof name);
      if (n > 0 && std::strstr(name, namePart) != nullptr) ++count;
    }
    p = static_cast<unsigned char *>(mbi.BaseAddress) + mbi.RegionSize;
  }
  return count;
}

// No count is made here; -1 is the fixed answer.
int CountOpenFileHandles(const char *) { return -1; }

}  // namespace qz::platform::testing
