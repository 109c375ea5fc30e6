/*
 * Supplies the system random source and clock behind the factory functions, and the byte generator
 * of the fixed test source.
 */
#include "pdfengine/sources.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/exceptions.h"

namespace kelvra::pdf {
namespace {

class TSystemRandom final : public TRandomSource {
 public:
  void Fill(uint8_t* data, size_t size) override {
    size_t done = 0;
    while (done < size) {
      // getrandom may return fewer bytes than asked or be interrupted; the loop resumes where it
      // stopped and retries on EINTR.
      ssize_t n = getrandom(data + done, size - done, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw EWPEngineError("no random bytes available");
      }
      done += static_cast<size_t>(n);
    }
  }
};

class TSystemClock final : public TClock {
 public:
  std::time_t Now() override { return std::time(nullptr); }
};

}  // namespace

std::unique_ptr<TRandomSource> MakeSystemRandom() { return std::make_unique<TSystemRandom>(); }
std::unique_ptr<TClock> MakeSystemClock() { return std::make_unique<TSystemClock>(); }

void TFixedRandom::Fill(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    // splitmix64 step
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // One mixer step per byte, of which only the low 8 bits are kept; the same seed always yields
    // the same bytes.
    data[i] = static_cast<uint8_t>(z ^ (z >> 31));
  }
}

}  // namespace kelvra::pdf
