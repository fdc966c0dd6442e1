// The conversion API's converters, between any two codings with any flags:
// with the replace and skip policies the same input gives the same output,
// the same issues (offset, length, bytes, kind, action) and the same counts
// whether it is converted in one call or fed in random chunks into random
// small output buffers (an issue covers exactly its bad bytes, which are
// the input's at its offset); every call stays inside its buffers (exact-size
// blocks), takes no more than it was given, and one call's output fits
// qz_max_output. With the stop policy a converter stops at the first issue
// the skip policy meets, having written what the skip policy wrote before
// it. From UTF-16LE (the straight paths into each coding) the output and
// issues are those of the same text from UTF-16BE. Converters are opened
// once and reset for each run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "qzconv.h"

namespace {

void Check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

struct Seen {
  std::vector<qz_issue> issues;
};
Seen *Current = nullptr;

void QZCONV_CALL OnIssue(void *, const qz_issue *issue) {
  if (Current != nullptr) Current->issues.push_back(*issue);
}

qz_converter *Converter(int from, int to, int policy, unsigned flags) {
  // Closed at exit, so that the leak check sees nothing left.
  struct Open : std::map<std::tuple<int, int, int, unsigned>, qz_converter *> {
    ~Open() {
      for (auto &entry : *this) qz_close(entry.second);
    }
  };
  static Open open;
  auto key = std::make_tuple(from, to, policy, flags);
  auto it = open.find(key);
  if (it != open.end()) return it->second;
  qz_options options;
  qz_options_init(&options);
  options.policy = policy;
  options.flags = flags;
  options.on_issue = OnIssue;
  options.table_dir = QZ_FUZZ_TABLE_DIR;
  qz_error error;
  qz_converter *c = qz_open_index(from, to, &options, &error);
  if (c == nullptr)
    Check(error.result != QZ_OK && error.message[0] != '\0', "open failed without a reason");
  open[key] = c;
  return c;
}

struct Result {
  std::vector<unsigned char> out;
  Seen seen;
  qz_stats stats{};
};

bool SameIssue(const qz_issue &a, const qz_issue &b) {
  return a.offset == b.offset && a.length == b.length && a.code_point == b.code_point &&
         a.kind == b.kind && a.action == b.action &&
         std::memcmp(a.bytes, b.bytes, a.length < 8 ? a.length : 8) == 0;
}

// Feeds [data, data + n) split at the given cuts, into output blocks of
// the given sizes in turn (0: qz_max_output of the piece).
Result Run(qz_converter *c, const unsigned char *data, std::size_t n,
           const std::vector<std::size_t> &cuts, const std::vector<std::size_t> &rooms) {
  Result r;
  qz_reset(c);
  Current = &r.seen;
  std::size_t begin = 0, turn = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t end = k < cuts.size() ? cuts[k] : n;
    const bool final = k == cuts.size();
    auto piece = ExactCopy(data + begin, end - begin);
    std::size_t at = 0;
    for (int guard = 0;; ++guard) {
      Check(guard < 1 << 20, "no progress");
      std::size_t room = rooms.empty() ? 0 : rooms[turn++ % rooms.size()];
      if (room == 0) room = qz_max_output(c, end - begin - at);
      if (room == 0) room = 1;
      auto out = ExactCopy(nullptr, 0, room);
      std::size_t used_in = 12345, used_out = 12345;
      const int res = qz_convert(c, piece.get() + at, end - begin - at, &used_in, out.get(), room,
                                 &used_out, final);
      Check(res == QZ_OK || res == QZ_OUTPUT_FULL || res == QZ_STOPPED, "unexpected result");
      Check(used_in <= end - begin - at && used_out <= room, "took or wrote more than it had");
      if (rooms.empty() && res == QZ_OUTPUT_FULL) Check(false, "qz_max_output was not enough");
      r.out.insert(r.out.end(), out.get(), out.get() + used_out);
      at += used_in;
      if (res == QZ_OK) {
        Check(at == end - begin, "QZ_OK before all input was taken");
        break;
      }
    }
    begin = end;
  }
  Current = nullptr;
  qz_get_stats(c, &r.stats);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  const int count = qz_coding_count();
  const int from = in.Byte() % count, to = in.Byte() % count;
  const int policy = in.Byte() % 2;  // replace or skip; stop below
  const unsigned flags = in.Byte() & 0x0F;
  const int pieces = in.Byte() % 6;
  std::vector<std::size_t> rooms;
  const int room_kinds = in.Byte() % 4;
  for (int k = 0; k < room_kinds; ++k) rooms.push_back(1 + in.Byte() % 24);
  std::vector<std::size_t> cut_seeds;
  for (int k = 0; k < pieces; ++k)
    cut_seeds.push_back(static_cast<std::size_t>(in.Byte()) << 8 | in.Byte());
  const unsigned char *text = in.rest();
  const std::size_t n = in.rest_size();

