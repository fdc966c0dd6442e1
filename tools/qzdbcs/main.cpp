// qzdbcs: the command-line face of the library.
#include <cstdio>
#include <exception>

#include "command.h"
#include "platform/tool.h"

namespace qzdbcs {

namespace {
std::vector<std::pair<std::string, CommandSetup>> &Registry() {
  static std::vector<std::pair<std::string, CommandSetup>> commands;
  return commands;
}
}  // namespace

CommandRegistration::CommandRegistration(const char *name, CommandSetup setup) {
  Registry().emplace_back(name, std::move(setup));
}

const std::vector<std::pair<std::string, CommandSetup>> &Commands() { return Registry(); }

}  // namespace qzdbcs

int main(int argc, char **argv) {
  qz::platform::tool::SetStandardStreamsBinary();
  CLI::App app{"qzdbcs - tools for double-byte CJK text (GB 2312, Big5, Shift-JIS, EUC-JP, KS C 5601)"};
  app.require_subcommand(1);
  // Paths may begin with "/" (Unix paths under Wine): no "/option" syntax.
  app.allow_windows_style_options(false);
  app.set_help_all_flag("--help-all", "Show help for every subcommand");
  int exit_status = qzdbcs::kExitOk;
  for (const auto &[name, setup] : qzdbcs::Commands()) setup(app, exit_status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    int code = app.exit(e);
    return code == 0 ? 0 : qzdbcs::kExitUsage;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "qzdbcs: %s\n", e.what());
    return qzdbcs::kExitUsage;
  }
  return exit_status;
}
