/*
 * Passes the library's unload on to Conv_FreeB2GTables, its single cleanup step.
 */
#include "core/lifetime.h"

#include "chinese/b2g_table.h"

namespace qz {

void Library_ProcessDetach() { Conv_FreeB2GTables(); }

}  // namespace qz
