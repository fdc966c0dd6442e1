// qzdbcs: the command-line face of the library.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "command.h"
#include "qzdbcs32.h"
#include "platform/tool.h"

namespace qzdbcs {
namespace {

// Every subcommand by its name, in the order --help lists them.
struct Command {
  const char *name;
  CommandSetup setup;
};
constexpr Command kCommands[] = {
    {"scan", AddScanCommand},     {"convert", AddConvertCommand}, {"detect", AddDetectCommand},
    {"decode", AddDecodeCommand}, {"encode", AddEncodeCommand},   {"number", AddNumberCommand},
    {"date", AddDateCommand},     {"time", AddTimeCommand},       {"index", AddIndexCommand},
    {"cell", AddCellCommand},     {"font-index", AddFontIndexCommand},
};

// Sets up the subcommand that the first argument names, alone (each
// subcommand's options take a tenth of a millisecond or more to set up,
// paid on every run); every subcommand for anything else (help, a
// misspelt name), so that what is listed and told is unchanged.
void SetUpCommands(CLI::App &app, int &exit_status, int argc, char **argv) {
  if (argc >= 2) {
    for (const Command &command : kCommands) {
      if (std::strcmp(argv[1], command.name) != 0) continue;
      command.setup(app, exit_status);
      const std::vector<CLI::App *> added = app.get_subcommands({});
      if (added.size() == 1 && added[0]->get_name() == command.name) return;
      for (CLI::App *sub : added) app.remove_subcommand(sub);  // named otherwise: all, as always
      break;
    }
  }
  for (const Command &command : kCommands) command.setup(app, exit_status);
}

int Report(const char *message) {
  std::fprintf(stderr, "qzdbcs: %s\n", message);
  return kExitUsage;
}

// What was printed must have reached standard output; else the error.
int CheckStandardOutput(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::string message = std::string("error writing standard output: ") + std::strerror(errno);
    return Report(message.c_str());
  }
  return status;
}

}  // namespace
}  // namespace qzdbcs

int main(int argc, char **argv) {
  using namespace qzdbcs;
  qz::platform::tool::SetStandardStreamsBinary();
  CLI::App app{"qzdbcs - tools for double-byte CJK text (GB 2312, Big5, Shift-JIS, EUC-JP, KS C 5601)",
               "qzdbcs"};
  app.set_version_flag("--version", std::string("qzdbcs ") + QZDBCS32_VERSION, "Show the version and exit");
  app.require_subcommand(1);
  // Paths may begin with "/" (Unix paths under Wine): no "/option" syntax.
  app.allow_windows_style_options(false);
  // Every subcommand's whole help, footers included (the manual page is
  // made from it).
  app.add_flag_callback(
      "--help-all",
      [&app] {
        std::string text = app.help();
        for (const CLI::App *sub : app.get_subcommands({})) {
          std::string part = sub->help("qzdbcs");
          if (auto usage = part.find("\nUsage:"); usage != std::string::npos) part.insert(usage, "\n");
          text += "\nqzdbcs " + sub->get_name() + ":\n\n" + part;
        }
        std::fputs(text.c_str(), stdout);
        throw CLI::Success();
      },
      "Show the help of every subcommand");
  int exit_status = kExitOk;
  SetUpCommands(app, exit_status, argc, argv);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    // --help and --version print and end here.
    int code = app.exit(e);
    return code == 0 ? CheckStandardOutput(kExitOk) : kExitUsage;
  } catch (const std::exception &e) {
    std::fflush(stdout);
    return Report(e.what());
  }
  return CheckStandardOutput(exit_status);
}
