// The DLL entry point acts on process detach only; loading never fails.
#include <windows.h>

#include "core/lifetime.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) qz::Library_ProcessDetach();
  return TRUE;
}
