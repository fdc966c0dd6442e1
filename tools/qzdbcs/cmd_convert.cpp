// qzdbcs convert: text from any coding to any other through the conversion
// API (qzconv.h), with iconv's options. The inputs are read one after
// another in chunks and each is converted as a text of its own; every
// byte sequence that cannot be converted is counted and the first few are
// located (byte offset, line and column). With -o the output is complete
// or not written at all.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "common.h"
#include "detect_input.h"
#include "qzconv.h"

namespace qzdbcs {
namespace {

// The coding of a name or alias, any case (the tool's first names gb,
// big5, eucjp, sjis, ks, utf-8 and utf-16le among them); ToolError for none.
int FindCoding(const std::string &name) {
  int coding = qz_coding_find(name.c_str());
  if (coding < 0) throw ToolError("unknown coding '" + name + "' ('qzdbcs convert -l' lists them)");
  return coding;
}

int ListCodings() {
  for (int c = 0; c < qz_coding_count(); ++c) {
    std::string line = qz_coding_name(c);
    std::string aliases;
    for (const char *a = qz_coding_aliases(c); a != nullptr && *a != '\0'; a += std::strlen(a) + 1)
      aliases += (aliases.empty() ? "" : ", ") + std::string(a);
    if (!aliases.empty()) line += " (" + aliases + ")";
    std::printf("%s\n", line.c_str());
  }
  return kExitOk;
}

struct ConvertOptions {
  std::string from, to, output, tables;
  std::vector<std::string> files;
  bool drop = false, strict = false, list = false, kana = false, bom = false, via_unicode = false;
  bool progress = false;
  int show = 10;
};

bool IsUtf16(int coding) { return coding == QZ_UTF16LE || coding == QZ_UTF16BE || coding == QZ_UTF16; }

// The line feeds in [p, end), sixteen bytes a step: a comparison gives -1
// in each byte that is a line feed, subtracted into byte counters that are
// summed before they can wrap (the compiler's vectors: SSE2 or NEON where
// there is one, plain code elsewhere).
std::uint64_t CountLineFeeds(const unsigned char *p, const unsigned char *end) {
  typedef unsigned char Bytes __attribute__((vector_size(16)));
  const Bytes feeds = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                       '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  std::uint64_t count = 0;
  while (end - p >= 16) {
    Bytes sums = {};
    for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
      Bytes v;
      std::memcpy(&v, p, 16);
      sums -= reinterpret_cast<Bytes>(v == feeds);
    }
    for (int i = 0; i < 16; ++i) count += sums[i];
  }
  for (; p < end; ++p) count += *p == '\n';
  return count;
}

// Where the bad sequences of one input are: counts lines as the input
// goes by (only while there are still issues to show) and prints the
// first few issues with their line and column.
class IssueReport {
 public:
  IssueReport(int from, int to, int show) : from_(from), to_(to), show_(show) {}

  void Begin(const std::string &name) {
    name_ = name;
    line_ = 1;
    line_start_ = counted_ = 0;
    issues_ = 0;
    big_endian_ = from_ == QZ_UTF16BE;
  }
  // The chunk that the converter is about to read, at input offset base.
  void Chunk(const unsigned char *data, std::size_t size, std::uint64_t base) {
    data_ = data;
    size_ = size;
    base_ = base;
    // UTF-16 takes its byte order from a byte order mark.
    if (from_ == QZ_UTF16 && base == 0 && size >= 2 && data[0] == 0xFE && data[1] == 0xFF) big_endian_ = true;
  }
  // The chunk has been read whole.
  void ChunkDone() {
    if (Locating()) CountLines(base_ + size_);
  }

  static void QZCONV_CALL OnIssue(void *context, const qz_issue *issue) {
    static_cast<IssueReport *>(context)->Note(*issue);
  }

  unsigned long long issues() const { return issues_; }
  const std::string &name() const { return name_; }

