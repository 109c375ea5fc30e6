#pragma once
// The stream filters a document may use: compression (Flate at a chosen zlib level, RunLength)
// and the ASCII encodings (ASCII85, ASCIIHex) that wrap every stream as the outer filter.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdfengine/pipeline.h"

namespace kelvra::pdf {

// zlib deflate with the level fixed per document (default level, or 1 for fast Flate).
class TPlFlate final : public TPipeline {
 public:
  TPlFlate(std::string name, TPipeline* next, int level);
  ~TPlFlate() override;
  void Write(const uint8_t* data, size_t size) override;
  void Finish() override;

 private:
  enum class TState { Open, Finished };
  void Run(const uint8_t* data, size_t size, int flush);
  z_stream zs_{};
  TState state_ = TState::Open;
  std::array<uint8_t, 16384> out_{};
};

// The PDF run-length encoding: a length byte 0-127 copies that many plus one bytes, 129-255
// repeats the next byte 257 minus the length times, 128 ends the data.
class TPlRunLength final : public TPipeline {
 public:
  TPlRunLength(std::string name, TPipeline* next) : TPipeline(std::move(name), next) {}
  void Write(const uint8_t* data, size_t size) override;
  void Finish() override;

 private:
  void Put(uint8_t b);
  void EmitLiteral();
  void EmitRun();
  std::vector<uint8_t> literal_;
  uint8_t runByte_ = 0;
  int runLength_ = 0;  // 0 = not in a run
};

// ASCII base-85: four bytes to five characters, a group of zeros to 'z', the last group of n
// (1-3) bytes padded with zeros and written as n+1 characters, then "~>".
class TPlASCII85 final : public TPipeline {
 public:
  TPlASCII85(std::string name, TPipeline* next) : TPipeline(std::move(name), next) {}
  void Write(const uint8_t* data, size_t size) override;
  void Finish() override;

 private:
  void EmitGroup(size_t bytes);
  void Out(const char* chars, size_t n);
  std::array<uint8_t, 4> group_{};
  size_t fill_ = 0;
  size_t column_ = 0;
};

// Two hexadecimal digits per byte, then ">".
class TPlASCIIHex final : public TPipeline {
 public:
  TPlASCIIHex(std::string name, TPipeline* next) : TPipeline(std::move(name), next) {}
  void Write(const uint8_t* data, size_t size) override;
  void Finish() override;

 private:
  size_t column_ = 0;
};

enum class TCompression { None, Flate, RunLength, FastFlate };
enum class TEncoding { None, ASCII85, ASCIIHex };

// Builds the filter chain for one stream in front of `sink` (in reverse order: the encoding is
// applied last, so its decode filter comes first in /Filter) and keeps the stages alive.
// innerFilter names a filter the data was already encoded with (DCTDecode for JPEG data); it
// comes last in /Filter.
class TFilterChain {
 public:
  TFilterChain(const std::string& name, TPipeline* sink, TCompression compression, TEncoding encoding,
               std::string_view innerFilter = {});
  TPipeline& Head() { return *head_; }
  // The /Filter value ("" when the stream is stored plain).
  const std::string& FilterEntry() const { return filter_; }

 private:
  std::vector<std::unique_ptr<TPipeline>> stages_;
  TPipeline* head_;
  std::string filter_;
};

}  // namespace kelvra::pdf
