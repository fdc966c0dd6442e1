/*
 * Answers the data directory query by forwarding to the POSIX path code.
 */
#include "platform/data_files.h"

#include "platform/posix/paths.h"

namespace qz::platform {

std::string LibraryDataDirectory() { return posix::DataDirectory(); }

}  // namespace qz::platform
