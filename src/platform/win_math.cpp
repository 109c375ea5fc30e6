/*
 * Integer helpers that pin down rounding: MulDiv rounds its quotient half away from zero, Round
 * rounds halves to even.
 */
#include "platform/win_math.h"

#include <cmath>
#include <limits>

namespace kelvra {

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  // Magnitude of a negative product, formed without negating it directly.
  const uint64_t p = product < 0 ? static_cast<uint64_t>(-(product + 1)) + 1 : static_cast<uint64_t>(product);
  const uint64_t d = denominator < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(denominator))
                                     : static_cast<uint64_t>(denominator);
  uint64_t q = p / d;
  // Example: 5 * 1 / 2 gives q 2, remainder 1, and 1 * 2 >= 2 rounds to 3; -5 * 1 / 2 gives -3.
  if ((p % d) * 2 >= d) ++q;  // half away from zero
  if (q > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    // -2147483648 still fits when the result is negative.
    if (!(negative && q == static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + 1)) return -1;
  }
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}

int64_t Round(double value) {
  if (!std::isfinite(value)) return 0;
  // Values outside 64 bits saturate: converting them would be undefined.
  constexpr double kLimit = 9.2233720368547748e18;  // 2^63
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  // Example: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
  return static_cast<int64_t>(std::nearbyint(value));  // default FE_TONEAREST: halves to even
}

}  // namespace kelvra
