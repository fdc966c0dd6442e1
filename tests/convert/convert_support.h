// Helpers for the conversion API's tests: whole conversions through a
// converter, in one call or chunk by chunk, with the issues collected.
#pragma once

#include <string>
#include <vector>

#include "qzconv.h"

namespace qztest {

struct Run {
  int result = QZ_OK;
  std::string out;
  std::vector<qz_issue> issues;
  qz_stats stats{};
};

inline void Collect(void *context, const qz_issue *issue) {
  static_cast<std::vector<qz_issue> *>(context)->push_back(*issue);
}

// Converts `in` from one coding to another: fed in chunks of `chunk`
// bytes (0: whole), the output taken through a buffer of `room` bytes.
inline Run Convert(const char *from, const char *to, const std::string &in, int policy = QZ_POLICY_REPLACE,
                   std::uint32_t flags = 0, std::size_t chunk = 0, std::size_t room = 4096) {
  Run run;
  qz_options options;
  qz_options_init(&options);
  options.policy = policy;
  options.flags = flags;
  options.on_issue = Collect;
  options.context = &run.issues;
  qz_error error;
  qz_converter *c = qz_open(from, to, &options, &error);
  if (c == nullptr) {
    run.result = error.result;
    run.out = error.message;
    return run;
  }
  std::vector<unsigned char> out(room);
  std::size_t pos = 0;
  if (chunk == 0) chunk = in.size() == 0 ? 1 : in.size();
  for (;;) {
    std::size_t n = in.size() - pos < chunk ? in.size() - pos : chunk;
    int final = pos + n == in.size();
    std::size_t used = 0, wrote = 0;
    int r = qz_convert(c, in.data() + pos, n, &used, out.data(), out.size(), &wrote, final);
    run.out.append(reinterpret_cast<const char *>(out.data()), wrote);
    pos += used;
    if (r == QZ_STOPPED || r < 0) {
      run.result = r;
      break;
    }
    if (r == QZ_OK && final && pos == in.size()) break;
  }
  qz_get_stats(c, &run.stats);
  qz_close(c);
  return run;
}

}  // namespace qztest
