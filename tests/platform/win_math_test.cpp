/*
 * Pins down the integer helpers' rounding. MulDiv computes a*b/c, rounding halves away from zero,
 * and returns -1 for a zero divisor or a result outside int32. Round sends halves to the even
 * integer and clamps to the int64 range.
 */
#include "platform/win_math.h"

#include <gtest/gtest.h>

#include <climits>

namespace kelvra {

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsWithMinusOne) {
  struct Case {
    int32_t a, b, c, expected;
  } cases[] = {
      {10, 96, 1440, 1},          // 0.666 -> 1
      {15, 96, 1440, 1},          // exactly 1
      {1, 3, 2, 2},               // 1.5 -> 2
      {-1, 3, 2, -2},             // -1.5 -> -2
      {1, -3, 2, -2},
      {5, 1, 4, 1},               // 1.25 -> 1
      {78, 96, 600, 12},          // 12.48 -> 12
      {18, 96, 600, 3},           // 2.88 -> 3
      {7, 8, 0, -1},              // zero divisor
      {INT_MAX, 2, 1, -1},        // overflow
      {INT_MIN, 1, 1, INT_MIN},   // fits exactly
      {1440, 1440, 1440, 1440},
  };
  // A result of -1 is both the error value and a real answer, as in 1*(-3)/2 rounding to -2, so
  // callers cannot tell them apart by value alone.
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Round, HalvesGoToEven) {
  EXPECT_EQ(Round(0.5), 0);
  EXPECT_EQ(Round(1.5), 2);
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Round(2.51), 3);
  EXPECT_EQ(Round(11905.509), 11906);
  // Div(-7, 2) gives -3, not the -4 that flooring would give.
  EXPECT_EQ(Div(-7, 2), -3);
  EXPECT_EQ(Round(1e300), INT64_MAX);
  EXPECT_EQ(Round(-1e300), INT64_MIN);
}

}  // namespace kelvra
