// Messages go to standard error as one line "caption: text".
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/whole_file.h"

namespace qz::platform {
namespace {
// Null sends messages to standard error; otherwise the sink takes them.
MessageSink CurrentSink = nullptr;
}  // namespace

void SetMessageSink(MessageSink sink) { CurrentSink = sink; }

void ShowMessage(const char *text, const char *caption, bool owned_by_active_window,
                 bool error_icon) {
  // The sink gets all four arguments; the line on standard error leaves out the two flags.
  if (CurrentSink != nullptr) {
    CurrentSink(text, caption, owned_by_active_window, error_icon);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}

void ReportSkippedFile(const char *path, const char *why) {
  std::string text = shared::SkippedFileMessage(path, why);
  // An empty text ends the call before the sink or standard error gets anything.
  if (text.empty()) return;
  if (CurrentSink != nullptr) {
    // No owner window and no error icon.
    CurrentSink(text.c_str(), "QZDBCS32", false, false);
    return;
  }
  std::fprintf(stderr, "QZDBCS32: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace qz::platform
