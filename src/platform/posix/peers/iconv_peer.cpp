/*
 * Wraps one iconv descriptor, opened at construction and closed at destruction, which both
 * conversions reset before use so that no shift state carries over from an earlier call.
 */
#include <iconv.h>

#include "platform/peers.h"

namespace qz::platform::peers {

namespace {
iconv_t Descriptor(void *cd) { return static_cast<iconv_t>(cd); }
// iconv_open reports failure with this value, not with null.
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
}  // namespace

Iconv::Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}

Iconv::~Iconv() {
  if (ok()) iconv_close(Descriptor(cd_));
}

bool Iconv::ok() const { return Descriptor(cd_) != kNone; }

long long Iconv::Convert(const void *in, std::size_t len, void *out, std::size_t room) {
  if (!ok()) return -1;
  iconv(Descriptor(cd_), nullptr, nullptr, nullptr, nullptr);
  char *src = static_cast<char *>(const_cast<void *>(in));
  char *dst = static_cast<char *>(out);
  std::size_t left = room;
  // A sequence cut short at the end of the input fails too; out may by then hold part of the
  // result.
  if (iconv(Descriptor(cd_), &src, &len, &dst, &left) == static_cast<std::size_t>(-1)) return -1;
  return static_cast<long long>(room - left);
}

std::size_t Iconv::ConvertSkipping(const void *in, std::size_t len, void *out, std::size_t room) {
  if (!ok()) return 0;
  iconv(Descriptor(cd_), nullptr, nullptr, nullptr, nullptr);
  char *src = static_cast<char *>(const_cast<void *>(in));
  char *dst = static_cast<char *>(out);
  std::size_t left = room;
  while (len > 0) {
    if (iconv(Descriptor(cd_), &src, &len, &dst, &left) != static_cast<std::size_t>(-1)) break;
    // With under 8 bytes free the loop stops, whichever error iconv gave.
    if (left < 8) break;  // the output is full
    ++src;  // pass over what the target cannot hold
    --len;
  }
  return room - left;
}

}  // namespace qz::platform::peers
