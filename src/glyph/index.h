// Code indexes and hashes (index.cpp), for the library's own callers. The
// routines are exported and declared in the public header: IndexGB,
// IndexKS, IndexEucJIS, IndexShiftJIS, IndexBig5, IndexDBCS, HashFullDBCS,
// hashDBCS, Hash2FullQuWei, hash2QuWei.
#pragma once

#include "qzdbcs32.h"
