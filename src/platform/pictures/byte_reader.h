#pragma once
// Little-endian reads from a byte range that never step outside it: every field read from
// picture data goes through here, so a short or lying header yields an error, not a wild read.
// And the matching little-endian writes of the headers the picture layer builds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvra::pictures {

class ByteReader {
 public:
  explicit ByteReader(std::string_view data) : data_(data) {}
  size_t Size() const { return data_.size(); }
  // True when count bytes exist at offset (overflow-safe).
  bool Has(size_t offset, size_t count) const { return offset <= data_.size() && count <= data_.size() - offset; }
  uint8_t U8(size_t offset) const { return Has(offset, 1) ? static_cast<uint8_t>(data_[offset]) : 0; }
  uint16_t U16(size_t offset) const {
    return Has(offset, 2) ? static_cast<uint16_t>(U8(offset) | (U8(offset + 1) << 8)) : 0;
  }
  uint32_t U32(size_t offset) const {
    return Has(offset, 4) ? static_cast<uint32_t>(U16(offset)) | (static_cast<uint32_t>(U16(offset + 2)) << 16) : 0;
  }
  int16_t S16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  int32_t S32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
  std::string_view Sub(size_t offset, size_t count) const {
    if (offset > data_.size()) return {};
    return data_.substr(offset, count);
  }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(data_.data()); }

 private:
  std::string_view data_;
};

inline void AppendLE16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void AppendLE32(std::string& out, uint32_t v) {
  AppendLE16(out, v & 0xFFFF);
  AppendLE16(out, v >> 16);
}

}  // namespace kelvra::pictures
