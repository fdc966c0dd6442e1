#include "core/lifetime.h"

void Library_ProcessDetach() {
  // Nothing is held yet that needs releasing at unload.
}
