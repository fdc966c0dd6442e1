// Small charsets for testing the mail header decoder without the conversion
// API: us-ascii (checked), iso-8859-1 (also named x-latin) to UTF-8, utf-8
// (checked, a cut character reported as such) and x-lacking, whose every
// character the output lacks. Shared by the unit test and the fuzz target;
// include it after the decoder's header (mime_header.h).
#ifndef QZ_TESTS_MAIL_PLAIN_CHARSETS_H
#define QZ_TESTS_MAIL_PLAIN_CHARSETS_H

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace qz_test_mail {

using qzdbcs::mime::Conversion;

inline bool Named(std::string_view charset, std::string_view name) {
  if (charset.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(charset[i])) != name[i]) return false;
  return true;
}

class PlainCharsets : public qzdbcs::mime::Charsets {
 public:
  Conversion Convert(std::string_view charset, std::string_view bytes, std::string &out) override {
    if (Named(charset, "us-ascii")) {
      for (unsigned char c : bytes)
        if (c >= 0x80) return Conversion::kInvalid;
      out.append(bytes);
      return Conversion::kDone;
    }
    if (Named(charset, "iso-8859-1") || Named(charset, "x-latin")) {
      for (unsigned char c : bytes) {
        if (c < 0x80) {
          out.push_back(static_cast<char>(c));
        } else {
          out.push_back(static_cast<char>(0xC0 | (c >> 6)));
          out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
      }
      return Conversion::kDone;
    }
    if (Named(charset, "utf-8")) {
      for (std::size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t n = c < 0x80 ? 1 : c >= 0xF5 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (n == 0) return Conversion::kInvalid;
        for (std::size_t k = 1; k < n; ++k) {
          if (i + k >= bytes.size()) return Conversion::kTruncated;
          if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return Conversion::kInvalid;
        }
        i += n;
      }
      out.append(bytes);
      return Conversion::kDone;
    }
    if (Named(charset, "x-lacking")) return Conversion::kUnmappable;
    return Conversion::kUnknownCharset;
  }
};

}  // namespace qz_test_mail

#endif
