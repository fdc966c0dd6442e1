#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/testing.h"

namespace qz::platform::testing {

// Both the process environment (SearchPathA reads it) and the C runtime's
// copy (getenv) are set.
void SetEnvironmentValue(const char *name, const char *value) {
  SetEnvironmentVariableA(name, value);
  std::string assignment = std::string(name) + "=" + (value ? value : "");
  _putenv(assignment.c_str());
}

}  // namespace qz::platform::testing
