#pragma once
// Engine-wide values, one per process and shared by every engine: set by
// StartupEngineDefaults() before any engine exists, released by ShutdownEngineDefaults().
// The small lookup tables are constants, so they are ready before start-up and need no release.
#include <array>
#include <cstdint>
#include <string>

#include "platform/colors.h"

namespace kelvra {

// Finds the paper code for a page size in twips; index receives the paper-table row.
using TPaperSizeLookup = int32_t (*)(int32_t width, int32_t height, int32_t& index);

struct TWPEngineDefaults {
  TColor AutomaticTextColor = clBlack;  // the colour that colour index 0 stands for
  uint8_t InsertPointMarkerStart = 171;  // shown before an insert point
  uint8_t InsertPointMarkerEnd = 187;    // shown after it
  TColor MarkerColor = clRed;
  TPaperSizeLookup PaperSizeLookup = nullptr;
  // Used where a document's own decimal-tab character is 0.
  char DecimalTabChar = '.';
  int32_t FontCacheSize = 50;   // character-width tables per engine
  int32_t DefaultFontSize = 10;  // points
  uint8_t BulletChar = 108;
  std::string BulletFont = "WingDings";
  bool Started = false;
};

// The process's values. Valid (with the values above) even before start-up.
TWPEngineDefaults& EngineDefaults();

// Sets the engine-wide values in their fixed order; a second call does nothing.
void StartupEngineDefaults();
// Releases what start-up made, in reverse order; the values return to their initial state.
void ShutdownEngineDefaults();

// Bit masks of the 32-bit words of a tab set: PowersOfTwo[i] = 2^i.
inline constexpr std::array<uint32_t, 32> PowersOfTwo = [] {
  std::array<uint32_t, 32> a{};
  for (uint32_t i = 0; i < 32; ++i) a[i] = 1u << i;
  return a;
}();

// Word boundaries: true for the bytes 0..47 and 58..64, false for the digits and 65..255.
inline constexpr std::array<bool, 256> IsWordDelimiter = [] {
  std::array<bool, 256> a{};
  for (int i = 0; i < 256; ++i) a[static_cast<size_t>(i)] = i <= 47 || (i >= 58 && i <= 64);
  return a;
}();

// Hexadecimal digits "0"-"9", "A"-"F", "a"-"f": is-digit, value, and value x 16.
inline constexpr std::array<bool, 256> HexDigitIs = [] {
  std::array<bool, 256> a{};
  for (int i = 0; i < 256; ++i)
    a[static_cast<size_t>(i)] = (i >= '0' && i <= '9') || (i >= 'A' && i <= 'F') || (i >= 'a' && i <= 'f');
  return a;
}();
inline constexpr std::array<uint8_t, 256> HexDigitValue = [] {
  std::array<uint8_t, 256> a{};
  for (int i = 0; i < 256; ++i) {
    if (i >= '0' && i <= '9') a[static_cast<size_t>(i)] = static_cast<uint8_t>(i - '0');
    if (i >= 'A' && i <= 'F') a[static_cast<size_t>(i)] = static_cast<uint8_t>(i - 'A' + 10);
    if (i >= 'a' && i <= 'f') a[static_cast<size_t>(i)] = static_cast<uint8_t>(i - 'a' + 10);
  }
  return a;
}();
inline constexpr std::array<uint8_t, 256> HexDigitValue16 = [] {
  std::array<uint8_t, 256> a{};
  for (size_t i = 0; i < 256; ++i) a[i] = static_cast<uint8_t>(HexDigitValue[i] * 16);
  return a;
}();

}  // namespace kelvra
