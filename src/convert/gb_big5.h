// The straight GB 2312 <-> Big5 path of the converters (gb_big5.cpp):
// GB2312 or GBK to BIG5 or CP950 and back, unless QZ_VIA_UNICODE.
#pragma once

#include "convert/codec.h"
#include "convert/tables.h"
#include "qzconv.h"

namespace qz::convert {

struct DirectPath {
  const Codec *encoder;    // in place of the target's encoder
  const CodingData *data;  // its data, the converter's own (CloseDirectPath)
};

// Whether the pair of coding indexes has the straight path.
bool HasDirectPath(int from, int to);

// For such a pair, loads QZB2G.TAB and fills path; for any other pair
// leaves it empty. False (with error) when the table cannot be had.
bool OpenDirectPath(int from, int to, const CodingData *from_data, const CodingData *to_data,
                    const char *table_dir, DirectPath *path, qz_error *error);
void CloseDirectPath(const CodingData *data);

}  // namespace qz::convert
