// Whole files as bytes, for tests that make or inspect table files.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Copies bytes unchanged between a file and a vector through binary streams; neither direction
// reports failure, and a file that cannot be opened reads as empty.
inline std::vector<unsigned char> ReadFileBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path &path, const std::vector<unsigned char> &bytes) {
  // Cuts an existing file to nothing first, so 100 bytes written over a longer table leave no old
  // tail.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
