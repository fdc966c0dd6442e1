// The GB/Big5 table file "QZB2G.TAB" and its two in-memory tables.
//
// File layout (every word an unsigned 16-bit little-endian value):
//   0      126 bytes  header, never read
//   126    1 word     file offset of the Big5-to-GB block
//   128    28960      GB-to-Big5 block
//   offset 28960      Big5-to-GB block
// Character codes are stored minus 0x3F3F (mod 65536); the loader adds it
// back. The GB-to-Big5 block holds the main table (8460 words, GB leads
// 0xA1..0xFA by trails 0xA1..0xFE), the entry offset table (256 words)
// and the candidate area (11528 bytes). A main-table word of 0xFF or less
// is a candidate entry number and carries no bias.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/codespace.h"

namespace qz {

inline constexpr signed char TABLE_NOT_TRIED = 0;
inline constexpr signed char TABLE_LOADED = 1;
inline constexpr signed char TABLE_FAILED = -1;

inline constexpr long B2G_OFFSET_POSITION = 126;
inline constexpr long G2B_BLOCK_POSITION = 128;
inline constexpr int B2G_WORDS = 14480;
inline constexpr std::size_t B2G_BLOCK_BYTES = 28960;
inline constexpr std::uint16_t B2G_BIAS = 0x3F3F;

// GB-to-Big5 block regions, in words or bytes from the block start.
inline constexpr int G2B_MAIN_WORDS = 8460;
// The GB characters of the main table, and the word of each.
constexpr bool InG2BMainTable(int lead, int trail) {
  return lead >= 0xA1 && lead <= 0xFA && trail >= 0xA1 && trail <= 0xFE;
}
constexpr int G2BMainWord(int lead, int trail) { return (lead - 0xA1) * EUC_CELLS + (trail - 0xA1); }
inline constexpr std::size_t G2B_OFFSETS_AT = 16920;     // 256 words
inline constexpr std::size_t G2B_CANDIDATES_AT = 17432;  // candidate area
inline constexpr std::size_t G2B_CANDIDATE_BYTES = 11528;

// Substitutes for characters that cannot be converted.
inline constexpr std::uint16_t GB_SUBSTITUTE = 0xA1F5;    // white square in GB 2312
inline constexpr std::uint16_t BIG5_SUBSTITUTE = 0xA1BC;  // white square in Big5

extern std::uint16_t *Big5ToGBTable;
extern unsigned char *GBToBig5Block;
extern signed char Big5ToGBState;
extern signed char GBToBig5State;
extern int B2GMissingShown;

// The allocation of a table block; replaceable so that tests can make it
// fail.
extern void *(*B2GAllocate)(std::size_t size);

// Finds and opens the table file: "\name" (the root directory), the
// home directories of "Kelmar.INI" and "DORVA.INI", then the path search.
std::FILE *Conv_FindB2GFile(const char *name);
// What the loader opens the table file with: Conv_FindB2GFile, replaceable
// so that the fuzz target can hand it a file in memory.
extern std::FILE *(*B2GOpenFile)(const char *name);
// The missing-file message, at most once per process.
void Conv_ReportB2GMissing();
// Makes the table of one direction ready: target DBCODE_GB is the
// Big5-to-GB table, DBCODE_BIG5 the GB-to-Big5 block. 0 when it is in
// memory, -1 when it is not and will not be in this process.
int Conv_LoadB2GTable(int target);
// Frees whichever tables were allocated (at unload).
void Conv_FreeB2GTables();

// Reads the word at 126 of an open table file: the offset of the
// Big5-to-GB block. False when the file is too short to hold it.
bool Conv_ReadB2GOffset(std::FILE *file, long *offset);

}  // namespace qz
