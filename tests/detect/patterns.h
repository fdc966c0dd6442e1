// Short patterns for building detector inputs: a unit of bytes repeated,
// ASCII text, and their concatenation.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "exact_buffer.h"

using Bytes = std::vector<unsigned char>;

// unit repeated times times.
inline Bytes Rep(int times, std::initializer_list<int> unit) {
  Bytes out;
  for (int i = 0; i < times; ++i)
    for (int b : unit) out.push_back(static_cast<unsigned char>(b));
  return out;
}
inline Bytes One(std::initializer_list<int> unit) { return Rep(1, unit); }
inline Bytes Ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The bytes in a heap block of exactly bytes.size() + extra bytes, the extra
// ones holding fill.
inline ExactBuffer<> Exact(const Bytes &bytes, std::size_t extra = 0, unsigned char fill = 0) {
  ExactBuffer<> buf(bytes.size() + extra);
  for (std::size_t i = 0; i < bytes.size(); ++i) buf[i] = bytes[i];
  for (std::size_t i = bytes.size(); i < bytes.size() + extra; ++i) buf[i] = fill;
  return buf;
}

inline std::string Hex(const Bytes &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out.size() > 120 ? out.substr(0, 117) + "..." : out;
}
