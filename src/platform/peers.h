// Peers that benchmarks measure the library against, where reaching them
// needs a system header: iconv. Built into a library of its own that only
// the benchmarks link.
#pragma once

#include <cstddef>

namespace qz::platform::peers {

// An iconv descriptor kept open across conversions.
class Iconv {
 public:
  Iconv(const char *to, const char *from);
  ~Iconv();
  Iconv(const Iconv &) = delete;
  Iconv &operator=(const Iconv &) = delete;

  bool ok() const;
  // Converts in[0..len) into out (room bytes) from the initial shift
  // state. Returns the bytes written, or -1 when the input holds something
  // the target cannot take or the output does not fit.
  long long Convert(const void *in, std::size_t len, void *out, std::size_t room);
  // The same, passing over input bytes that cannot be converted (for
  // making test texts); returns the bytes written.
  std::size_t ConvertSkipping(const void *in, std::size_t len, void *out, std::size_t room);

 private:
  void *cd_;
};

}  // namespace qz::platform::peers
