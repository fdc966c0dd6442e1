// Code-page conversion on POSIX through iconv, with the results of the
// Windows conversions: a negative count takes the terminating zero along,
// a capacity of 0 asks for the size, output that does not fit is a
// failure (0). Bytes without a character become U+FFFD; code units
// without a character in the code page become "?".
#include <errno.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/platform.h"

namespace qz::platform {

namespace {

const char *IconvName(int codePage) {
  switch (codePage) {
    case 936: return "CP936";
    case 950: return "CP950";
    case 932: return "CP932";
    case 949: return "CP949";
    case 1252: return "CP1252";
    default: return nullptr;
  }
}

// Collects converted output in a fixed block and hands it to the caller's
// buffer (or only counts it when capacity is 0); remembers when it did not
// fit.
template <typename Unit>
class Sink {
 public:
  Sink(Unit *out, int capacity) : out_(out), capacity_(capacity) {}
  void Put(const Unit *units, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (capacity_ > 0) {
        if (written_ >= capacity_) {
          overflow_ = true;
          return;
        }
        out_[written_] = units[i];
      }
      ++written_;
    }
  }
  int Result() const { return overflow_ ? 0 : written_; }

 private:
  Unit *out_;
  int capacity_;
  int written_ = 0;
  bool overflow_ = false;
};

// Runs iconv over in[0..in_len), handing the output to put in pieces.
// on_bad(in_pos) is called for an input sequence iconv rejects and returns
// how many input bytes to skip. Returns false when iconv cannot be opened.
template <typename Put, typename OnBad>
bool RunIconv(const char *to, const char *from, const char *in, std::size_t in_len, Put put,
              OnBad on_bad) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char block[1024];
  char *src = const_cast<char *>(in);
  std::size_t left = in_len;
  while (left > 0) {
    char *dst = block;
    std::size_t room = sizeof block;
    std::size_t r = iconv(cd, &src, &left, &dst, &room);
    int err = r == static_cast<std::size_t>(-1) ? errno : 0;
    put(block, static_cast<std::size_t>(dst - block));
    if (err == 0 || err == E2BIG) continue;
    // EILSEQ or EINVAL (a sequence cut short by the end): substitute and
    // go on after it.
    std::size_t skip = on_bad(static_cast<std::size_t>(src - in));
    if (err == EINVAL || skip > left) skip = left;
    src += skip;
    left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return true;
}

}  // namespace

int MultiByteToUtf16(int codePage, const unsigned char *bytes, int count, unsigned short *units,
                     int capacity) {
  const char *name = IconvName(codePage);
  if (name == nullptr || bytes == nullptr || capacity < 0 || (capacity > 0 && units == nullptr))
    return 0;
  std::size_t len = count < 0 ? std::strlen(reinterpret_cast<const char *>(bytes)) + 1
                              : static_cast<std::size_t>(count);
  if (len == 0) return 0;
  Sink<unsigned short> sink(units, capacity);
  auto put = [&](const char *out, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      unsigned short u = static_cast<unsigned short>(static_cast<unsigned char>(out[i]) |
                                                     static_cast<unsigned char>(out[i + 1]) << 8);
      sink.Put(&u, 1);
    }
  };
  auto on_bad = [&](std::size_t) -> std::size_t {
    unsigned short replacement = 0xFFFD;
    sink.Put(&replacement, 1);
    return 1;
  };
  if (!RunIconv("UTF-16LE", name, reinterpret_cast<const char *>(bytes), len, put, on_bad))
    return 0;
  return sink.Result();
}

int Utf16ToMultiByte(int codePage, const unsigned short *units, int count, unsigned char *bytes,
                     int size) {
  const char *name = IconvName(codePage);
  if (name == nullptr || units == nullptr || size < 0 || (size > 0 && bytes == nullptr)) return 0;
  std::size_t n = 0;
  if (count < 0) {
    while (units[n] != 0) ++n;
    ++n;
  } else {
    n = static_cast<std::size_t>(count);
  }
  if (n == 0) return 0;
  // The units as UTF-16LE bytes.
  std::string_view in(reinterpret_cast<const char *>(units), n * 2);
  Sink<unsigned char> sink(bytes, size);
  auto put = [&](const char *out, std::size_t len) {
    sink.Put(reinterpret_cast<const unsigned char *>(out), len);
  };
  auto on_bad = [&](std::size_t pos) -> std::size_t {
    const unsigned char fallback = '?';
    sink.Put(&fallback, 1);
    std::size_t unit = pos / 2;
    // A surrogate pair without a character is one substitution.
    if (unit + 1 < n && units[unit] >= 0xD800 && units[unit] <= 0xDBFF &&
        units[unit + 1] >= 0xDC00 && units[unit + 1] <= 0xDFFF)
      return 4;
    return 2;
  };
  if (!RunIconv(name, "UTF-16LE", in.data(), in.size(), put, on_bad)) return 0;
  return sink.Result();
}

namespace {

int CodePageOfLocale(std::string_view locale) {
  std::size_t end = locale.find_first_of(".@");
  if (end != std::string_view::npos) locale = locale.substr(0, end);
  std::string_view language = locale, territory;
  std::size_t bar = locale.find('_');
  if (bar != std::string_view::npos) {
    language = locale.substr(0, bar);
    territory = locale.substr(bar + 1);
  }
  if (language == "zh") {
    if (territory == "CN" || territory == "SG") return 936;
    if (territory == "TW" || territory == "HK") return 950;
    return 1252;
  }
  if (language == "ja") return 932;
  if (language == "ko") return 949;
  return 1252;
}

}  // namespace

int AnsiCodePage() {
  if (const char *forced = std::getenv("QZ_ANSI_CODEPAGE"); forced != nullptr) {
    char *rest = nullptr;
    long cp = std::strtol(forced, &rest, 10);
    if (rest != forced && *rest == '\0' && IconvName(static_cast<int>(cp)) != nullptr &&
        cp == static_cast<int>(cp))
      return static_cast<int>(cp);
  }
  for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char *value = std::getenv(var);
    if (value != nullptr && value[0] != '\0') return CodePageOfLocale(value);
  }
  return 1252;
}

}  // namespace qz::platform
