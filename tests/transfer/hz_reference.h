// The two HZ decoders written out plainly, one rule a line in the order
// the library's documentation gives them: the reference the fuzz target
// compares Conv_HZ_To_Internal_Str and Conv_HZ_To_GB_Str with. A GB
// character cut off by the end of the input, and a run never closed while
// Big5 is current, are the library's own choice: there the reference
// gives nullopt and nothing is compared.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "qzdbcs32.h"

namespace hz_reference {

using Bytes = std::vector<unsigned char>;

// Conv_HZ_To_Internal_Str over the len bytes of text.
inline std::optional<Bytes> Internal(const Bytes &text) {
  Bytes out;
  const long len = static_cast<long>(text.size());
  if (len <= 0) return out;
  auto at = [&](long i) { return text[static_cast<std::size_t>(i)]; };
  bool gb = false, pairs = false;
  long start = -1, end = -1;
  long n = 0;
  while (n < len) {
    const bool two = n < len - 1;
    if (!gb) {
      const unsigned char b = at(n);
      if (b == '~' && two && at(n + 1) == '~') {
        out.push_back('~');
        n += 2;
      } else if (b == '~' && two && at(n + 1) == '{') {
        gb = true;
        if (start < 0) start = static_cast<long>(out.size());
        n += 2;
      } else if (b == '~' && two && (at(n + 1) == '\r' || at(n + 1) == '\n')) {
        const bool three = n < len - 2;
        n += three && (at(n + 1) == '\r' || at(n + 2) == '\n') ? 3 : 2;
      } else {
        out.push_back(b);
        ++n;
      }
    } else if (two && at(n) == '~' && at(n + 1) == '}') {
      gb = false;
      end = static_cast<long>(out.size());
      n += 2;
    } else {
      if (!two) return std::nullopt;  // a GB character cut off
      out.push_back(static_cast<unsigned char>(at(n) | 0x80));
      out.push_back(static_cast<unsigned char>(at(n + 1) | 0x80));
      pairs = true;
      n += 2;
    }
  }
  if (pairs && GetDBCoding() == DBCODE_BIG5 && start >= 0) {
    if (end < start) return std::nullopt;  // no run closed
    out.push_back(0);
    Conv_GB_To_Big5_Str(out.data() + start, out.data() + end);
    out.pop_back();
  }
  return out;
}

// Conv_HZ_To_GB_Str over at most len bytes of text (stopping at a zero).
inline std::optional<Bytes> Loose(const Bytes &text, bool keep) {
  Bytes out;
  const long len = static_cast<long>(text.size());
  if (len <= 0) return out;
  auto at = [&](long i) { return text[static_cast<std::size_t>(i)]; };
  bool gb = false, eight = false;
  long n = 0;
  while (n < len) {
    if (static_cast<long>(out.size()) >= len || at(n) == 0) break;
    const bool two = n < len - 1;
    if (at(n) == '~' && n > 0 && at(n - 1) == '}' && two &&
        (at(n + 1) == '\n' || at(n + 1) == '\r' || at(n + 1) == 0)) {
      if (keep) out.push_back('~');
      ++n;
      continue;
    }
    if (!gb) {
      if (two && ((at(n) == '~' && at(n + 1) == '{') || (at(n) == 0x7B && at(n + 1) == 0x7E))) {
        gb = true;
        if (keep) {
          out.push_back('~');
          out.push_back('{');
        }
        eight = false;
        n += 2;
      } else {
        out.push_back(at(n));
        ++n;
      }
      continue;
    }
    if (at(n) == '}' || (at(n) == '~' && two && at(n + 1) == '}')) {
      gb = false;
      if (keep) {
        out.push_back('~');
        out.push_back('}');
      }
      n += n == len - 1 ? 1 : 2;
      continue;
    }
    const unsigned char c = at(n);
    if (c > 0xA0) eight = true;
    if (eight && c <= 0xA0) {
      out.push_back(c);
      ++n;
      continue;
    }
    if (!two) return std::nullopt;  // a GB character cut off
    int lead = c | 0x80, trail = at(n + 1) | 0x80;
    if (GetDBCoding() == DBCODE_BIG5) Conv_GB_To_Big5_Char(&lead, &trail);
    out.push_back(static_cast<unsigned char>(lead & 0xFF));
    out.push_back(static_cast<unsigned char>(trail & 0xFF));
    n += 2;
  }
  return out;
}

}  // namespace hz_reference
