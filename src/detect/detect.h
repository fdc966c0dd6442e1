// Coding detection: the memory the positional detector keeps between
// calls. The stateless detector keeps nothing.
#pragma once

namespace qz {

// What the positional detector remembers of earlier calls. Process-wide and
// unsynchronised: callers that detect from several threads serialise.
struct DetectMemoryRecord {
  int LastX;        // x of the latest call in a remembering mode (1 or 2)
  int LastY;        // y of that call
  int LastVerdict;  // verdict of the latest GB or Big5 call, in any mode
  int YesCount;     // verdicts 1 counted in the current context
  int NoCount;      // verdicts 0 counted in the current context
  int LastContext;  // context id of the latest call in a remembering mode
};

extern DetectMemoryRecord DetectMemory;

// The record as the library starts with it.
inline constexpr DetectMemoryRecord DETECT_MEMORY_INITIAL = {0, 0, 1, 0, 0, 0};

}  // namespace qz
