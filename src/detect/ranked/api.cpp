// The detector's entry points in the conversion API (qzconv.h).
#include <iterator>
#include <new>

#include "detect/ranked/ranked.h"
#include "qzconv.h"

// Puts the ranked detector behind a C interface, either as one call over a whole buffer or as an
// opaque handle that is opened, fed in chunks, asked for guesses and closed.
struct qz_detector {
  qz::detect::RankedDetector detector;
};

namespace {

std::size_t CopyResult(const qz::detect::RankedDetector &detector, qz_guess *guesses, std::size_t max) {
  if (guesses == nullptr) return 0;
  qz::detect::RankedGuess ranked[qz::detect::RankedDetector::kMaxGuesses];
  // The cap at the array's 19 entries keeps a larger max from overrunning it: max 100 asks for 19,
  // max 5 for 5.
  const std::size_t n = detector.Result(ranked, max < std::size(ranked) ? max : std::size(ranked));
  for (std::size_t i = 0; i < n; ++i) guesses[i] = qz_guess{ranked[i].coding, ranked[i].confidence};
  return n;
}

}  // namespace

extern "C" {

QZCONV_API size_t QZCONV_CALL qz_detect(const void *data, size_t size, qz_guess *guesses, size_t max_guesses) {
  // Null with size 0 passes: Feed reads nothing and the result is 0 guesses.
  if (data == nullptr && size > 0) return 0;
  qz::detect::RankedDetector detector;
  detector.Feed(static_cast<const unsigned char *>(data), size);
  return CopyResult(detector, guesses, max_guesses);
}

// Null when allocation fails; the other handle functions accept that null.
QZCONV_API qz_detector *QZCONV_CALL qz_detector_open(void) { return new (std::nothrow) qz_detector; }

QZCONV_API void QZCONV_CALL qz_detector_feed(qz_detector *detector, const void *data, size_t size) {
  if (detector == nullptr || (data == nullptr && size > 0)) return;
  detector->detector.Feed(static_cast<const unsigned char *>(data), size);
}

QZCONV_API size_t QZCONV_CALL qz_detector_result(const qz_detector *detector, qz_guess *guesses,
                                                 size_t max_guesses) {
  if (detector == nullptr) return 0;
  // Reading leaves the detector unchanged, so feeding may go on afterwards.
  return CopyResult(detector->detector, guesses, max_guesses);
}

QZCONV_API void QZCONV_CALL qz_detector_close(qz_detector *detector) { delete detector; }

}  // extern "C"
