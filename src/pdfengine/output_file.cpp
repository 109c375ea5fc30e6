/*
 * Writes output under a randomly suffixed name beside the target, then puts it in place by fsync,
 * close and rename, or removes it. The file is created, renamed and removed through registration_.
 * done_ makes Commit or Discard the final operation, and the destructor calls Discard.
 */
#include "pdfengine/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/exceptions.h"

namespace kelvra::pdf {

TOutputFile::TOutputFile(const std::string& target, TRandomSource& random) {
  if (target.empty()) throw EOSError(ENOENT, "Cannot create file \"\". No file name");
  struct stat st {};
  // A directory target is reported before any temporary file is made.
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw EOSError(EISDIR, "Cannot create file \"" + target + "\". " + std::strerror(EISDIR));
  }
  int lastError = 0;
  // O_EXCL makes creation fail with EEXIST when the name is taken, and only that error leads to
  // another random name. Any other error stops at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint8_t bytes[6];
    random.Fill(bytes, sizeof bytes);
    char suffix[32];
    // Six random bytes give twelve hex digits. For example, "out.pdf" becomes
    // "out.pdf.0a1b2c3d4e5f.tmp".
    std::snprintf(suffix, sizeof suffix, ".%02x%02x%02x%02x%02x%02x.tmp", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    std::string name = target + suffix;
    // 0666 under the user's umask, as any file the user creates. Registered, so that a signal
    // ending the run removes it.
    int fd = registration_.Create(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp_ = name;
      fd_ = fd;
      return;
    }
    lastError = errno;
    if (lastError != EEXIST) break;
  }
  // After 16 collisions, lastError is still EEXIST.
  throw EOSError(lastError, "Cannot create file \"" + target + "\". " + std::strerror(lastError));
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Commit(const std::string& finalName) {
  if (done_) throw EWPEngineError("the output file was already closed");
  int fd = fd_;
  fd_ = -1;
  // fsync failing with EINVAL or EROFS is accepted as success. errno is read right after so that
  // close cannot overwrite it.
  bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  int err = errno;
  // A close error is recorded only when nothing failed earlier, so the first failure is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && registration_.RenameTo(finalName) != 0) {
    ok = false;
    err = errno;
  }
  // done_ is set on failure too, so the destructor does nothing more.
  if (!ok) {
    registration_.Remove();
    done_ = true;
    throw EOSError(err, "Cannot create file \"" + finalName + "\". " + std::strerror(err));
  }
  done_ = true;
}

void TOutputFile::Discard() noexcept {
  // Repeated calls, and the destructor after Commit, do nothing.
  if (done_) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  registration_.Remove();
  done_ = true;
}

}  // namespace kelvra::pdf