  // "FILE:LINE:COLUMN: byte offset N: what" for an issue.
  std::string Describe(const qz_issue &issue) {
    // Lines are known up to where counting stopped: on from there only
    // while nothing before the current chunk was left uncounted.
    if (counted_ >= base_) CountLines(issue.offset);
    std::uint64_t column = issue.offset >= line_start_ ? issue.offset - line_start_ : 0;
    if (IsUtf16(from_)) column /= 2;
    char where[96];
    std::snprintf(where, sizeof where, ":%" PRIu64 ":%" PRIu64 ": byte offset %" PRIu64 ": ", line_,
                  column + 1, issue.offset);
    std::string text = name_ + where;
    std::string bytes;
    for (std::uint32_t i = 0; i < issue.length && i < sizeof issue.bytes; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", issue.bytes[i]);
      bytes += hex;
    }
    if (issue.length > sizeof issue.bytes) bytes += " ...";
    switch (issue.kind) {
      case QZ_ISSUE_UNMAPPABLE: {
        char cp[16];
        std::snprintf(cp, sizeof cp, "U+%04" PRIX32, issue.code_point);
        text += std::string(cp) + " (" + bytes + ") has no counterpart in " + qz_coding_name(to_);
        break;
      }
      case QZ_ISSUE_TRUNCATED:
        text += "the input ends inside a character (" + bytes + ")";
        break;
      default:
        text += "invalid " + std::string(qz_coding_name(from_)) + " bytes " + bytes;
        break;
    }
    switch (issue.action) {
      case QZ_POLICY_SKIP: text += ", dropped"; break;
      case QZ_POLICY_STOP: text += ", stopped (--strict)"; break;
      default: text += ", replaced"; break;
    }
    return text;
  }

 private:
  bool Locating() const { return issues_ < static_cast<unsigned long long>(show_); }

  void Note(const qz_issue &issue) {
    if (Locating() && issue.action != QZ_POLICY_STOP)  // a stop is told by the caller
      std::fprintf(stderr, "qzdbcs: %s\n", Describe(issue).c_str());
    ++issues_;
  }

  // Counts the line ends before input offset end that are in the chunk.
  void CountLines(std::uint64_t until) {
    if (until <= counted_) return;
    std::uint64_t from = std::max(counted_, base_);
    std::uint64_t to = std::min<std::uint64_t>(until, base_ + size_);
    const unsigned char *begin = data_ + (from - base_), *end = data_ + (to - base_);
    if (!IsUtf16(from_)) {
      std::uint64_t ends = CountLineFeeds(begin, end);
      if (ends > 0) {
        line_ += ends;
        const unsigned char *last = end;
        while (*--last != '\n') {
        }
        line_start_ = base_ + static_cast<std::uint64_t>(last - data_) + 1;
      }
    } else {
      // U+000A: 0A 00 in little-endian order, 00 0A in big-endian; a unit
      // may be cut by the chunk's end.
      const bool big = big_endian_;
      for (std::uint64_t pos = from; pos < to; ++pos) {
        unsigned char b = data_[pos - base_];
        if ((pos & 1) == 0) {
          unit_first_ = b;
          continue;
        }
        if (big ? (unit_first_ == 0 && b == '\n') : (unit_first_ == '\n' && b == 0)) {
          ++line_;
          line_start_ = pos + 1;
        }
      }
    }
    counted_ = std::max(counted_, to);
  }

  int from_, to_, show_;
  std::string name_;
  const unsigned char *data_ = nullptr;
  std::size_t size_ = 0;
  std::uint64_t base_ = 0;
  std::uint64_t line_ = 1, line_start_ = 0, counted_ = 0;
  unsigned char unit_first_ = 0;  // UTF-16 input: the first byte of the unit being counted
  bool big_endian_ = false;       // UTF-16 input in big-endian order
  unsigned long long issues_ = 0;
};

struct ConverterCloser {
  void operator()(qz_converter *c) const { qz_close(c); }
};
using Converter = std::unique_ptr<qz_converter, ConverterCloser>;

// Whether the library widens half-width katakana (QZ_WIDEN_KANA): a
// library that takes the flag without doing it must not leave --kana to
// be ignored without a word.
bool LibraryWidensKana() {
  qz_options options;
  qz_options_init(&options);
  options.flags = QZ_WIDEN_KANA;
  Converter probe(qz_open_index(QZ_UTF8, QZ_UTF16LE, &options, nullptr));
  if (!probe) return false;
  const unsigned char ka[] = {0xEF, 0xBD, 0xB6};  // U+FF76 HALFWIDTH KATAKANA LETTER KA
  unsigned char out[16];
  std::size_t used = 0, wrote = 0;
  int result = qz_convert(probe.get(), ka, sizeof ka, &used, out, sizeof out, &wrote, 1);
  return result == QZ_OK && wrote == 2 && out[0] == 0xAB && out[1] == 0x30;  // U+30AB KA
}

constexpr std::size_t kReadSize = 256 * 1024;
// A regular file is converted where it lies, mapped a window at a time
// (read-size seams under QZDBCS_READ_SIZE), and fed in slices so that
// --progress moves. The window bounds what the file adds to the resident
// size (its pages count there while mapped).
constexpr std::size_t kWindowSize = std::size_t{16} << 20;
constexpr std::size_t kSliceSize = std::size_t{4} << 20;
// The least output room a call of the converter is given.
constexpr std::size_t kLeastRoom = 1024;

// Feeds one input's bytes through the converter onto the output, noting
// its bad sequences in the report.
class Feeder {
 public:
  Feeder(qz_converter *conv, const std::string &name, IssueReport &report, OutputFile &out)
      : conv_(conv), name_(name), report_(report), out_(out) {}

