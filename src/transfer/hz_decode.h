// The HZ decoder's loops, of which Conv_HZ_To_Internal_Str takes the
// fastest this CPU has (core/seven_bit_runs.h).
#pragma once

#include "core/seven_bit_runs.h"

namespace qz {

// Conv_HZ_To_Internal_Str through the given loop, so that the loops can be
// compared; the loop must be one this CPU has (HasRunLoop).
int HzToInternalUsing(RunLoop loop, unsigned char *src, unsigned char *dst, int len);

}  // namespace qz