  qz_converter *c = Converter(from, to, policy, flags);
  if (c == nullptr) return 0;
  const Result whole = Run(c, text, n, {}, {});
  std::vector<std::size_t> cuts;
  for (std::size_t s : cut_seeds) cuts.push_back(n == 0 ? 0 : s % (n + 1));
  std::sort(cuts.begin(), cuts.end());
  const Result split = Run(c, text, n, cuts, rooms);

  Check(whole.out == split.out, "chunked output differs from one call's");
  if (whole.seen.issues.size() != split.seen.issues.size() ||
      std::getenv("QZ_FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr, "from %d to %d, policy %d, flags %u, %zu bytes, cuts:", from, to, policy,
                 flags, n);
    for (std::size_t cut : cuts) std::fprintf(stderr, " %zu", cut);
    std::fprintf(stderr, "\n");
    for (const Result *r : {&whole, &split})
      for (const qz_issue &i : r->seen.issues)
        std::fprintf(stderr, "  %s issue at %llu, %u bytes, kind %d, U+%04X\n",
                     r == &whole ? "one call" : "chunked ",
                     static_cast<unsigned long long>(i.offset), i.length, i.kind, i.code_point);
  }
  Check(whole.seen.issues.size() == split.seen.issues.size(), "chunked issues differ in number");
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < whole.seen.issues.size(); ++i) {
    const qz_issue &a = whole.seen.issues[i];
    const qz_issue &b = split.seen.issues[i];
    Check(SameIssue(a, b), "chunked issue differs");
    Check(a.offset >= last && a.offset + a.length <= n, "issue outside the input or out of order");
    Check(std::memcmp(a.bytes, text + a.offset, a.length < 8 ? a.length : 8) == 0,
          "issue bytes are not the input's at its offset");
    Check(a.action == policy, "issue not handled by the converter's policy");
    last = a.offset;
  }
  Check(std::memcmp(&whole.stats, &split.stats, sizeof whole.stats) == 0, "chunked counts differ");
  Check(whole.stats.input_bytes == n && whole.stats.output_bytes == whole.out.size(),
        "counts wrong");

  // From UTF-16LE the converter takes the target's straight path, which
  // must change nothing: the same text from UTF-16BE (which has none)
  // gives the same bytes and issues.
  if (from == qz_coding_find("UTF-16LE") && n % 2 == 0) {
    qz_converter *be = Converter(qz_coding_find("UTF-16BE"), to, policy, flags);
    if (be != nullptr) {
      std::vector<unsigned char> swapped(text, text + n);
      for (std::size_t k = 0; k + 1 < n; k += 2) std::swap(swapped[k], swapped[k + 1]);
      const Result general = Run(be, swapped.data(), n, {}, {});
      Check(general.out == whole.out, "output differs from the same text from UTF-16BE");
      Check(general.seen.issues.size() == whole.seen.issues.size(), "issues differ from UTF-16BE's in number");
      for (std::size_t i = 0; i < whole.seen.issues.size(); ++i) {
        const qz_issue &a = whole.seen.issues[i], &b = general.seen.issues[i];
        Check(a.offset == b.offset && a.length == b.length && a.code_point == b.code_point && a.kind == b.kind,
              "issue differs from UTF-16BE's");
      }
    }
  }

  // The stop policy: one call, up to the first issue.
  if (policy != QZ_POLICY_SKIP) return 0;
  qz_converter *stop = Converter(from, to, QZ_POLICY_STOP, flags);
  if (stop == nullptr) return 0;
  qz_reset(stop);
  Seen seen;
  Current = &seen;
  auto piece = ExactCopy(text, n);
  const std::size_t room = qz_max_output(stop, n);
  auto out = ExactCopy(nullptr, 0, room == 0 ? 1 : room);
  std::size_t used_in = 0, used_out = 0;
  const int res = qz_convert(stop, piece.get(), n, &used_in, out.get(), room, &used_out, 1);
  Current = nullptr;
  Check(used_in <= n && used_out <= room, "took or wrote more than it had");
  if (whole.seen.issues.empty()) {
    Check(res == QZ_OK && seen.issues.empty(), "stopped without an issue");
    Check(std::vector<unsigned char>(out.get(), out.get() + used_out) == whole.out,
          "stop policy wrote otherwise");
    return 0;
  }
  Check(res == QZ_STOPPED && seen.issues.size() == 1, "did not stop at the first issue");
  const qz_issue &first = whole.seen.issues[0];
  qz_issue got = seen.issues[0];
  Check(got.action == QZ_POLICY_STOP, "issue not marked as stopped");
  got.action = first.action;
  Check(SameIssue(got, first), "stopped at another issue");
  qz_issue reported;
  Check(qz_last_issue(stop, &reported) == 1 && reported.offset == first.offset,
        "qz_last_issue differs");
  // What the skip policy wrote before its first issue (the converter may
  // hold back output it has not flushed: a prefix of it).
  Check(used_out <= whole.out.size() &&
            std::equal(out.get(), out.get() + used_out, whole.out.begin()),
        "stop policy wrote otherwise before the issue");
  return 0;
}
