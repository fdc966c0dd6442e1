// Subcommands register themselves: each cmd_*.cpp defines a static
// CommandRegistration that adds its subcommand to the application.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace qzdbcs {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInvalidInput = 1;  // bad characters found where asked to be told
inline constexpr int kExitUsage = 2;         // bad options, unreadable or unwritable files

using CommandSetup = std::function<void(CLI::App &app, int &exit_status)>;

struct CommandRegistration {
  CommandRegistration(const char *name, CommandSetup setup);
};

const std::vector<std::pair<std::string, CommandSetup>> &Commands();

}  // namespace qzdbcs
