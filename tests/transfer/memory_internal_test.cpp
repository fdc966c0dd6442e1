// The output-writability service behind Conv_HZ_To_GB_Str.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/platform.h"

namespace {

TEST(AreaWritable, NullIsNotWritable) {
  EXPECT_FALSE(qz::platform::IsAreaWritable(nullptr, 1));
  EXPECT_FALSE(qz::platform::IsAreaWritable(nullptr, 2));
}

TEST(AreaWritable, OwnMemoryIsWritable) {
  unsigned char stack[2] = {};
  EXPECT_TRUE(qz::platform::IsAreaWritable(stack, 2));
  // A length of zero counts as writable when the pointer is valid.
  EXPECT_TRUE(qz::platform::IsAreaWritable(stack, 0));
  // Unless it starts on a page boundary, a block of 4096 bytes spans two 4 KB pages.
  auto heap = std::make_unique<unsigned char[]>(4096);
  EXPECT_TRUE(qz::platform::IsAreaWritable(heap.get(), 4096));
}

#if !defined(_WIN32)
TEST(AreaWritable, RangeWrappingTheAddressSpaceIsNotWritable) {
  // Two is the smallest length that wraps here: the second byte would lie at UINTPTR_MAX + 1,
  // which is address 0.
  void *last = reinterpret_cast<void *>(UINTPTR_MAX);
  EXPECT_FALSE(qz::platform::IsAreaWritable(last, 2));
}
#else
TEST(AreaWritable, ConstantDataIsNotWritable) {
  // A string literal lives in the read-only data section of the program.
  static const char kReadOnly[] = "read-only";
  // The cast only satisfies the parameter type; the array's pages stay read-only.
  EXPECT_FALSE(qz::platform::IsAreaWritable(const_cast<char *>(kReadOnly), 2));
}
#endif

}  // namespace
