// qzdbcs detect: which coding each file (or each line) is in.
//
// The ranked detector of the conversion API (qz_detect) names the coding:
// by default the best one and its confidence, with --all every coding the
// text may be in, best first, with --best only the name ("FILE: NAME", one
// line per file, for scripts). With --lines it answers for each line (the
// line fed to a streaming detector in chunks, so a line of any length takes
// bounded memory). The input is read once, in chunks.
//
// --verdicts prints instead what the library's fixed detectors say of GB,
// Big5, EUC-JP and Shift-JIS: the stateless detector over the file in
// blocks of up to 64 KiB, cut after a line end where there is one (a coding
// accepts the file when it accepts every block), and with --lines the
// positional detector over the lines, one pass and one context per coding,
// with the line number as y and the byte column as x; lines longer than
// --piece are cut into pieces on character boundaries, and a line is
// accepted when all its pieces are. Standard input is spooled to a
// temporary file when it must be read more than once.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "common.h"
#include "detect_input.h"
#include "qzconv.h"
#include "qzdbcs32.h"

namespace qzdbcs {
namespace {

constexpr int kDetected[] = {DBCODE_GB, DBCODE_BIG5, DBCODE_EUCJIS, DBCODE_SHIFTJIS};
constexpr std::size_t kCodings = sizeof kDetected / sizeof kDetected[0];
constexpr std::size_t kBlockSize = 64 * 1024;

struct DetectOptions {
  std::vector<std::string> files;
  bool lines = false;
  bool all = false;
  bool best = false;
  bool verdicts = false;
  int mode = 2;
  std::size_t piece = kBlockSize;
};

// An input that can be read from the start again.
class Source {
 public:
  Source(const std::string &path, bool rereadable) : name_(path) {
    if (path.empty() || path == "-") {
      name_ = "standard input";
      file_ = stdin;
      if (rereadable) Spool();
      return;
    }
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) throw ToolError("cannot open '" + path + "': " + std::strerror(errno));
    owned_ = true;
  }
  ~Source() {
    if (owned_) std::fclose(file_);
  }
  Source(const Source &) = delete;
  Source &operator=(const Source &) = delete;

  std::size_t Read(unsigned char *buffer, std::size_t size) {
    std::size_t n = std::fread(buffer, 1, size, file_);
    if (n < size && std::ferror(file_)) throw ToolError("error reading " + name_);
    return n;
  }
  void Rewind() {
    if (std::fseek(file_, 0, SEEK_SET) != 0) throw ToolError("cannot reread " + name_);
    std::clearerr(file_);
  }
  const std::string &name() const { return name_; }

 private:
  void Spool() {
    std::FILE *spool = std::tmpfile();
    if (spool == nullptr) throw ToolError("cannot make a temporary file for " + name_);
    std::vector<unsigned char> chunk(kChunkSize);
    for (std::size_t n; (n = Read(chunk.data(), chunk.size())) > 0;) {
      if (std::fwrite(chunk.data(), 1, n, spool) != n) {
        std::fclose(spool);
        throw ToolError("cannot spool " + name_);
      }
    }
    file_ = spool;
    owned_ = true;
    Rewind();
  }

