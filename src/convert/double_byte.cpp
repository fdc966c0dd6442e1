// The double-byte codings: GB 2312, GBK, Big5, CP950, Big5-HKSCS,
// Shift-JIS, CP932, EUC-KR, CP949. Being written: listed, not yet opened.
#include "convert/codec.h"
#include "convert/codecs.h"

namespace qz::convert {

const Codec kGB2312Codec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2, 0, '?'};
const Codec kGBKCodec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2, 0, '?'};
const Codec kGB18030Codec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0, '?'};
const Codec kBig5Codec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2, 0, '?'};
const Codec kCP950Codec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2, 0, '?'};
const Codec kBig5HKSCSCodec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 2, '?'};
const Codec kShiftJISCodec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2, 0, '?'};
const Codec kCP932Codec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2, 0, '?'};
const Codec kEUCJPCodec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3, 0, '?'};
const Codec kEUCKRCodec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2, 0, '?'};
const Codec kCP949Codec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2, 0, '?'};

}  // namespace qz::convert
