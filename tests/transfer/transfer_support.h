// Helpers shared by the transfer tests: byte strings, cases, the encoder
// driven in a loop as a mail sender would.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "exact_buffer.h"
#include "qzdbcs32.h"

using Bytes = std::string;

struct Literal {
  const char *data;
  int size;
  Bytes bytes() const { return Bytes(data, static_cast<std::size_t>(size)); }
};

struct ByteCase {
  Literal input;
  Literal expected;
};

inline Bytes Hex(std::string_view bytes) {
  std::string s;
  char part[4];
  for (unsigned char c : bytes) {
    std::snprintf(part, sizeof part, "%02X ", c);
    s += part;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

inline Bytes Of(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.push_back(static_cast<char>(v));
  return b;
}

inline Bytes Repeat(const Bytes &unit, int times) {
  Bytes b;
  for (int i = 0; i < times; ++i) b += unit;
  return b;
}

// text followed by a zero byte, in a buffer of exactly that size.
inline ExactBuffer<> Terminated(const Bytes &text) {
  ExactBuffer<> b(text.size() + 1);
  if (!text.empty()) std::memcpy(b.data(), text.data(), text.size());
  b[text.size()] = 0;
  return b;
}

// Whether the GB/Big5 table can be loaded here (the Big5 cases need it).
inline bool GbBig5TableAvailable() {
  int lead = 0xD6, trail = 0xD0;
  return Conv_GB_To_Big5_Char(&lead, &trail) != 0;
}

// Encodes all of source with Conv_CurrentCode_To_7Bit through an output
// buffer of exactly size bytes, calling again from the returned position
// until everything is consumed; folding passes -size. Checks the bounds of
// every call.
inline Bytes EncodeAll(int coding, const Bytes &source, int size, bool folding) {
  ExactBuffer<> src = Terminated(source);
  ExactBuffer<> dst(static_cast<std::size_t>(size));
  const unsigned char *pos = src.data();
  const unsigned char *end = src.data() + source.size();
  Bytes out;
  int calls = 0;
  while (pos < end) {
    int inout = folding ? -size : size;
    const unsigned char *next =
        Conv_CurrentCode_To_7Bit(coding, pos, static_cast<int>(end - pos), dst.data(), &inout);
    EXPECT_GE(inout, 0);
    EXPECT_LT(inout, size);
    if (inout < 0 || inout >= size) break;
    EXPECT_EQ(dst[static_cast<std::size_t>(inout)], 0);
    EXPECT_GT(next, pos) << "no progress at offset " << (pos - src.data());
    EXPECT_LE(next, end);
    if (next <= pos || next > end || ++calls > 1000000) break;
    out.append(dst.chars(), static_cast<std::size_t>(inout));
    pos = next;
  }
  return out;
}