  std::FILE *file_ = nullptr;
  bool owned_ = false;
  std::string name_;
};

// Lines seen by one pass, and those of them with a byte of 0x80 or above.
struct LineCounts {
  std::uint64_t lines = 0, accepted = 0, wide = 0, wide_accepted = 0;
};

struct FileResult {
  std::uint64_t bytes = 0, blocks = 0;
  std::uint64_t blocks_accepted[kCodings] = {};
  LineCounts lines[kCodings];
};

// The stateless detector over blocks of the whole input.
void RunStateless(Source &src, FileResult &result) {
  // One byte more than a block: the byte after a block is its trail when
  // the block ends in a lead byte, as the detector expects.
  std::vector<unsigned char> buffer(kBlockSize + 1);
  std::size_t filled = 0;
  for (;;) {
    filled += src.Read(buffer.data() + filled, buffer.size() - filled);
    const bool at_end = filled < buffer.size();
    std::size_t cut = filled;
    if (!at_end) {
      cut = kBlockSize;
      for (std::size_t i = kBlockSize; i > 0; --i) {
        if (buffer[i - 1] == '\n') {
          cut = i;
          break;
        }
      }
    } else {
      buffer[cut] = 0;
    }
    if (cut == 0 && result.blocks > 0) break;  // nothing left
    for (std::size_t c = 0; c < kCodings; ++c)
      result.blocks_accepted[c] +=
          static_cast<std::uint64_t>(DbcsIsCurrentCode(kDetected[c], buffer.data(), static_cast<int>(cut)));
    ++result.blocks;
    result.bytes += cut;
    if (at_end) break;
    std::memmove(buffer.data(), buffer.data() + cut, filled - cut);
    filled -= cut;
  }
}

// Where to cut a piece of at most limit bytes from line[0..size): the last
// character boundary of the coding at or before limit (never 0).
std::size_t PieceEnd(const unsigned char *line, std::size_t size, std::size_t limit) {
  if (size <= limit) return size;
  std::size_t p = 0;
  for (;;) {
    std::size_t step = static_cast<std::size_t>(DBCSNext(line + p) - (line + p));
    if (p + step > limit) break;
    p += step;
  }
  return p == 0 ? limit : p;
}

// The positional detector over the lines, for one coding.
void RunLines(Source &src, const DetectOptions &opt, int coding, int context, LineCounts &counts) {
  const int previous = SetDBCoding(coding);
  std::vector<unsigned char> chunk(kChunkSize);
  std::vector<unsigned char> line;
  line.reserve(opt.piece + 1);
  std::uint64_t number = 1;
  std::size_t column = 0;
  bool line_ok = true, line_started = false, line_wide = false;
  auto judge = [&](std::size_t size) {
    int y = number > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(number);
    int x = column > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(column);
    if (!DbcsIsCurrentCode2(coding, line.data(), static_cast<int>(size), x, y, context, opt.mode))
      line_ok = false;
    for (std::size_t i = 0; i < size; ++i) line_wide = line_wide || line[i] >= 0x80;
    column += size;
    line.erase(line.begin(), line.begin() + static_cast<long>(size));
    line_started = true;
  };
  auto end_line = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty()) judge(PieceEnd(line.data(), line.size(), opt.piece));
    if (!line_started) judge(0);  // an empty line is a piece of its own
    ++counts.lines;
    counts.accepted += line_ok ? 1 : 0;
    counts.wide += line_wide ? 1 : 0;
    counts.wide_accepted += line_wide && line_ok ? 1 : 0;
    ++number;
    column = 0;
    line_ok = true;
    line_started = false;
    line_wide = false;
  };
  src.Rewind();
  bool pending = false;
  for (std::size_t n; (n = src.Read(chunk.data(), chunk.size())) > 0;) {
    for (std::size_t i = 0; i < n; ++i) {
      if (chunk[i] == '\n') {
        end_line();
        pending = false;
        continue;
      }
      line.push_back(chunk[i]);
      pending = true;
      // Keep one byte beyond a piece so a carriage return or a character
      // is never split at the piece's end.
      if (line.size() > opt.piece) judge(PieceEnd(line.data(), line.size(), opt.piece));
    }
  }
  if (pending) end_line();
  SetDBCoding(previous);
}

