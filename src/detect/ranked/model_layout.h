// The layout of the ranked detector's model (data/detect_model.bin, made by
// tools/gen_detect/gen_detect.py, which documents it): a header, then
// arrays of costs and levels one after the other. Costs are -log2 of a
// character's probability in quarter bits; a level says which coding of a
// family has a character in that cell (0: none).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qz::detect {

inline constexpr std::size_t kHeaderBytes = 16;  // "QZDETECT", u32 version, u32 payload bytes
inline constexpr std::uint32_t kFormatVersion = 1;

// Cells of each family's table: leads x trails.
inline constexpr std::size_t kGbTrails = 191;    // 0x40..0xFE
inline constexpr std::size_t kBig5Trails = 157;  // 0x40..0x7E, 0xA1..0xFE
inline constexpr std::size_t kSjisTrails = 189;  // 0x40..0xFC
inline constexpr std::size_t kGbCells = 126 * kGbTrails;      // leads 0x81..0xFE
inline constexpr std::size_t kBig5Cells = 126 * kBig5Trails;  // leads 0x81..0xFE
inline constexpr std::size_t kSjisCells = 60 * kSjisTrails;   // leads 0x81..0x9F, 0xE0..0xFC
inline constexpr std::size_t kJisCells = 94 * 94;             // rows and cells 0x21..0x7E
inline constexpr std::size_t kKrCells = 126 * kGbTrails;      // leads 0x81..0xFE, trails 0x40..0xFE
inline constexpr std::size_t kKana = 63;                      // half-width katakana 0xA1..0xDF

// Offsets into the payload.
inline constexpr std::size_t kAsciiAt = 0;
inline constexpr std::size_t kKanaAt = kAsciiAt + 128;
inline constexpr std::size_t kGb18030FourAt = kKanaAt + kKana;
inline constexpr std::size_t kSupplementaryAt = kGb18030FourAt + 1;
inline constexpr std::size_t kGbAt = kSupplementaryAt + 1;
inline constexpr std::size_t kBig5At = kGbAt + 2 * kGbCells;
inline constexpr std::size_t kSjisAt = kBig5At + 2 * kBig5Cells;
inline constexpr std::size_t kJis0208At = kSjisAt + 2 * kSjisCells;
inline constexpr std::size_t kJis0212At = kJis0208At + 2 * kJisCells;
inline constexpr std::size_t kKrAt = kJis0212At + 2 * kJisCells;
inline constexpr std::size_t kUnicodeAt = kKrAt + 2 * kKrCells;
inline constexpr std::size_t kPayloadBytes = kUnicodeAt + 65536;
inline constexpr std::size_t kModelBytes = kHeaderBytes + kPayloadBytes;

// The model file's bytes, compiled in (detect_model_data.cpp, made from
// the file at build time).
extern const unsigned char kModelFile[kModelBytes];

}  // namespace qz::detect
