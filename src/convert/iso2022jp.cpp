// ISO-2022-JP (RFC 1468): ASCII, JIS X 0201 Roman and JIS X 0208 switched
// by escape sequences. To be written on the codec interface (codec.h); its
// JIS X 0208 characters come from the EUC-JP table (QZCVEUCJ.TAB, rows and
// cells + 0x80). Until then the coding is listed but cannot be opened.
#include "convert/codec.h"
#include "convert/codecs.h"

namespace qz::convert {

const Codec kISO2022JPCodec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 8, 3, '?'};

}  // namespace qz::convert
