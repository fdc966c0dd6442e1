// HZ (RFC 1843): ASCII with GB 2312 between "~{" and "~}". To be written on
// the codec interface (codec.h); its GB 2312 characters come from the
// GB2312 table (QZCVGB.TAB, EUC-CN). Until then the coding is listed but
// cannot be opened.
#include "convert/codec.h"
#include "convert/codecs.h"

namespace qz::convert {

const Codec kHZCodec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 6, 2, '?'};

}  // namespace qz::convert