int RunVerdicts(const DetectOptions &opt) {
  std::vector<std::string> files = opt.files;
  if (files.empty()) files.push_back("-");
  int status = kExitOk;
  int file_index = 0;
  for (const auto &path : files) {
    ++file_index;
    FileResult result;
    std::string name;
    try {
      Source src(path, opt.lines);
      name = src.name();
      RunStateless(src, result);
      if (opt.lines) {
        for (std::size_t c = 0; c < kCodings; ++c) {
          // A context of its own per file and coding, so no verdict of one
          // pass carries into the next.
          int context = 0x51000000 + file_index * 16 + static_cast<int>(c);
          RunLines(src, opt, kDetected[c], context, result.lines[c]);
        }
      }
    } catch (const ToolError &e) {
      std::fprintf(stderr, "qzdbcs: %s\n", e.what());
      status = kExitUsage;
      continue;
    }

    std::printf("%s: %" PRIu64 " bytes\n", name.c_str(), result.bytes);
    std::string accepted_by;
    for (std::size_t c = 0; c < kCodings; ++c) {
      bool stateless = result.blocks_accepted[c] == result.blocks;
      std::string verdict = stateless ? "yes" : "no";
      if (result.blocks > 1)
        verdict += " (" + std::to_string(result.blocks_accepted[c]) + " of " +
                   std::to_string(result.blocks) + " blocks)";
      std::printf("  %-6s stateless %-22s", CodingName(kDetected[c]).c_str(), verdict.c_str());
      bool lines_ok = true;
      if (opt.lines) {
        const LineCounts &l = result.lines[c];
        std::printf(" lines %" PRIu64 " of %" PRIu64 " (double-byte %" PRIu64 " of %" PRIu64 ")",
                    l.accepted, l.lines, l.wide_accepted, l.wide);
        lines_ok = 2 * l.wide_accepted >= l.wide;
      }
      std::printf("\n");
      if (stateless && lines_ok) accepted_by += " " + CodingName(kDetected[c]);
    }
    std::printf("  accepted by:%s\n", accepted_by.empty() ? " none" : accepted_by.c_str());
    if (accepted_by.empty() && status == kExitOk) status = kExitInvalidInput;
  }
  return status;
}

// ---- The ranked answer ------------------------------------------------------

// The coding's name as `qzdbcs convert -l` spells it.
std::string GuessName(int coding) {
  const char *name = qz_coding_name(coding);
  return name != nullptr ? name : "?";
}

// Prints the answer for one text (a file, or a line of it).
void PrintAnswer(const std::string &label, const qz_detector *detector, const DetectOptions &opt) {
  qz_guess guesses[32];
  std::size_t n = qz_detector_result(detector, guesses, opt.all ? std::size(guesses) : 1);
  if (n == 0) {
    // Nothing at all: every coding reads it, ASCII first.
    guesses[0] = qz_guess{QZ_ASCII, 1.0};
    n = 1;
  }
  if (opt.best) {
    std::printf("%s: %s\n", label.c_str(), GuessName(guesses[0].coding).c_str());
    return;
  }
  if (!opt.all) {
    std::printf("%s: %s (confidence %.3f)\n", label.c_str(), GuessName(guesses[0].coding).c_str(),
                guesses[0].confidence);
    return;
  }
  std::printf("%s:\n", label.c_str());
  for (std::size_t i = 0; i < n; ++i)
    std::printf("  %-12s %.3f\n", GuessName(guesses[i].coding).c_str(), guesses[i].confidence);
}

struct DetectorCloser {
  void operator()(qz_detector *d) const { qz_detector_close(d); }
};
using DetectorPtr = std::unique_ptr<qz_detector, DetectorCloser>;

void RankFile(const std::string &path, const DetectOptions &opt) {
  InputFile in(path);
  DetectorPtr detector(qz_detector_open());
  if (!detector) throw ToolError("out of memory");
  std::vector<unsigned char> chunk(kChunkSize);
  if (!opt.lines) {
    for (std::size_t n; (n = in.Read(chunk.data(), chunk.size())) > 0;)
      qz_detector_feed(detector.get(), chunk.data(), n);
    PrintAnswer(in.name(), detector.get(), opt);
    return;
  }
  // Line by line: each line (without its line feed) fed as it comes.
  std::uint64_t line = 1;
  bool pending = false;  // bytes of a line not answered yet
  for (std::size_t n; (n = in.Read(chunk.data(), chunk.size())) > 0;) {
    const unsigned char *p = chunk.data();
    const unsigned char *end = p + n;
    while (p < end) {
      const auto *lf = static_cast<const unsigned char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const unsigned char *stop = lf != nullptr ? lf : end;
      qz_detector_feed(detector.get(), p, static_cast<std::size_t>(stop - p));
      pending = pending || stop > p;
      if (lf == nullptr) break;
      PrintAnswer(in.name() + ":" + std::to_string(line), detector.get(), opt);
      detector.reset(qz_detector_open());
      if (!detector) throw ToolError("out of memory");
      ++line;
      pending = false;
      p = lf + 1;
    }
  }
  // A last line without a line feed.
  if (pending) PrintAnswer(in.name() + ":" + std::to_string(line), detector.get(), opt);
}

