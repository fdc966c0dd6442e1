// Finding, reading and checking the conversion API's table files. A file
// is read once per process and path (a regular file only, its checksum
// trailer checked: src/tables/table_file.h), and stays in memory,
// read-only, for every converter that uses it.
#include "convert/tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "convert/utf.h"
#include "platform/data_files.h"
#include "tables/table_file.h"

namespace qz::convert {
namespace {

constexpr char kMagic[8] = {'Q', 'Z', 'C', 'V', 'T', 'A', 'B', '1'};

struct FreeDeleter {
  void operator()(void *p) const { std::free(p); }
};

struct Loaded {
  std::string path;
  std::vector<unsigned char> bytes;  // the content; entries are used in place
  CodingData data;
  bool parsed = false;               // a conversion table, read into data
  // data's pair tables (for the straight paths of decoders), each made
  // when a decoder first asks for it.
  std::unique_ptr<std::uint16_t[], FreeDeleter> pair_utf16;
  std::unique_ptr<std::uint32_t[], FreeDeleter> pair_utf8;
};

std::mutex &CacheLock() {
  static std::mutex lock;
  return lock;
}
std::vector<std::unique_ptr<Loaded>> &Cache() {
  static std::vector<std::unique_ptr<Loaded>> cache;
  return cache;
}

void SetError(qz_error *error, int result, const std::string &message) {
  if (error == nullptr) return;
  error->result = result;
  std::snprintf(error->message, sizeof error->message, "%s", message.c_str());
}

// Reads the sections of a file into data; false when the file is damaged.
// The entries are read in place, so the platform's byte order must be the
// files' (little-endian; every target of the library is).
bool Parse(const unsigned char *p, std::size_t size, CodingData *data, std::string *why) {
  if (size < 12 || std::memcmp(p, kMagic, sizeof kMagic) != 0) {
    *why = "not a conversion table (no QZCVTAB1 header)";
    return false;
  }
  std::uint32_t count = Load32LE(p + 8);
  if (count > 64 || 12 + 12ull * count > size) {
    *why = "section list runs past the end of the file";
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char *entry = p + 12 + 12 * i;
    std::uint32_t offset = Load32LE(entry + 4), length = Load32LE(entry + 8);
    if (offset > size || length > size - offset || offset % 4 != 0) {
      *why = "a section lies outside the file";
      return false;
    }
    const unsigned char *at = p + offset;
    auto tag = [&](const char *t) { return std::memcmp(entry, t, 4) == 0; };
    auto words = [&](std::size_t bytes) { return reinterpret_cast<const std::uint32_t *>(at + bytes); };
    if (tag("GRID") || tag("GRD3")) {
      Grid &g = tag("GRID") ? data->grid : data->grid3;
      if (length < 4) {
        *why = "a grid section too short";
        return false;
      }
      g.lead_first = at[0];
      g.lead_last = at[1];
      g.trail_first = at[2];
      g.trail_last = at[3];
      if (g.lead_last < g.lead_first || g.trail_last < g.trail_first) {
        *why = "a grid with its ranges reversed";
        return false;
      }
      g.width = static_cast<std::uint32_t>(g.trail_last - g.trail_first + 1);
      std::size_t cells = static_cast<std::size_t>(g.lead_last - g.lead_first + 1) * g.width;
      if (length != 4 + 4 * cells) {
        *why = "a grid section of the wrong size";
        return false;
      }
      g.entries = words(4);
    } else if (tag("HIGH")) {
      if (length != 128 * 4) {
        *why = "a single-byte section of the wrong size";
        return false;
      }
      data->high = words(0);
    } else if (tag("BMP ")) {
      if (length != 65536 * 2) {
        *why = "a BMP section of the wrong size";
        return false;
      }
      data->bmp = reinterpret_cast<const std::uint16_t *>(at);
    } else if (tag("SUPP")) {
      if (length % sizeof(SupplementaryEntry) != 0) {
        *why = "a supplementary section of the wrong size";
        return false;
      }
      data->supplementary = reinterpret_cast<const SupplementaryEntry *>(at);
      data->supplementary_count = length / sizeof(SupplementaryEntry);
    } else if (tag("PAIR")) {
      if (length % sizeof(PairEntry) != 0) {
        *why = "a pair section of the wrong size";
        return false;
      }
      data->pairs = reinterpret_cast<const PairEntry *>(at);
      data->pair_count = length / sizeof(PairEntry);
    } else if (tag("RNGS")) {
      if (length % sizeof(RangeEntry) != 0 || length == 0) {
        *why = "a range section of the wrong size";
        return false;
      }
      data->ranges = reinterpret_cast<const RangeEntry *>(at);
      data->range_count = length / sizeof(RangeEntry);
    } else if (tag("STMP")) {
      data->stamp = reinterpret_cast<const char *>(at);
      data->stamp_length = length;
    }
  }
  if (data->grid.entries == nullptr || data->bmp == nullptr) {
    *why = "no grid or no BMP section";
    return false;
  }
  // Every pair a grid names must exist.
  for (const Grid *g : {&data->grid, &data->grid3}) {
    if (g->entries == nullptr) continue;
    std::size_t cells = static_cast<std::size_t>(g->lead_last - g->lead_first + 1) * g->width;
    for (std::size_t i = 0; i < cells; ++i) {
      std::uint32_t e = g->entries[i];
      if ((e & kPairFlag) != 0 ? (e & ~kPairFlag) >= data->pair_count : e > 0x10FFFF) {
        *why = "a grid entry out of range";
        return false;
      }
    }
  }
  return true;
}

// The straight paths' tables of the grid (tables.h) that are asked for
// and not made yet; false when out of memory. They come zeroed from
// calloc, which for tables this large takes fresh pages from the system
// without writing them, and only the entries of characters are written:
// the pages of words that are no pair of the coding are never touched
// (reading one maps the system's zero page), and on a machine where each
// new page costs microseconds that is half of them or more.
bool MakePairTables(Loaded *loaded, PairTables wanted) {
  const bool utf16 = (wanted & kPairUtf16) != 0 && !loaded->pair_utf16;
  const bool utf8 = (wanted & kPairUtf8) != 0 && !loaded->pair_utf8;
  if (utf16) {
    loaded->pair_utf16.reset(static_cast<std::uint16_t *>(std::calloc(65536, sizeof(std::uint16_t))));
    if (!loaded->pair_utf16) return false;
  }
  if (utf8) {
    loaded->pair_utf8.reset(static_cast<std::uint32_t *>(std::calloc(65536, sizeof(std::uint32_t))));
    if (!loaded->pair_utf8) return false;
  }
  if (!utf16 && !utf8) return true;
  // Trail by trail, so that the entries are written in the order they lie.
  const Grid &g = loaded->data.grid;
  for (unsigned trail = g.trail_first; trail <= g.trail_last; ++trail) {
    for (unsigned lead = g.lead_first; lead <= g.lead_last; ++lead) {
      const std::uint32_t e = g.At(lead, trail);
      if (e == 0 || (e & kPairFlag) != 0 || e >= 0x10000) continue;
      const std::size_t word = lead | trail << 8;
      if (utf16) loaded->pair_utf16[word] = static_cast<std::uint16_t>(e);
      if (utf8) {
        std::uint8_t bytes[4] = {0, 0, 0, 0};
        const unsigned n = PutUtf8(e, bytes);
        loaded->pair_utf8[word] = static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
                                  static_cast<std::uint32_t>(n) << 24;
      }
    }
  }
  // Only the new ones: converters of other threads may be reading the
  // others (each converter reads only tables made before it was opened).
  if (utf16) loaded->data.pair_utf16 = loaded->pair_utf16.get();
  if (utf8) loaded->data.pair_utf8 = loaded->pair_utf8.get();
  return true;
}

std::string Directory(const char *table_dir, std::string *source) {
  if (table_dir != nullptr && table_dir[0] != '\0') {
    *source = "the table directory option";
    return table_dir;
  }
  const char *env = std::getenv("QZCONV_TABLES");
  if (env != nullptr && env[0] != '\0') {
    *source = "$QZCONV_TABLES";
    return env;
  }
  *source = "the library's data directory";
  return platform::LibraryDataDirectory();
}

}  // namespace

const CodingData &NoTables() {
  static const CodingData none{};
  return none;
}

namespace {

// A checked table file of the table directory, loaded once: its content,
// or null with error filled.
Loaded *LoadFile(const char *name, const char *table_dir, qz_error *error) {
  std::string source;
  std::string dir = Directory(table_dir, &source);
  if (dir.empty()) {
    SetError(error, QZ_ERR_TABLE,
             std::string("table file ") + name + " not found: " + source + " is unknown");
    return nullptr;
  }
  std::string path = dir;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  path += name;

  std::lock_guard<std::mutex> hold(CacheLock());
  for (const auto &loaded : Cache())
    if (loaded->path == path) return loaded.get();

  auto loaded = std::make_unique<Loaded>();
  loaded->path = path;
  std::string message;
  if (!tables::LoadCheckedTable(path.c_str(), name, &loaded->bytes, &message)) {
    SetError(error, QZ_ERR_TABLE, message + " (looked in " + source + ")");
    return nullptr;
  }
  const std::string where = path + " (from " + source + ")";
  // Conversion tables are read into their sections here; other files
  // (QZB2G.TAB) are their users' to read.
  if (loaded->bytes.size() >= 8 && std::memcmp(loaded->bytes.data(), kMagic, sizeof kMagic) == 0) {
    std::string why;
    if (!Parse(loaded->bytes.data(), loaded->bytes.size(), &loaded->data, &why)) {
      SetError(error, QZ_ERR_TABLE, "table file damaged (" + why + "): " + where);
      return nullptr;
    }
    loaded->parsed = true;
  }
  Cache().push_back(std::move(loaded));
  return Cache().back().get();
}

}  // namespace

const CodingData *LoadTables(const char *name, const char *table_dir, qz_error *error,
                             PairTables pairs) {
  Loaded *loaded = LoadFile(name, table_dir, error);
  if (loaded == nullptr) return nullptr;
  if (!loaded->parsed) {
    SetError(error, QZ_ERR_TABLE, std::string("not a conversion table: ") + loaded->path);
    return nullptr;
  }
  // Only the straight paths of decoders read the pair tables, each its
  // own: a coding that is only written (UTF-8 to GBK), or decoded into
  // another coding, never makes them.
  if (pairs != kNoPairs) {
    std::lock_guard<std::mutex> hold(CacheLock());
    if (!MakePairTables(loaded, pairs)) {
      SetError(error, QZ_ERR_MEMORY, "out of memory");
      return nullptr;
    }
  }
  return &loaded->data;
}

const std::vector<unsigned char> *LoadTableFile(const char *name, const char *table_dir,
                                                qz_error *error) {
  Loaded *loaded = LoadFile(name, table_dir, error);
  return loaded == nullptr ? nullptr : &loaded->bytes;
}

}  // namespace qz::convert
