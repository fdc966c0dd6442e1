// qzdbcs decode: HZ or ISO-2022 text to 8-bit text of one coding (the
// library's decoders, line by line), or with --mime mail header text with
// RFC 2047 encoded words to UTF-8 or another coding (mime_header.h, each
// word's charset through the conversion API). Both in bounded memory,
// whatever the length of a line.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "common.h"
#include "mime_header.h"
#include "qzconv.h"
#include "qzdbcs32.h"
#include "transfer_io.h"

namespace qzdbcs {
namespace {

struct DecodeOptions {
  int coding = 0;  // 0: chosen from the first piece of text
  std::string to;  // --mime: the output coding
  bool mime = false;
  bool progress = false;
  std::string file;
  std::string output;
};

bool HoldsEscape(const unsigned char *text, std::size_t size) {
  return std::memchr(text, 0x1B, size) != nullptr;
}

// The decoders bound their input and output by one int length.
int PieceLength(std::size_t size) {
  if (size > 0x7FFFFFF0u) throw ToolError("a line of the input is too long to decode");
  return static_cast<int>(size);
}

// ISO-2022 text decoded by the library, with the one-byte designations
// ESC ( B (ASCII), ESC ( J (JIS-Roman) and ESC ( I (JIS X 0201 katakana)
// taken by the tool: the library takes ESC ( x whole only where it ends a
// double-byte run and elsewhere would leave the x in the text. The text is
// cut at each of them and the pieces between decoded one by one, each
// starting in one-byte mode. JIS-Roman's letters are written as ASCII, as
// the output codings have them (backslash for the yen sign, tilde for the
// overline); after ESC ( I, up to the next escape, 0x21..0x5F are
// half-width katakana (EUC-JP: 8E and the byte with its top bit set;
// Shift-JIS: the byte with its top bit set; KS C 5601 has none, so they
// stay as they are). The katakana designation holds across lines, as
// Python's iso2022_jp_ext reads it.
class Iso2022Text {
 public:
  explicit Iso2022Text(int coding) : coding_(coding) {}

  // Decodes text[0, size) (text[size] is a zero byte; the bytes may be
  // changed for a while and are put back) and appends what it gives to out.
  void Decode(unsigned char *text, std::size_t size, std::vector<unsigned char> &out) {
    out.resize(2 * size + 4);
    std::size_t written = 0, start = 0;
    while (start < size) {
      std::size_t end = start;
      while (end < size && !IsDesignation(text + end, size - end)) ++end;
      std::size_t i = start;
      if (kana_) {
        for (; i < end && text[i] != 0x1B; ++i) {
          const unsigned char b = text[i];
          if (b < 0x21 || b > 0x5F || coding_ == DBCODE_KS) {
            out[written++] = b;
          } else {
            if (coding_ != DBCODE_SHIFTJIS) out[written++] = 0x8E;
            out[written++] = static_cast<unsigned char>(b | 0x80);
          }
        }
        if (i < end) kana_ = false;  // another escape ends the katakana
      }
      if (i < end) {
        const unsigned char kept = text[end];
        text[end] = 0;
        written += static_cast<std::size_t>(
            Conv_JIS7Bit_To_Internal_Str(text + i, out.data() + written, PieceLength(end - i)));
        text[end] = kept;
      }
      if (end < size) {
        kana_ = text[end + 2] == 'I';
        end += 3;
      }
      start = end;
    }
    out.resize(written);
  }

 private:
  static bool IsDesignation(const unsigned char *p, std::size_t left) {
    return left >= 3 && p[0] == 0x1B && p[1] == '(' && (p[2] == 'B' || p[2] == 'J' || p[2] == 'I');
  }