  // Converts [data, data + size) (final: the input ends after it). False
  // when --strict stopped at a bad sequence (told on standard error).
  bool Feed(const unsigned char *data, std::size_t size, bool final) {
    std::size_t pos = 0, least = kLeastRoom;
    int result;
    do {
      std::size_t room = 0, used = 0, wrote = 0;
      unsigned char *dst = out_.Room(least, &room);
      result = qz_convert(conv_, data + pos, size - pos, &used, dst, room, &wrote, final ? 1 : 0);
      pos += used;
      out_.Wrote(wrote);
      if (result == QZ_STOPPED) {
        qz_issue issue{};
        qz_last_issue(conv_, &issue);
        out_.Flush();  // the text before it, then the message
        std::fprintf(stderr, "qzdbcs: %s\n", report_.Describe(issue).c_str());
        return false;
      }
      if (result < 0) throw ToolError(name_ + ": " + qz_strerror(result));
      // Full before it wrote anything: the next call gets an empty block.
      least = result == QZ_OUTPUT_FULL && wrote == 0 ? room + 1 : kLeastRoom;
    } while (result == QZ_OUTPUT_FULL || pos < size);
    return true;
  }

 private:
  qz_converter *conv_;
  const std::string &name_;
  IssueReport &report_;
  OutputFile &out_;
};

// Converts one input onto out. Returns kExitInvalidInput when --strict
// stopped at a bad sequence.
// head: bytes already read from in (to tell its coding), converted first.
int ConvertOne(qz_converter *conv, InputFile &in, const std::vector<unsigned char> &head,
               const ConvertOptions &opt, IssueReport &report, OutputFile &out) {
  Progress progress(opt.progress, in);
  report.Begin(in.name());
  qz_reset(conv);
  Feeder feeder(conv, in.name(), report, out);
  std::uint64_t base = 0;
  if (!head.empty()) {
    report.Chunk(head.data(), head.size(), base);
    if (!feeder.Feed(head.data(), head.size(), false)) return kExitInvalidInput;
    report.ChunkDone();
    base += head.size();
  }
  qz::platform::tool::MappedInput map;
  if (in.Map(map)) {
    // The last window goes with the end of the input, so that an issue
    // found at the end is located in bytes still mapped; lines are counted
    // only where an issue asks, and at the end of a window that another
    // follows while issues are still shown.
    const std::size_t window = ReadSizeLimit() != 0 ? ReadSizeLimit() : kWindowSize;
    for (;;) {
      const unsigned char *data = nullptr;
      std::size_t n = 0;
      std::string error;
      if (!map.Next(window, &data, &n, error)) throw ToolError(error);
      const bool last = !map.More();
      report.Chunk(data, n, base);
      for (std::size_t pos = 0; pos < n || (pos == 0 && last);) {
        const std::size_t slice = std::min(n - pos, kSliceSize);
        progress.Advance(slice);
        if (!feeder.Feed(data + pos, slice, last && pos + slice == n)) return kExitInvalidInput;
        pos += slice;
        if (n == 0) break;
      }
      if (last) break;
      report.ChunkDone();
      base += n;
    }
  } else {
    std::unique_ptr<unsigned char[]> input(new unsigned char[kReadSize]);
    for (bool final = false; !final;) {
      std::size_t n = in.Read(input.get(), kReadSize);
      progress.Advance(n);
      final = n == 0;
      report.Chunk(input.get(), n, base);
      if (!feeder.Feed(input.get(), n, final)) return kExitInvalidInput;
      report.ChunkDone();
      base += n;
    }
  }
  qz_stats stats{};
  qz_get_stats(conv, &stats);
  unsigned long long bad = stats.replaced + stats.skipped;
  if (bad > 0) {
    out.Flush();
    std::string kinds;
    if (stats.invalid) kinds += std::to_string(stats.invalid) + " invalid";
    if (stats.unmappable) kinds += (kinds.empty() ? "" : ", ") + std::to_string(stats.unmappable) + " unmappable";
    std::fprintf(stderr, "qzdbcs: %s: %llu %s %s (%s)\n", in.name().c_str(), bad,
                 bad == 1 ? "sequence" : "sequences", stats.skipped ? "dropped" : "replaced", kinds.c_str());
  }
  return kExitOk;
}

int RunConvert(const ConvertOptions &opt) {
  if (opt.list) return ListCodings();
  if (opt.from.empty()) throw CLI::RequiredError("-f,--from");
  if (opt.to.empty()) throw CLI::RequiredError("-t,--to");
  // -f auto: each input's coding as the ranked detector names it.
  const bool detect = CLI::detail::to_lower(opt.from) == "auto";
  int from = detect ? QZ_UTF8 : FindCoding(opt.from), to = FindCoding(opt.to);
  // The tool's first names gb and big5 together keep meaning what they
  // always did: GB 2312 <-> Big5 with the choice by context (gb alone is
  // GBK, the superset most files labelled GB 2312 are in).
  auto is_gb = [](const std::string &name) { return CLI::detail::to_lower(name) == "gb"; };
  if (is_gb(opt.from) && to == QZ_BIG5) from = QZ_GB2312;
  if (is_gb(opt.to) && from == QZ_BIG5) to = QZ_GB2312;
  auto has_kana = [](int coding) {
    return coding == QZ_SHIFTJIS || coding == QZ_CP932 || coding == QZ_EUCJP || coding == QZ_ISO2022JP ||
           coding == QZ_UTF8 || IsUtf16(coding);
  };
  if (opt.kana && !detect && !has_kana(from))
    throw ToolError(std::string("--kana: ") + qz_coding_name(from) + " text holds no half-width katakana");
  if (opt.kana && !LibraryWidensKana())
    throw ToolError("--kana: this build of the conversion library does not widen half-width katakana yet");

  // iconv's -t CODING//IGNORE is its -c.
  const bool ignore = CLI::detail::to_lower(opt.to).find("//ignore") != std::string::npos;
  if (ignore && opt.strict) throw CLI::ValidationError("--strict", "excludes -t CODING//IGNORE");

  std::unique_ptr<IssueReport> report;
  qz_options options;
  qz_options_init(&options);
  options.policy = opt.strict ? QZ_POLICY_STOP : opt.drop || ignore ? QZ_POLICY_SKIP : QZ_POLICY_REPLACE;
  options.on_issue = &IssueReport::OnIssue;
  if (!opt.tables.empty()) options.table_dir = opt.tables.c_str();
  // A converter from coding, with its report of bad sequences.
  auto open = [&](int coding) {
    report = std::make_unique<IssueReport>(coding, to, opt.show);
    options.context = report.get();
    options.flags = 0;
    if (opt.bom) options.flags |= QZ_WRITE_BOM;
    if (opt.kana && has_kana(coding)) options.flags |= QZ_WIDEN_KANA;
    if (opt.via_unicode) options.flags |= QZ_VIA_UNICODE;
    qz_error error{};
    Converter conv(qz_open_index(coding, to, &options, &error));
    if (!conv) throw ToolError(error.message[0] ? error.message : qz_strerror(error.result));
    return conv;
  };
  Converter conv = detect ? Converter() : open(from);

  OutputFile out(opt.output, opt.files);
  std::vector<std::string> files = opt.files;
  if (files.empty()) files.push_back("-");
  for (const auto &file : files) {
    auto in = std::make_unique<InputFile>(file);
    std::vector<unsigned char> head;
    if (detect) {
      const DetectedCoding detected = DetectInputCoding(*in, head);
      ReportDetectedCoding(in->name(), detected);
      // A regular file was read through: read it again. Other input goes
      // on after the bytes it was told by.
      if (in->size() > 0) in = std::make_unique<InputFile>(file);
      if (!conv || detected.coding != from) {
        from = detected.coding;
        conv = open(from);
      }
    }
    // --strict: the first bad sequence ends the run, and an -o file is left
    // as it was.
    if (ConvertOne(conv.get(), *in, head, opt, *report, out) != kExitOk) {
      if (!out.to_standard_output() && !opt.output.empty())
        std::fprintf(stderr, "qzdbcs: '%s' left as it was\n", opt.output.c_str());
      return kExitInvalidInput;
    }
  }
  out.Commit();
  return kExitOk;
}

}  // namespace

