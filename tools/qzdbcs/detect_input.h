// `-f auto`: the coding of an input, named by the conversion API's ranked
// detector (qz_detect). Implemented in cmd_detect.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common.h"

namespace qzdbcs {

// Standard input (or a pipe) is judged by at most this much of its start.
inline constexpr std::size_t kAutoDetectLimit = std::size_t{1} << 20;

struct DetectedCoding {
  int coding;         // coding index of qzconv.h
  double confidence;  // in [0, 1]
};

// Reads in to tell its coding. A regular file is read through (the caller
// then opens it again to convert it); any other input is read up to
// kAutoDetectLimit bytes, which are left in head for the caller to convert
// before it reads on from the same input. An empty input is ASCII.
DetectedCoding DetectInputCoding(InputFile &in, std::vector<unsigned char> &head);

// Says on standard error what was detected: "qzdbcs: NAME: detected CODING
// (confidence 0.987)".
void ReportDetectedCoding(const std::string &name, const DetectedCoding &detected);

}  // namespace qzdbcs
