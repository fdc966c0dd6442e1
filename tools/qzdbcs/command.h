// The subcommands of qzdbcs. Each cmd_*.cpp defines one Add* function that
// adds its subcommand (options, help and a callback) to the application;
// main.cpp lists them all, in the order --help shows them.
//
// Errors take one path: a subcommand throws ToolError (or lets another
// exception pass) and main reports it as "qzdbcs: <message>" with exit
// status 2. A subcommand catches nothing itself; its callback stores the
// exit status of a run that finished.
#pragma once

#include <CLI/CLI.hpp>

namespace qzdbcs {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInvalidInput = 1;  // bad characters found where asked to be told
inline constexpr int kExitUsage = 2;         // bad options, unreadable or unwritable files

// Adds a subcommand to app; its callback sets exit_status.
using CommandSetup = void (*)(CLI::App &app, int &exit_status);

void AddScanCommand(CLI::App &app, int &exit_status);       // cmd_scan.cpp
void AddConvertCommand(CLI::App &app, int &exit_status);    // cmd_convert.cpp
void AddDetectCommand(CLI::App &app, int &exit_status);     // cmd_detect.cpp
void AddDecodeCommand(CLI::App &app, int &exit_status);     // cmd_decode.cpp
void AddEncodeCommand(CLI::App &app, int &exit_status);     // cmd_encode.cpp
void AddNumberCommand(CLI::App &app, int &exit_status);     // cmd_number.cpp
void AddDateCommand(CLI::App &app, int &exit_status);       // cmd_number.cpp
void AddTimeCommand(CLI::App &app, int &exit_status);       // cmd_number.cpp
void AddIndexCommand(CLI::App &app, int &exit_status);      // cmd_index.cpp
void AddCellCommand(CLI::App &app, int &exit_status);       // cmd_index.cpp
void AddFontIndexCommand(CLI::App &app, int &exit_status);  // cmd_font_index.cpp

}  // namespace qzdbcs
