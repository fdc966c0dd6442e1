// Speed of the ranked detector (qz_detect) on whole files against uchardet
// on the same files in the same run. The files are held-out real text of
// the detector's corpus in each coding (tests/detect/make_ranked_cases.py,
// run at build time into QZ_RANKED_CASES). Each benchmark answers every
// file of the coding once per iteration; bytes_per_second counts the
// files' bytes. Compare the qz_detect and uchardet rows of a coding.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <uchardet/uchardet.h>

#include "qzconv.h"

namespace {

using File = std::vector<unsigned char>;

const std::vector<File> &Files(const std::string &coding) {
  static std::map<std::string, std::vector<File>> cache;
  auto it = cache.find(coding);
  if (it != cache.end()) return it->second;
  std::vector<File> files;
  std::ifstream in(std::string(QZ_RANKED_CASES) + "/" + coding + ".files", std::ios::binary);
  unsigned char size[4];
  while (in.read(reinterpret_cast<char *>(size), 4)) {
    const std::uint32_t n = size[0] | size[1] << 8 | size[2] << 16 | static_cast<std::uint32_t>(size[3]) << 24;
    File f(n);
    in.read(reinterpret_cast<char *>(f.data()), n);
    files.push_back(std::move(f));
  }
  return cache[coding] = std::move(files);
}

std::size_t TotalBytes(const std::vector<File> &files) {
  std::size_t n = 0;
  for (const auto &f : files) n += f.size();
  return n;
}

void Ranked(benchmark::State &state, const char *coding) {
  const auto &files = Files(coding);
  qz_guess guesses[4];
  for (auto _ : state) {
    for (const auto &f : files) {
      benchmark::DoNotOptimize(qz_detect(f.data(), f.size(), guesses, 4));
      benchmark::DoNotOptimize(guesses[0].coding);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes(files)));
}

void Uchardet(benchmark::State &state, const char *coding) {
  const auto &files = Files(coding);
  uchardet_t detector = uchardet_new();
  for (auto _ : state) {
    for (const auto &f : files) {
      uchardet_reset(detector);
      uchardet_handle_data(detector, reinterpret_cast<const char *>(f.data()), f.size());
      uchardet_data_end(detector);
      benchmark::DoNotOptimize(uchardet_get_charset(detector));
    }
  }
  uchardet_delete(detector);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes(files)));
}

const char *const kCodings[] = {"UTF-8",  "UTF-16LE", "GB2312", "GBK",    "GB18030",     "HZ",
                                "BIG5",   "SHIFT_JIS", "EUC-JP", "ISO-2022-JP", "EUC-KR"};

[[maybe_unused]] const bool kRegistered = [] {
  for (const char *coding : kCodings) {
    benchmark::RegisterBenchmark((std::string("files/") + coding + "/qz_detect").c_str(), Ranked, coding);
    benchmark::RegisterBenchmark((std::string("files/") + coding + "/uchardet").c_str(), Uchardet, coding);
  }
  return true;
}();

}  // namespace
