// Reads the reference files written by make_reference.py: one case a line,
// hex fields separated by spaces ("-" for an empty field), '#' comments.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;
using ReferenceRow = std::vector<Bytes>;

// Collects characters into a line and turns each finished line into one row of byte fields; a file
// that cannot be opened looks the same to the caller as one with no rows.
inline std::vector<ReferenceRow> LoadReference(const std::string &name) {
  std::vector<ReferenceRow> rows;
  std::string path = std::string(QZ_JAPANESE_REFERENCE_DIR) + "/" + name;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return rows;
  std::string line;
  auto flush = [&]() {
    if (!line.empty() && line[0] != '#') {
      // The row starts with one empty field and a space opens the next, so "82A0 -" gives {0x82,
      // 0xA0} and {}.
      ReferenceRow row(1);
      for (std::size_t i = 0; i < line.size();) {
        char c = line[i];
        if (c == ' ') {
          row.emplace_back();
          ++i;
        } else if (c == '-' || c == '\r') {
          ++i;
        } else {
          row.back().push_back(static_cast<unsigned char>(std::stoi(line.substr(i, 2), nullptr, 16)));
          i += 2;
        }
      }
      rows.push_back(row);
    }
    line.clear();
  };
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n')
      flush();
    else
      line.push_back(static_cast<char>(c));
  }
  // Adds a last line that has no newline; after a final newline the line is empty and nothing is
  // added.
  flush();
  std::fclose(f);
  return rows;
}
