/*
 * Implements the stream classes. Most of the stream classes get their work done through one
 * virtual Read, Write and Seek each. The base class builds exact-count reads and writes on these
 * calls, and it also builds whole-stream copies and read-to-end on them. TMemoryStream keeps its
 * bytes in a string that grows as it is written. TSharedBytesStream reads a shared immutable
 * string and can hand it back without a copy. TFileStream wraps a POSIX descriptor.
 */
#include "platform/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"

namespace kelvra {

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A short read or write throws instead of returning, so callers never work with part of a
  // buffer. A count of zero or less does nothing.
  if (count > 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of zero means the whole source, from its start. Chunks are 64 KiB: a 100000-byte
  // source is copied as 65536 bytes and then 34464. A negative count copies nothing and returns 0.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  char buf[65536];
  int64_t done = 0;
  while (done < count) {
    const int64_t n = std::min<int64_t>(sizeof buf, count - done);
    source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    done += n;
  }
  return done;
}

std::string TStream::ReadRest() {
  std::string out;
  // Sized once for what the stream says it holds, not grown by doubling through large data.
  const int64_t rest = Size() - Position();
  if (rest > 0) out.reserve(static_cast<size_t>(rest));
  char buf[65536];
  // Reading continues until Read returns 0, so the result holds what was actually read, even if
  // the size given for the reserve was wrong.
  for (int64_t n; (n = Read(buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

// This version copies. TSharedBytesStream overrides it to share its bytes instead.
std::shared_ptr<const std::string> TStream::ReadRestShared() { return std::make_shared<const std::string>(ReadRest()); }

// --- TMemoryStream ---------------------------------------------------------

namespace {

// Reading and seeking within bytes held in memory, shared by the memory streams.
int64_t ReadBytes(std::string_view data, int64_t& pos, void* buffer, int64_t count) {
  const auto size = static_cast<int64_t>(data.size());
  // At or past the end, nothing is read and pos is left where it is.
  if (count <= 0 || pos >= size) return 0;
  const int64_t n = std::min(count, size - pos);
  std::memcpy(buffer, data.data() + pos, static_cast<size_t>(n));
  pos += n;
  return n;
}

int64_t SeekBytes(int64_t size, int64_t& pos, int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos : size;
  // Negative results clamp to 0, so with size 10, seeking -15 from the end gives 0. Positions past
  // the end are kept.
  pos = std::max<int64_t>(0, base + offset);
  return pos;
}

}  // namespace

int64_t TMemoryStream::Read(void* buffer, int64_t count) { return ReadBytes(data_, pos_, buffer, count); }

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Writing past the end grows the string, and the gap is filled with zero bytes. At pos 5 in 3
  // bytes of data, a 2-byte write leaves size 7, with bytes 3 and 4 set to zero.
  const auto end = static_cast<size_t>(pos_ + count);
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) { return SeekBytes(Size(), pos_, offset, origin); }

void TMemoryStream::SetSize(int64_t size) {
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  // A position past the new end is pulled back to it: pos 10 after SetSize(4) becomes 4. A
  // negative size empties the stream.
  pos_ = std::min(pos_, Size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  // If the open fails, EFOpenError propagates and the old contents stay.
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  data_ = file.ReadRest();
  pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  // fmCreate truncates an existing file. A short write throws EStreamError from WriteBuffer.
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

// --- TSharedBytesStream ----------------------------------------------------

int64_t TSharedBytesStream::Read(void* buffer, int64_t count) {
  return bytes_ ? ReadBytes(*bytes_, pos_, buffer, count) : 0;
}

std::shared_ptr<const std::string> TSharedBytesStream::ReadRestShared() {
  // Only a stream at position 0 can hand out the whole shared string as it is. It then moves to
  // the end, as if everything had been read.
  if (pos_ != 0 || !bytes_) return TStream::ReadRestShared();
  pos_ = Size();
  return bytes_;
}

int64_t TSharedBytesStream::Seek(int64_t offset, TSeekOrigin origin) { return SeekBytes(Size(), pos_, offset, origin); }

// --- TFileStream -----------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, uint32_t mode) : fileName_(fileName) {
  // O_CLOEXEC keeps the descriptor from being inherited by programs started with exec.
  int flags = O_CLOEXEC;
  const bool create = (mode & 0xFF00) == fmCreate;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 0x3) {
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY | O_NONBLOCK; break;  // never block on a pipe or device
    }
  }
  // The permission bits matter only when the file is created.
  fd_ = ::open(fileName.c_str(), flags, 0644);
  // The descriptor is closed before throwing, because a destructor does not run for an object
  // whose constructor throws.
  const auto fail = [&](const char* reason) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
  };
  if (fd_ < 0) fail(std::strerror(errno));
  // Only opens of existing files must be regular files. Once that check has passed, the
  // nonblocking flag used for the open is cleared, so later reads block normally.
  if (!create) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) fail("Not a regular file");
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    // Interrupted reads are retried, and the loop runs until count bytes have been read or the end
    // of the file is reached.
    const ssize_t n = ::read(fd_, out + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // A read error is no end of the file: what follows it would silently be missing.
    if (n < 0) throw EOSError(errno);
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // Stops at the first zero or failed write and returns the count so far. WriteBuffer turns such
    // a short count into EStreamError.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(fd_, offset, whence);
  if (r < 0) r = ::lseek(fd_, 0, SEEK_SET);
  return r;
}

int64_t TFileStream::Size() {
  struct stat st {};
  // Answers 0 when fstat fails.
  return ::fstat(fd_, &st) == 0 ? st.st_size : 0;
}

}  // namespace kelvra
