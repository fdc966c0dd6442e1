// Builds small table files in the QZB2G.TAB layout for tests: everything
// the substitutes unless set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TableImage {
 public:
  static constexpr std::size_t kBlock = 28960;
  static constexpr std::size_t kB2GAt = 128 + kBlock;
  static constexpr std::size_t kOffsetsAt = 128 + 16920;
  static constexpr std::size_t kAreaAt = 128 + 17432;

  TableImage() : bytes_(kB2GAt + kBlock, 0) {
    Put(126, static_cast<std::uint16_t>(kB2GAt));
    for (int i = 0; i < 8460; ++i) Put(128 + 2 * i, Stored(0xA1BC));
    for (int i = 0; i < 14480; ++i) Put(kB2GAt + 2 * i, Stored(0xA1F5));
  }

  static std::uint16_t Stored(int code) { return static_cast<std::uint16_t>((code - 0x3F3F) & 0xFFFF); }
  static int GBWord(int code) { return ((code >> 8) - 0xA1) * 94 + ((code & 0xFF) - 0xA1); }
  static int Big5Word(int code) {
    int trail = code & 0xFF;
    return ((code >> 8) - 0xA1) * 157 + (trail <= 0x7E ? trail - 0x40 : 63 + trail - 0xA1);
  }

  // GB code -> one Big5 code.
  void SetGB(int gb, int big5) { Put(128 + 2 * GBWord(gb), Stored(big5)); }
  // GB code -> candidate entry k (stored without bias).
  void SetGBEntry(int gb, int k) { Put(128 + 2 * GBWord(gb), static_cast<std::uint16_t>(k)); }
  // Big5 code -> GB code.
  void SetBig5(int big5, int gb) { Put(kB2GAt + 2 * Big5Word(big5), Stored(gb)); }
  void SetBig5Stored(int index, std::uint16_t stored) { Put(kB2GAt + 2 * index, stored); }
  void SetGBStored(int index, std::uint16_t stored) { Put(128 + 2 * index, stored); }

  // Lays the entries out one after another from the start of the
  // candidate area; the offsets of entries past them close the last one.
  void SetEntries(const std::vector<std::vector<std::uint8_t>> &entries) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < 256; ++k) {
      Put(kOffsetsAt + 2 * k, static_cast<std::uint16_t>(at));
      if (k < entries.size()) {
        for (std::uint8_t b : entries[k]) bytes_[kAreaAt + at++] = b;
      }
    }
  }
  void SetEntryOffset(int k, std::uint16_t offset) { Put(kOffsetsAt + 2 * k, offset); }
  void SetAreaByte(std::size_t at, std::uint8_t b) { bytes_[kAreaAt + at] = b; }
  void SetBig5BlockOffset(std::uint16_t offset) { Put(126, offset); }

  std::vector<std::uint8_t> &bytes() { return bytes_; }
  const std::vector<std::uint8_t> &bytes() const { return bytes_; }

  // Writes the first size bytes (all when size is npos).
  bool Write(const std::string &path, std::size_t size = std::string::npos) const {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::size_t n = size < bytes_.size() ? size : bytes_.size();
    bool ok = std::fwrite(bytes_.data(), 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
  }

 private:
  void Put(std::size_t at, std::uint16_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v & 0xFF);
    bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  std::vector<std::uint8_t> bytes_;
};

// The worked example of the candidate choice: GB 0xB7A2 with the Big5
// candidates 0xB56F and 0xBE76; candidate 2 after GB 0xCDB7 or before GB
// 0xD0CD.
inline const std::vector<std::uint8_t> kFaEntry = {0x76, 0x6F, 0x7F, 0x76, 0x02,
                                                   0x8E, 0xB7, 0x3D, 0x91, 0xCD};
