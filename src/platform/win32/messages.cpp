// Message boxes.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/whole_file.h"

namespace qz::platform {
namespace {
MessageSink CurrentSink = nullptr;
}  // namespace

void SetMessageSink(MessageSink sink) { CurrentSink = sink; }

void ShowMessage(const char *text, const char *caption, bool owned_by_active_window,
                 bool error_icon) {
  if (CurrentSink != nullptr) {
    CurrentSink(text, caption, owned_by_active_window, error_icon);
    return;
  }
  HWND owner = owned_by_active_window ? GetActiveWindow() : nullptr;
  MessageBoxA(owner, text, caption, MB_OK | (error_icon ? MB_ICONERROR : 0u));
}

void ReportSkippedFile(const char *path, const char *why) {
  // A library shows no window for this: the debugger's output, or the
  // sink while one is set.
  std::string text = shared::SkippedFileMessage(path, why);
  if (text.empty()) return;
  if (CurrentSink != nullptr) {
    CurrentSink(text.c_str(), "QZDBCS32", false, false);
    return;
  }
  OutputDebugStringA(("QZDBCS32: " + text + "\n").c_str());
}

}  // namespace qz::platform
