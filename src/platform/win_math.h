#pragma once
// Integer arithmetic with the rounding rules the document engine was written against.
// Every unit conversion goes through MulDiv; every float-to-int through Round.
#include <cstdint>

namespace kelvra {

// number * numerator / denominator with a 64-bit intermediate, the quotient rounded half
// away from zero; -1 for a zero denominator or a result outside 32 bits.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);

// Rounds to the nearest integer, halves to the even neighbour ("banker's rounding").
int64_t Round(double value);

// Integer division truncating toward zero (C++'s own '/', named for readability at call sites
// that mirror a truncating 'div').
constexpr int32_t Div(int32_t a, int32_t b) { return a / b; }

}  // namespace kelvra
