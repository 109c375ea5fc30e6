#pragma once
// Seekable byte streams over memory and files, the shape every reader and writer works on.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position (clamped at 0); returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size() = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  // Read and Write that raise EStreamError when not all bytes could be moved.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  void WriteString(std::string_view text) { WriteBuffer(text.data(), static_cast<int64_t>(text.size())); }
  // Copies count bytes from source (all of it from its start when count is 0).
  int64_t CopyFrom(TStream& source, int64_t count);
  // The bytes from the current position to the end.
  std::string ReadRest();
  // The same, shared: a stream over bytes that others hold hands them out without a copy.
  virtual std::shared_ptr<const std::string> ReadRestShared();
};

class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string data) : data_(std::move(data)) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size);
  void Clear() { data_.clear(); pos_ = 0; }
  const std::string& Data() const { return data_; }
  const char* Memory() const { return data_.data(); }
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 private:
  std::string data_;
  int64_t pos_ = 0;
};

// Reads bytes that others share (a file read once for several readers); writing fails.
class TSharedBytesStream final : public TStream {
 public:
  explicit TSharedBytesStream(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return bytes_ ? static_cast<int64_t>(bytes_->size()) : 0; }
  std::shared_ptr<const std::string> ReadRestShared() override;

 private:
  std::shared_ptr<const std::string> bytes_;
  int64_t pos_ = 0;
};

// File open modes as the platform combines them: an access mode and an optional share mode.
enum TFileMode : uint32_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareDenyWrite = 0x0020,
  fmCreate = 0xFF00,
};

class TFileStream final : public TStream {
 public:
  // Raises EFOpenError ("Cannot open file "<name>". <reason>") when the file cannot be opened,
  // and for anything that is not a regular file when opened for reading.
  TFileStream(const std::string& fileName, uint32_t mode);
  ~TFileStream() override;
  // Raises EOSError when the system reports a read error.
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  int fd_ = -1;
};

}  // namespace kelvra