  int coding_;
  bool kana_ = false;
};

int RunSevenBit(const DecodeOptions &opt) {
  InputFile in(opt.file);
  OutputFile out(opt.output, {opt.file});
  int coding = opt.coding;
  auto choose = [&](const unsigned char *text, std::size_t size) {
    if (coding == 0) coding = HoldsEscape(text, size) ? DBCODE_EUCJIS : DBCODE_GB;
  };
  auto hz = [&] { return coding == DBCODE_GB || coding == DBCODE_BIG5; };
  LineChunks pieces(in, [&](const unsigned char *text, std::size_t size) {
    choose(text, size);
    return hz() ? HzSafeCut(text, size) : Iso2022SafeCut(text, size);
  });
  Progress progress(opt.progress, in);
  int previous = GetDBCoding();
  std::vector<unsigned char> piece, decoded;
  std::unique_ptr<Iso2022Text> iso2022;
  while (pieces.Next(piece)) {
    std::size_t len = piece.size() - 1;  // the piece ends with a zero byte
    progress.Advance(len);
    choose(piece.data(), len);
    if (hz()) {
      len = RemoveHzSoftBreaks(piece.data(), len);
      piece[len] = 0;
    }
    SetDBCoding(coding);
    if (hz()) {
      decoded.assign(len + 4, 0);
      int n = Conv_HZ_To_Internal_Str(piece.data(), decoded.data(), PieceLength(len));
      decoded.resize(static_cast<std::size_t>(n));
    } else {
      if (!iso2022) iso2022 = std::make_unique<Iso2022Text>(coding);
      iso2022->Decode(piece.data(), len, decoded);
    }
    SetDBCoding(previous);
    out.Write(decoded.data(), decoded.size());
  }
  out.Commit();
  return kExitOk;
}

// The charsets of encoded words through the conversion API. Names are the
// API's (every alias iconv and the Encoding Standard give); the labels
// mail readers take for their code-page supersets are read so too, as the
// Encoding Standard does: real "gb2312" mail holds GBK characters.
class ApiCharsets : public mime::Charsets {
 public:
  explicit ApiCharsets(std::string to) : to_(std::move(to)) {}
  ~ApiCharsets() override {
    for (auto &[name, converter] : converters_) qz_close(converter);
  }
  ApiCharsets(const ApiCharsets &) = delete;
  ApiCharsets &operator=(const ApiCharsets &) = delete;

  mime::Conversion Convert(std::string_view charset, std::string_view bytes,
                           std::string &out) override {
    qz_converter *converter = Find(charset);
    if (converter == nullptr) return mime::Conversion::kUnknownCharset;
    qz_reset(converter);
    buffer_.resize(qz_max_output(converter, bytes.size()) + 16);
    std::size_t used = 0, written = 0;
    int r = qz_convert(converter, bytes.data(), bytes.size(), &used, buffer_.data(), buffer_.size(),
                       &written, 1);
    if (r == QZ_STOPPED) {
      qz_issue issue;
      qz_last_issue(converter, &issue);
      if (issue.kind == QZ_ISSUE_TRUNCATED) return mime::Conversion::kTruncated;
      if (issue.kind == QZ_ISSUE_UNMAPPABLE) return mime::Conversion::kUnmappable;
      return mime::Conversion::kInvalid;
    }
    if (r != QZ_OK) throw ToolError(std::string("converting an encoded word: ") + qz_strerror(r));
    out.append(buffer_.data(), written);
    return mime::Conversion::kDone;
  }

 private:
  qz_converter *Find(std::string_view charset) {
    std::string name(charset);
    for (char &c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (auto it = converters_.find(name); it != converters_.end()) return it->second;
    static const std::map<std::string, std::string> kSupersets = {
        {"gb2312", "GBK"}, {"csgb2312", "GBK"},   {"euc-cn", "GBK"},    {"big5", "CP950"},
        {"shift_jis", "CP932"}, {"sjis", "CP932"}, {"x-sjis", "CP932"}, {"euc-kr", "CP949"},
        {"ks_c_5601-1987", "CP949"}, {"us-ascii", "WINDOWS-1252"}, {"iso-8859-1", "WINDOWS-1252"},
    };
    auto super = kSupersets.find(name);
    const std::string from = super != kSupersets.end() ? super->second : name;
    qz_options options;
    qz_options_init(&options);
    options.policy = QZ_POLICY_STOP;
    qz_error error{};
    qz_converter *converter = nullptr;
    if (qz_coding_find(from.c_str()) >= 0) {
      converter = qz_open(from.c_str(), to_.c_str(), &options, &error);
      if (converter == nullptr && error.result != QZ_ERR_CODING) throw ToolError(error.message);
    }
    if (converters_.size() >= 64) {  // a bound on what odd input can make us keep
      for (auto &[n, c] : converters_) qz_close(c);
      converters_.clear();
    }
    converters_[name] = converter;
    return converter;
  }

  std::string to_;
  std::map<std::string, qz_converter *> converters_;  // null: not a charset of ours
  std::vector<char> buffer_;
};

// Words left as they stand are named on standard error, the first few of
// them one by one.
class WordReport {
 public:
  explicit WordReport(const std::string &input) : input_(input) {}
  void operator()(const mime::Problem &p) {
    if (++count_ > kShown) return;
    std::fprintf(stderr, "qzdbcs: %s: byte offset %llu: encoded word left as it stands (%s): %s\n",
                 input_.c_str(), static_cast<unsigned long long>(p.offset), p.reason.c_str(),
                 p.word.c_str());
  }
  void Summary() const {
    if (count_ > kShown)
      std::fprintf(stderr, "qzdbcs: %s: %llu encoded words left as they stand in all\n",
                   input_.c_str(), count_);
  }

