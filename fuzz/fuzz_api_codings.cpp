// Coding names of the conversion API: any string looked up gives -1 or an
// index in range; a found index has a name, and its name and every alias
// find it again in any case (one alias a run); lookups read nothing past
// the string's zero.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "qzconv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  auto name = ExactCopy(data, size, 1);  // zero-terminated, nothing after
  const int count = qz_coding_count();
  const int found = qz_coding_find(reinterpret_cast<const char *>(name.get()));
  if (found < -1 || found >= count) std::abort();
  if (qz_coding_name(count) != nullptr || qz_coding_name(-1) != nullptr) std::abort();
  const int coding = found >= 0 ? found : static_cast<int>(size > 0 ? data[0] % count : 0);
  const char *own = qz_coding_name(coding);
  if (own == nullptr || qz_coding_find(own) != coding) std::abort();
  // One alias a run, the input choosing which.
  int skip = size > 1 ? data[1] % 8 : 0;
  const char *a = qz_coding_aliases(coding);
  if (a == nullptr) std::abort();
  for (const char *p = a; *p != '\0' && skip > 0; p += std::strlen(p) + 1, --skip)
    if (p[std::strlen(p) + 1] != '\0') a = p + std::strlen(p) + 1;
  if (*a != '\0') {
    std::string flipped(a);
    for (char &c : flipped)
      c = static_cast<char>(std::isupper(static_cast<unsigned char>(c))
                                ? std::tolower(static_cast<unsigned char>(c))
                                : std::toupper(static_cast<unsigned char>(c)));
    if (qz_coding_find(a) != coding || qz_coding_find(flipped.c_str()) != coding) std::abort();
  }
  return 0;
}
