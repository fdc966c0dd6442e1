// Library lifetime: what happens when the library is unloaded from a
// process. Loading does nothing; every piece of state starts at its
// initial value.
#pragma once

namespace qz {

// Called once when the library leaves the process (DLL_PROCESS_DETACH on
// Windows, the shared object's destructor elsewhere).
void Library_ProcessDetach();

}  // namespace qz
