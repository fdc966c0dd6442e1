// Streaming converters for `qzdbcs convert`. Each pair of codings that the
// tool converts between registers a factory; `convert` finds the factory
// for --from/--to, feeds the input through it chunk by chunk and writes the
// output.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace qzdbcs {

class StreamConverter {
 public:
  virtual ~StreamConverter() = default;
  // Converts a prefix of in[0..len) and appends the result to out. Returns
  // how many input bytes were consumed; the unconsumed rest (a character
  // cut by the chunk end, or context a converter still needs) is passed
  // again at the front of the next call. With at_end the input is complete
  // and everything must be consumed.
  virtual std::size_t Convert(const unsigned char *in, std::size_t len, bool at_end,
                              std::string &out) = 0;
  // Characters that had no counterpart and were substituted so far.
  virtual unsigned long long substitutions() const { return 0; }
};

// Options of `qzdbcs convert` that a converter may need.
struct ConvertSettings {
  bool widen_kana = false;  // --kana: half-width katakana to full width (sjis -> eucjp)
};

using ConverterFactory = std::function<std::unique_ptr<StreamConverter>(const ConvertSettings &)>;

// Registers the converter from one coding name to another ("gb", "big5",
// "eucjp", "sjis", "ks", "utf-8", "utf-16le"). A static object of this type
// in a converter's file is enough; a converter without options may give a
// factory that takes no arguments.
struct ConverterRegistration {
  ConverterRegistration(const char *from, const char *to, ConverterFactory factory);
  ConverterRegistration(const char *from, const char *to,
                        std::function<std::unique_ptr<StreamConverter>()> factory);
};

// The factory for a pair, or an empty function.
ConverterFactory FindConverter(const std::string &from, const std::string &to);

}  // namespace qzdbcs
