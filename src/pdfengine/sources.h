#pragma once
// Where a document gets its randomness (the /ID, encryption keys, IVs, a missing owner password)
// and its time. Tests put fixed sources in so that two runs write byte-identical files.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>

namespace kelvra::pdf {

class TRandomSource {
 public:
  virtual ~TRandomSource() = default;
  virtual void Fill(uint8_t* data, size_t size) = 0;
};

class TClock {
 public:
  virtual ~TClock() = default;
  // Seconds since the epoch (UTC).
  virtual std::time_t Now() = 0;
};

// The operating system's random bytes and clock.
std::unique_ptr<TRandomSource> MakeSystemRandom();
std::unique_ptr<TClock> MakeSystemClock();

// A fixed sequence (a counter run through a simple mixer) and a fixed time, for tests.
class TFixedRandom final : public TRandomSource {
 public:
  explicit TFixedRandom(uint64_t seed) : state_(seed) {}
  void Fill(uint8_t* data, size_t size) override;

 private:
  uint64_t state_;
};

class TFixedClock final : public TClock {
 public:
  explicit TFixedClock(std::time_t t) : t_(t) {}
  std::time_t Now() override { return t_; }

 private:
  std::time_t t_;
};

}  // namespace kelvra::pdf
