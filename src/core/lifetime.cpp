#include "core/lifetime.h"

#include "chinese/b2g_table.h"

void Library_ProcessDetach() { Conv_FreeB2GTables(); }
