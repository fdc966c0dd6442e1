// Messages go to standard error as one line "caption: text".
#include <cstdio>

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
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}

}  // namespace qz::platform
