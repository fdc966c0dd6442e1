// qzdbcs convert: converts a text from one coding to another through the
// converters that register themselves (convert_*.cpp), streaming the input
// in chunks. With -o the output goes to a temporary file beside FILE that
// is renamed over it only when the whole conversion succeeded.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "common.h"
#include "converters.h"

namespace qzdbcs {
namespace {

std::map<std::pair<std::string, std::string>, ConverterFactory> &Converters() {
  static std::map<std::pair<std::string, std::string>, ConverterFactory> converters;
  return converters;
}

std::vector<std::string> NamesForHelp() {
  std::vector<std::string> names;
  for (const auto &[pair, factory] : Converters()) names.push_back(pair.first + " -> " + pair.second);
  return names;
}

struct ConvertOptions {
  std::string from, to, output;
  std::vector<std::string> files;
  ConvertSettings settings;
  bool strict = false, progress = false;
};

int ConvertFile(const ConverterFactory &factory, const ConvertOptions &opt, const std::string &file,
                OutputFile &out);

int RunConvert(const ConvertOptions &opt) {
  ConverterFactory factory = FindConverter(opt.from, opt.to);
  if (!factory) {
    std::string known;
    for (const auto &name : NamesForHelp()) known += (known.empty() ? "" : ", ") + name;
    throw ToolError("no conversion from " + opt.from + " to " + opt.to + " (known: " + known + ")");
  }
  OutputFile out(opt.output, opt.files);
  std::vector<std::string> files = opt.files;
  if (files.empty()) files.push_back("-");
  int status = kExitOk;
  for (const auto &file : files) status = std::max(status, ConvertFile(factory, opt, file, out));
  out.Commit();
  return status;
}

int ConvertFile(const ConverterFactory &factory, const ConvertOptions &opt, const std::string &file,
                OutputFile &out) {
  std::unique_ptr<StreamConverter> converter = factory(opt.settings);
  InputFile in(file);
  Progress progress(opt.progress, in);
  std::vector<unsigned char> buffer;
  std::string converted;
  std::size_t held = 0;  // unconsumed bytes at the front of buffer
  for (;;) {
    buffer.resize(held + kChunkSize);
    std::size_t n = in.Read(buffer.data() + held, kChunkSize);
    std::size_t len = held + n;
    bool at_end = n == 0;
    progress.Advance(n);
    converted.clear();
    std::size_t used = converter->Convert(buffer.data(), len, at_end, converted);
    out.Write(converted);
    if (at_end) break;
    held = len - used;
    if (used > 0 && held > 0) std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(used),
                                        buffer.begin() + static_cast<std::ptrdiff_t>(len), buffer.begin());
  }
  if (converter->substitutions() > 0) {
    std::fprintf(stderr, "qzdbcs: %s: %llu characters had no counterpart and were substituted\n",
                 in.name().c_str(), converter->substitutions());
    if (opt.strict) return kExitInvalidInput;
  }
  return kExitOk;
}

}  // namespace

void AddConvertCommand(CLI::App &app, int &exit_status) {
  auto opt = std::make_shared<ConvertOptions>();
  CLI::App *cmd = app.add_subcommand("convert", "Convert a text from one coding to another");
  cmd->add_option("--from", opt->from, "Coding of the input")->required();
  cmd->add_option("--to", opt->to, "Coding of the output")->required();
  AddInputFiles(cmd, opt->files);
  AddOutputOption(cmd, opt->output);
  cmd->add_flag("--kana", opt->settings.widen_kana,
                "From sjis to eucjp: widen half-width katakana to full width, folding a "
                "following sound mark into the kana where the marked kana exists");
  cmd->add_flag("--strict", opt->strict,
                "Exit with status 1 when a character had no counterpart and was substituted");
  AddProgressFlag(cmd, opt->progress);
  cmd->footer("Codings: gb, big5, eucjp, sjis, ks, utf-8, utf-16le.\n"
              "Exit status: 0 when converted, 1 with --strict when characters were substituted,\n"
              "2 for a bad option, an unreadable or unwritable file or a conversion that cannot\n"
              "be made (for instance a missing table file).");
  cmd->parse_complete_callback([opt] {
    if (opt->settings.widen_kana && (opt->from != "sjis" || opt->to != "eucjp"))
      throw CLI::ValidationError("--kana", "applies only to --from sjis --to eucjp");
  });
  cmd->callback([opt, &exit_status] { exit_status = RunConvert(*opt); });
}


ConverterRegistration::ConverterRegistration(const char *from, const char *to,
                                             ConverterFactory factory) {
  Converters()[{from, to}] = std::move(factory);
}

ConverterRegistration::ConverterRegistration(
    const char *from, const char *to, std::function<std::unique_ptr<StreamConverter>()> factory)
    : ConverterRegistration(from, to,
                            [factory = std::move(factory)](const ConvertSettings &) { return factory(); }) {}

ConverterFactory FindConverter(const std::string &from, const std::string &to) {
  auto it = Converters().find({from, to});
  return it == Converters().end() ? ConverterFactory() : it->second;
}

}  // namespace qzdbcs