 private:
  static constexpr unsigned long long kShown = 20;
  std::string input_;
  unsigned long long count_ = 0;
};

int RunMime(const DecodeOptions &opt) {
  std::string to = !opt.to.empty() ? opt.to : opt.coding != 0 ? CodingName(opt.coding) : "UTF-8";
  const int target = qz_coding_find(to.c_str());
  if (target < 0) throw ToolError("unknown coding '" + to + "' (qzdbcs convert -l lists them)");
  if (target == QZ_UTF16LE || target == QZ_UTF16BE || target == QZ_UTF16)
    throw ToolError("decode --mime keeps the text outside encoded words as it is, so it writes "
                    "codings that keep ASCII as it is, not " + std::string(qz_coding_name(target)));
  {
    qz_error error{};
    qz_converter *probe = qz_open_index(QZ_UTF8, target, nullptr, &error);
    if (probe == nullptr) throw ToolError(error.message);
    qz_close(probe);
  }
  InputFile in(opt.file);
  OutputFile out(opt.output, {opt.file});
  Progress progress(opt.progress, in);
  ApiCharsets charsets(qz_coding_name(target));
  auto report = std::make_shared<WordReport>(in.name());
  mime::HeaderDecoder decoder(charsets, [report](const mime::Problem &p) { (*report)(p); });
  std::vector<unsigned char> chunk(kChunkSize);
  std::string text;
  for (;;) {
    std::size_t n = in.Read(chunk.data(), chunk.size());
    if (n == 0) break;
    progress.Advance(n);
    text.clear();
    decoder.Feed(chunk.data(), n, text);
    out.Write(text);
  }
  text.clear();
  decoder.Finish(text);
  out.Write(text);
  out.Commit();
  report->Summary();
  return decoder.problems() > 0 ? kExitInvalidInput : kExitOk;
}

int RunDecode(const DecodeOptions &opt) { return opt.mime ? RunMime(opt) : RunSevenBit(opt); }

}  // namespace

void AddDecodeCommand(CLI::App &app, int &exit_status) {
  auto opt = std::make_shared<DecodeOptions>();
  CLI::App *cmd = app.add_subcommand(
      "decode", "Decode HZ or ISO-2022 text, or MIME encoded words in mail headers");
  cmd->add_option("-c,--coding", opt->coding,
                  "Coding of the output (gb, big5: HZ input; eucjp, sjis, ks: ISO-2022 input);\n"
                  "default eucjp when the text holds ESC, else gb")
      ->transform(CLI::CheckedTransformer(CodingNames(), CLI::ignore_case))
      ->option_text("gb|big5|eucjp|sjis|ks");
  cmd->add_flag("--mime", opt->mime,
                "Decode mail header text: RFC 2047 encoded words (=?charset?B?...?=,\n"
                "=?charset?Q?...?=) by their own charsets, folded lines unfolded");
  cmd->add_option("-t,--to", opt->to,
                  "With --mime: coding of the decoded words (any name convert -l lists);\n"
                  "default UTF-8, or the coding of -c")
      ->option_text("CODING");
  AddInputFile(cmd, opt->file);
  AddOutputOption(cmd, opt->output);
  AddProgressFlag(cmd, opt->progress);
  cmd->footer(
      "Without --mime the input is decoded line by line by the library's HZ or\n"
      "ISO-2022 decoder; a line over 1 MiB is cut where the decoder is between\n"
      "runs (a line that stays inside one run that long is reported).\n"
      "With --mime, text outside encoded words is kept byte for byte, white space\n"
      "between adjacent encoded words is dropped, the header section ends at the\n"
      "first empty line (the body is copied as it is, up to the next 'From ' line of\n"
      "an mbox file), and a word with an unknown charset, bad B or Q text, bytes\n"
      "that are not text of its charset or characters the output coding lacks is\n"
      "left as it stands and reported.\n"
      "Exit status: 0 done, 1 when encoded words were left as they stand, 2 for a\n"
      "bad option, an unreadable or unwritable file or a line that cannot be cut.");
  cmd->callback([opt, &exit_status] { exit_status = RunDecode(*opt); });
}

}  // namespace qzdbcs
