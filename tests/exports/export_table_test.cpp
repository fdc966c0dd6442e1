// The export table as a caller sees it: every listed routine resolves by
// name (and, on Windows, by ordinal to the same address); empty slots
// resolve to nothing; the stdcall routines leave the stack balanced.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "platform/testing.h"

namespace {

struct ExportSlot {
  int ordinal;
  const char *name;  // nullptr: an empty slot
  int is_stdcall;
  int argument_bytes;
};

const ExportSlot kSlots[] = {
#include "export_table.inc"
};

#if defined(_WIN32)
const char *const kLibraryPath = "QZDBCS32.DLL";
#else
const char *const kLibraryPath = QZ_SHARED_LIBRARY_PATH;
#endif

class ExportTable : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = qz::platform::testing::LoadLibraryFile(kLibraryPath);
    ASSERT_NE(library_, nullptr) << "cannot load " << kLibraryPath;
  }
  void TearDown() override { qz::platform::testing::FreeLibraryFile(library_); }
  void *library_ = nullptr;
};

TEST_F(ExportTable, TableHasTheFixedSlots) {
  ASSERT_EQ(sizeof(kSlots) / sizeof(kSlots[0]), 101u);
  EXPECT_EQ(kSlots[0].ordinal, 101);
  EXPECT_EQ(kSlots[100].ordinal, 201);
}

TEST_F(ExportTable, EveryListedRoutineResolvesByName) {
  for (const ExportSlot &slot : kSlots) {
    if (slot.name == nullptr) continue;
    EXPECT_NE(qz::platform::testing::FindExportByName(library_, slot.name), nullptr) << slot.name;
  }
}

#if defined(_WIN32)
TEST_F(ExportTable, OrdinalsReachTheSameRoutinesAsNames) {
  for (const ExportSlot &slot : kSlots) {
    void *by_ordinal = qz::platform::testing::FindExportByOrdinal(library_, slot.ordinal);
    if (slot.name == nullptr) {
      EXPECT_EQ(by_ordinal, nullptr) << "slot " << slot.ordinal << " should be empty";
      continue;
    }
    EXPECT_NE(by_ordinal, nullptr) << slot.ordinal;
    EXPECT_EQ(by_ordinal, qz::platform::testing::FindExportByName(library_, slot.name))
        << slot.name << " at " << slot.ordinal;
  }
}

TEST_F(ExportTable, DecoratedNamesAreNotExported) {
  for (const char *name : {"_GetDBCoding", "DBCS2Unicode@20", "_DBCS2Unicode@20",
                           "Unicode2DBCS@20", "_Unicode2DBCS@20"})
    EXPECT_EQ(qz::platform::testing::FindExportByName(library_, name), nullptr) << name;
}

// Calls fn with five 32-bit arguments pushed on the stack and returns how
// far the stack pointer moved across the call: 0 when the routine removed
// its arguments itself (stdcall), -20 when it left them to the caller.
int CallWithFiveArguments(void *fn, const std::uint32_t (&args)[5], int *result) {
  int moved, r;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "pushl 16(%[a])\n\t"
      "pushl 12(%[a])\n\t"
      "pushl 8(%[a])\n\t"
      "pushl 4(%[a])\n\t"
      "pushl (%[a])\n\t"
      "call *%[f]\n\t"
      "movl %%esp, %%ecx\n\t"
      "subl %%esi, %%ecx\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(r), "=c"(moved)
      : [f] "b"(fn), [a] "D"(args)
      : "esi", "edx", "memory", "cc");
  *result = r;
  return moved;
}

TEST_F(ExportTable, StdcallRoutinesRemoveTheirArguments) {
  for (const ExportSlot &slot : kSlots) {
    if (slot.name == nullptr || !slot.is_stdcall) continue;
    ASSERT_EQ(slot.argument_bytes, 20) << slot.name;
    void *fn = qz::platform::testing::FindExportByName(library_, slot.name);
    ASSERT_NE(fn, nullptr);
    // An empty conversion: coding GB, source count 0, a destination with
    // room for its terminator and marks.
    unsigned char bytes[8] = {0};
    unsigned short units[4] = {0};
    std::uint32_t args[5] = {1, 0, 0, 0, 0};
    if (std::string_view(slot.name) == "DBCS2Unicode") {
      args[1] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(bytes));
      args[3] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(units));
      args[4] = 2;
    } else {
      args[1] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(units));
      args[3] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(bytes));
      args[4] = 4;
    }
    int result = -1;
    EXPECT_EQ(CallWithFiveArguments(fn, args, &result), 0) << slot.name << " did not pop 20 bytes";
  }
}
#endif

}  // namespace
