// The codecs of the conversion API, one per coding (see codec.h). Each is
// defined in the file of its coding.
#pragma once

#include "convert/codec.h"

namespace qz {
enum class RunLoop;  // core/seven_bit_runs.h
}

namespace qz::convert {

extern const Codec kUtf8Codec;        // unicode.cpp
extern const Codec kUtf16LECodec;     // unicode.cpp
extern const Codec kUtf16BECodec;     // unicode.cpp
extern const Codec kUtf16Codec;       // unicode.cpp: byte order from a BOM
extern const Codec kAsciiCodec;       // single_byte.cpp
extern const Codec kLatin1Codec;      // single_byte.cpp
extern const Codec kWindows1252Codec; // single_byte.cpp
extern const Codec kGB2312Codec;      // double_byte.cpp
extern const Codec kGBKCodec;         // double_byte.cpp
extern const Codec kGB18030Codec;     // double_byte.cpp
extern const Codec kHZCodec;          // hz.cpp
extern const Codec kBig5Codec;        // double_byte.cpp
extern const Codec kCP950Codec;       // double_byte.cpp
extern const Codec kBig5HKSCSCodec;   // double_byte.cpp
extern const Codec kShiftJISCodec;    // double_byte.cpp
extern const Codec kCP932Codec;       // double_byte.cpp
extern const Codec kEUCJPCodec;       // double_byte.cpp
extern const Codec kISO2022JPCodec;   // iso2022jp.cpp
extern const Codec kEUCKRCodec;       // double_byte.cpp
extern const Codec kCP949Codec;       // double_byte.cpp

// For the tests: the straight paths from UTF-8 and UTF-16LE (from_utf8,
// from_utf16le; the others null) with the steps of one run loop
// (core/seven_bit_runs.h), whatever the CPU would choose.
FastPaths HZEncodePathsWith(RunLoop loop);         // hz.cpp
FastPaths ISO2022JPEncodePathsWith(RunLoop loop);  // iso2022jp.cpp

// True when the codec can convert (the ones still being written are rows
// of the registry without functions).
inline bool CodecAvailable(const Codec &codec) {
  return codec.decode != nullptr && codec.encode != nullptr;
}

}  // namespace qz::convert
