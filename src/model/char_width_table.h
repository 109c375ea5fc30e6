#pragma once
// One measured font of the engine's font-metric cache. The engine owns a fixed array of them;
// measuring fills and selects them, the store only resets the first one.
#include <array>
#include <cstdint>

namespace kelvra {

struct TCharWidthTable {
  std::array<int32_t, 257> Widths;  // 0..255 advance per character code; 256 set only by the reset
  int32_t LineHeight;
  int32_t Charset;        // -1 while not yet known
  int32_t ResolutionKey;  // zoomed x resolution when filled
  int32_t Ascent;
  uint8_t FontKey;
  uint8_t SizeKey;
  uint32_t FlagsKey;
  uint32_t UseStamp;
  uint8_t EventMark;
};

}  // namespace kelvra
