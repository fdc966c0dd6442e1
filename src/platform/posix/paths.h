// Where the POSIX layer keeps what Windows finds by convention: the root
// directory of "the current drive", the directory of settings files named
// without a directory, and the directories of the path search.
#pragma once

#include <string>
#include <vector>

namespace qz::platform::posix {

// QZDBCS32_ROOT, or "/" when unset or empty.
std::string RootDirectory();
// QZDBCS32_SETTINGS_DIR; else $XDG_CONFIG_HOME/qzdbcs32; else
// $HOME/.config/qzdbcs32; else empty (no settings directory).
std::string SettingsDirectory();
// A path written the Windows way as a POSIX path: backslashes become
// slashes, and a path that begins with one backslash (but not two) lies
// under RootDirectory().
std::string NativePath(const char *path);
// The data directory of the installed tree that holds this library:
// <prefix>/share/qzdbcs32 for a library in <prefix>/lib (or a program
// linked with it statically in <prefix>/bin); empty when not found.
std::string DataDirectory();
// The directories of the path search, in order: the program's own
// directory, the library's data directory (share/qzdbcs32 beside the lib/
// or bin/ directory holding the library), the current directory, then
// each directory of PATH (an empty entry is the current directory).
std::vector<std::string> SearchDirectories();

}  // namespace qz::platform::posix
