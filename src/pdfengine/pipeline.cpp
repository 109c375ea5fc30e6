/*
 * Implements the shared failure helper and two pipeline stages. One stage counts the bytes that
 * pass and forwards them unchanged. The other is a file sink that gathers writes in a buffer and
 * sends them to the descriptor once 64 KiB have built up, or when Finish is called.
 */
#include "pdfengine/pipeline.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"

namespace kelvra::pdf {

void TPipeline::Fail(const std::string& what) const { throw EWPEngineError(name_ + ": " + what); }

void TPlCount::Write(const uint8_t* data, size_t size) {
  count_ += size;
  Next()->Write(data, size);
}

void TPlFile::Write(const uint8_t* data, size_t size) {
  buffer_.append(reinterpret_cast<const char*>(data), size);
  if (buffer_.size() >= 64 * 1024) Flush();
}

void TPlFile::Finish() { Flush(); }

void TPlFile::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero-byte write would loop forever, so it is reported as EIO. The buffer is dropped
      // before the throw so that a later Finish does not send it again.
      const int err = n < 0 ? errno : EIO;
      buffer_.clear();
      throw EOSError(err, Name() + ": cannot write: " + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

}  // namespace kelvra::pdf