void AddConvertCommand(CLI::App &app, int &exit_status) {
  auto opt = std::make_shared<ConvertOptions>();
  CLI::App *cmd = app.add_subcommand("convert", "Convert text from any coding to any other");
  cmd->add_option("-f,--from", opt->from,
                  "Coding of the input (a name or alias of 'convert -l'), or auto: each input's\n"
                  "coding as 'qzdbcs detect' names it, said on standard error");
  cmd->add_option("-t,--to", opt->to, "Coding of the output");
  AddInputFiles(cmd, opt->files);
  AddOutputOption(cmd, opt->output);
  auto *drop = cmd->add_flag("-c", opt->drop,
                             "Drop what cannot be converted instead of writing a substitute");
  auto *strict = cmd->add_flag("--strict", opt->strict,
                               "Stop at the first sequence that cannot be converted (exit status 1; an\n"
                               "-o file is left as it was)");
  drop->excludes(strict);
  cmd->add_flag("-l,--list", opt->list, "List every coding with its aliases");
  cmd->add_option("--show", opt->show, "How many bad sequences to locate on standard error")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  cmd->add_flag("--kana", opt->kana,
                "Widen half-width katakana to full width, folding a following sound mark\n"
                "into the kana where the marked kana exists");
  cmd->add_flag("--bom", opt->bom, "Start UTF-8 or UTF-16 output with a byte order mark");
  cmd->add_flag("--via-unicode", opt->via_unicode,
                "GB2312 <-> BIG5 character for character, without the choice by context");
  cmd->add_option("--tables", opt->tables,
                  "Directory of the table files (default: $QZCONV_TABLES, else the installed\n"
                  "data directory; never the current directory)");
  AddProgressFlag(cmd, opt->progress);
  cmd->footer(
      "Any coding converts to any other through Unicode, except GB2312 <-> BIG5, which\n"
      "keeps its direct path: where a simplified character stands for several\n"
      "traditional ones (and back), the neighbouring characters choose (--via-unicode\n"
      "turns this off). Names are matched in any case; 'qzdbcs convert -l' lists the\n"
      "codings and their aliases. The old names gb (GBK), big5, eucjp, sjis, ks\n"
      "(CP949), utf-8 and utf-16le still work, and gb with big5 is still the GB2312\n"
      "<-> BIG5 pair. A byte order mark at the start of UTF input is dropped.\n"
      "-f auto takes each input's coding from the ranked detector ('qzdbcs detect'; a\n"
      "file is read through first, standard input judged by its first MiB) and says\n"
      "which on standard error.\n"
      "\n"
      "A sequence that is not a character of the input coding, or a character the\n"
      "output coding lacks, becomes U+FFFD (towards Unicode) or the output coding's\n"
      "substitute; -c (or -t CODING//IGNORE) drops it; --strict stops there. The\n"
      "first --show of them are reported as FILE:LINE:COLUMN: byte offset N (column\n"
      "in bytes from 1, in 16-bit units for UTF-16 input), then how many there were.\n"
      "\n"
      "Exit status: 0 converted (substitutes, if any, reported), 1 --strict stopped\n"
      "at a sequence that cannot be converted, 2 a bad option, an unreadable or\n"
      "unwritable file, an output that is one of the inputs, or a table file that\n"
      "cannot be used.");
  cmd->callback([opt, &exit_status] { exit_status = RunConvert(*opt); });
}

}  // namespace qzdbcs