int RunDetect(const DetectOptions &opt) {
  if (opt.verdicts) return RunVerdicts(opt);
  std::vector<std::string> files = opt.files;
  if (files.empty()) files.push_back("-");
  int status = kExitOk;
  for (const auto &path : files) {
    try {
      RankFile(path, opt);
    } catch (const ToolError &e) {
      // The other files are still answered.
      std::fflush(stdout);
      std::fprintf(stderr, "qzdbcs: %s\n", e.what());
      status = kExitUsage;
    }
  }
  return status;
}

}  // namespace

DetectedCoding DetectInputCoding(InputFile &in, std::vector<unsigned char> &head) {
  DetectorPtr detector(qz_detector_open());
  if (!detector) throw ToolError("out of memory");
  head.clear();
  std::vector<unsigned char> chunk(kChunkSize);
  if (in.size() > 0) {
    for (std::size_t n; (n = in.Read(chunk.data(), chunk.size())) > 0;)
      qz_detector_feed(detector.get(), chunk.data(), n);
  } else {
    while (head.size() < kAutoDetectLimit) {
      const std::size_t n = in.Read(chunk.data(), std::min(chunk.size(), kAutoDetectLimit - head.size()));
      if (n == 0) break;
      qz_detector_feed(detector.get(), chunk.data(), n);
      head.insert(head.end(), chunk.data(), chunk.data() + n);
    }
  }
  qz_guess best{QZ_ASCII, 1.0};
  qz_detector_result(detector.get(), &best, 1);
  return DetectedCoding{best.coding, best.confidence};
}

void ReportDetectedCoding(const std::string &name, const DetectedCoding &detected) {
  std::fflush(stdout);
  std::fprintf(stderr, "qzdbcs: %s: detected %s (confidence %.3f)\n", name.c_str(),
               GuessName(detected.coding).c_str(), detected.confidence);
}

void AddDetectCommand(CLI::App &app, int &exit_status) {
  auto opt = std::make_shared<DetectOptions>();
  CLI::App *cmd = app.add_subcommand("detect", "Tell which coding each file (or line) is in");
  cmd->add_option("files", opt->files, "Input files; standard input when none or '-'");
  cmd->add_flag("--all", opt->all, "Every coding the text may be in, best first, with its confidence");
  cmd->add_flag("--best", opt->best, "Only the best coding's name: one line 'FILE: NAME' per file");
  cmd->add_flag("--lines", opt->lines,
                "Answer for each line ('FILE:LINE: ...'); with --verdicts, also run the positional "
                "detector over the lines (y = line number, x = byte column)");
  cmd->add_flag("--verdicts", opt->verdicts,
                "What the fixed detectors say of GB, Big5, EUC-JP and Shift-JIS instead");
  CLI::Option *mode = cmd->add_option("--mode", opt->mode, "Mode of the positional detector (0, 1 or 2; implies --verdicts)")
      ->capture_default_str()
      ->check(CLI::Range(0, 2));
  CLI::Option *piece = cmd->add_option("--piece", opt->piece,
                  "Largest piece handed to the positional detector, in bytes (implies --verdicts)")
      ->capture_default_str()
      ->check(CLI::Range(static_cast<std::size_t>(2), kBlockSize));
  cmd->footer(
      "Codings are named as 'qzdbcs convert -l' names them; of a family the smallest that\n"
      "reads the text is named first (GB2312 before GBK before GB18030). An empty text is\n"
      "ASCII. --lines cuts at line feeds, so it suits the codings built on ASCII.\n"
      "With --verdicts a coding accepts a file when the stateless detector accepts each of\n"
      "its blocks (up to 64 KiB, cut after a line end) and, with --lines, the positional\n"
      "detector accepts at least half of its lines that hold a byte of 0x80 or above.\n"
      "Exit status: 0 done (with --verdicts: every file accepted by some coding), 1 with\n"
      "--verdicts when a file is accepted by none, 2 for a bad option or an unreadable file.");
  cmd->callback([opt, mode, piece, &exit_status] {
    // The positional detector's options ask for its report.
    if (mode->count() > 0 || piece->count() > 0) opt->verdicts = true;
    exit_status = RunDetect(*opt);
  });
}

}  // namespace qzdbcs
