#include "transfer_io.h"

#include <cerrno>
#include <cstring>

namespace qzdbcs {

bool LineChunks::Next(std::vector<unsigned char> &piece) {
  for (;;) {
    // The last line feed that may end a piece.
    std::size_t cut = 0;
    for (std::size_t i = pending_.size(); i > searched_; --i) {
      if (pending_[i - 1] == '\n' && !(i >= 2 && pending_[i - 2] == '~')) {
        cut = i;
        break;
      }
    }
    if (eof_) cut = pending_.size();
    if (cut > 0) {
      piece.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(cut));
      piece.push_back(0);
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(cut));
      searched_ = 0;
      return true;
    }
    if (eof_) return false;
    searched_ = pending_.size();
    std::size_t had = pending_.size();
    pending_.resize(had + kChunkSize);
    std::size_t n = in_.Read(pending_.data() + had, kChunkSize);
    pending_.resize(had + n);
    offset_ += n;
    if (n == 0) eof_ = true;
  }
}

}  // namespace qzdbcs
