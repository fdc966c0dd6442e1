// Table files the project generates end with a trailer that names the
// table and carries a checksum of everything before it:
//
//   offset from the trailer's start   bytes
//   0   8   "QZTABLE1" (the trailer's form; another form is another magic)
//   8   4   length of the content before the trailer, little-endian
//   12  4   CRC-32 of that content (the zlib/IEEE polynomial), little-endian
//   16  16  the table's file name in ASCII ("QZUC2GB.TAB"), zero-padded
//
// The trailer lies after the layout the fixed routines read, and they stop
// at its start (LayoutSize), so they take a file with or without it alike. The conversion API and the tool read a
// table only through LoadCheckedTable, which refuses a file without the
// trailer, of another table, cut short or damaged, with a message naming
// the file. tools/tablesum/tablesum.py writes and checks the same trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::tables {

inline constexpr std::size_t kTrailerBytes = 32;
inline constexpr std::size_t kTrailerNameBytes = 16;
inline constexpr char kTrailerMagic[] = "QZTABLE1";  // 8 bytes, no terminator stored
// The largest table file read (the largest generated one is a few
// hundred KB).
inline constexpr std::size_t kLargestTable = std::size_t{16} << 20;

// CRC-32 (zlib's crc32) of size bytes, continuing from crc.
std::uint32_t Crc32(const unsigned char *bytes, std::size_t size, std::uint32_t crc = 0);

enum class TableCheck {
  kGood,
  kNoTrailer,     // no trailer: not a table file of ours, or cut short
  kOtherTable,    // a good trailer naming another table
  kWrongLength,   // the trailer's length is not the content's
  kWrongChecksum  // the content was changed
};

// Checks the whole file's bytes as table `name` (a file name such as
// "QZB2G.TAB", compared without regard to ASCII case; null: any name).
// On kGood, *content_size (if not null) is the size of the content before
// the trailer.
TableCheck CheckTable(const unsigned char *bytes, std::size_t size, const char *name,
                      std::size_t *content_size = nullptr);

// The size of the layout before a trailer of this form (magic and length
// agree; the checksum is not computed), else size: what the fixed routines
// may read of a file, so that they read a file with a trailer exactly as
// one without (an entry past the layout gives what it always gave, never a
// byte of the trailer).
std::size_t LayoutSize(const unsigned char *bytes, std::size_t size);

// The trailer for content of table `name` (at most 15 characters).
std::vector<unsigned char> MakeTrailer(const unsigned char *content, std::size_t size,
                                       const char *name);

// What is wrong, in a few words ("checksum mismatch: the file is
// damaged"); empty for kGood.
const char *DescribeCheck(TableCheck check);

// Reads the table file at path (a regular file only: a FIFO, a device or a
// directory is refused without blocking) and checks it as table `name`.
// On success content holds the content without the trailer and true is
// returned. Otherwise false, and message says what is wrong and names the
// file, for example
//   table file '/usr/share/qzdbcs32/QZUC2GB.TAB' is refused (checksum
//   mismatch: the file is damaged); reinstall it
bool LoadCheckedTable(const char *path, const char *name, std::vector<unsigned char> *content,
                      std::string *message);

// The same for table `name` in directory dir ("dir/name").
bool LoadCheckedTableFrom(const std::string &dir, const char *name,
                          std::vector<unsigned char> *content, std::string *message);

}  // namespace qz::tables
