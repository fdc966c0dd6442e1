// Regular input files on Windows are read as streams (see platform/tool.h):
// nothing is mapped.
#include "platform/tool.h"

namespace qz::platform::tool {

struct MappedInput::State {};

MappedInput::MappedInput() : state_(std::make_unique<State>()) {}

MappedInput::~MappedInput() = default;

bool MappedInput::Open(std::FILE *, const std::string &) { return false; }

bool MappedInput::Next(std::size_t, const unsigned char **data, std::size_t *size, std::string &) {
  *data = nullptr;
  *size = 0;
  return true;
}

bool MappedInput::More() const { return false; }

}  // namespace qz::platform::tool
