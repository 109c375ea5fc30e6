#pragma once
// Byte pipelines: bytes go in through Write, Finish flushes, and each stage hands its output to
// the next stage, which it does not own. Stages chain, so "Flate, then ASCII85" needs no code of
// its own. Every stage carries a name ("page 3 content") so a failure says which stream broke.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvra::pdf {

class TPipeline {
 public:
  TPipeline(std::string name, TPipeline* next) : name_(std::move(name)), next_(next) {}
  virtual ~TPipeline() = default;
  TPipeline(const TPipeline&) = delete;
  TPipeline& operator=(const TPipeline&) = delete;

  virtual void Write(const uint8_t* data, size_t size) = 0;
  // Flushes whatever the stage holds and finishes the stages after it.
  virtual void Finish() = 0;

  void WriteText(std::string_view text) { Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
  const std::string& Name() const { return name_; }

 protected:
  TPipeline* Next() const { return next_; }
  // Raises the library's failure with the stage's name in front.
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  std::string name_;
  TPipeline* next_;
};

// Counts the bytes that pass, for cross-reference offsets and stream lengths.
class TPlCount final : public TPipeline {
 public:
  TPlCount(std::string name, TPipeline* next) : TPipeline(std::move(name), next) {}
  void Write(const uint8_t* data, size_t size) override;
  void Finish() override { Next()->Finish(); }
  uint64_t Count() const { return count_; }

 private:
  uint64_t count_ = 0;
};

// Collects the bytes in a string (the end of a chain).
class TPlBuffer final : public TPipeline {
 public:
  explicit TPlBuffer(std::string name) : TPipeline(std::move(name), nullptr) {}
  void Write(const uint8_t* data, size_t size) override { data_.append(reinterpret_cast<const char*>(data), size); }
  void Finish() override {}
  const std::string& Data() const { return data_; }
  std::string Take() { return std::move(data_); }

 private:
  std::string data_;
};

// Writes to an open file descriptor it does not own (the end of a chain); fails on any short write.
class TPlFile final : public TPipeline {
 public:
  TPlFile(std::string name, int fd) : TPipeline(std::move(name), nullptr), fd_(fd) {}
  ~TPlFile() override = default;
  void Write(const uint8_t* data, size_t size) override;
  void Finish() override;

 private:
  void Flush();
  int fd_;
  std::string buffer_;
};

}  // namespace kelvra::pdf
