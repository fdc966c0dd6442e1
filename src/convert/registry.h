// The codings the conversion API knows, by index (QZ_UTF8 ...), with their
// names and aliases.
#pragma once

#include "convert/codec.h"

namespace qz::convert {

struct CodingEntry {
  const char *name;     // as `qzdbcs convert -l` shows it
  const char *aliases;  // each followed by a zero, ended by an empty string
  const Codec *codec;
};

int CodingCount();
// Null for an index out of range.
const CodingEntry *CodingAt(int index);
// The index of a name or alias, or -1. Case does not matter, and an
// iconv-style suffix from "//" on ("UTF-8//TRANSLIT") is ignored.
int FindCoding(const char *name);

}  // namespace qz::convert
