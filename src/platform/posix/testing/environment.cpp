/*
 * Sets or removes one variable in this process's environment, replacing an existing value.
 */
#include <stdlib.h>

#include "platform/testing.h"

namespace qz::platform::testing {

void SetEnvironmentValue(const char *name, const char *value) {
  if (value == nullptr)
    unsetenv(name);
  else
    setenv(name, value, 1);
}

}  // namespace qz::platform::testing
