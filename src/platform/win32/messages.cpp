// Message boxes.
#include <windows.h>

#include "platform/platform.h"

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

}  // namespace qz::platform
