#pragma once
// A file written under a temporary name beside its target and put in place by renaming, so no
// truncated or half-written file ever appears under the target's name. Dropped unsaved, the
// temporary file is removed, and so it is when a signal ends the process
// (platform/interrupt_cleanup.h).
#include <string>

#include "pdfengine/sources.h"
#include "platform/interrupt_cleanup.h"

namespace kelvra::pdf {

class TOutputFile {
 public:
  // Creates the temporary file beside `target`; raises EOSError when that is not possible.
  TOutputFile(const std::string& target, TRandomSource& random);
  ~TOutputFile();  // removes the temporary file unless it was committed; never throws
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  int Fd() const { return fd_; }
  const std::string& TempName() const { return temp_; }
  // Flushes, closes and renames the temporary file to `finalName`; raises EOSError on failure
  // (the temporary file is then removed).
  void Commit(const std::string& finalName);
  // Closes and removes the temporary file.
  void Discard() noexcept;

 private:
  std::string temp_;
  TRemovedOnInterrupt registration_;
  int fd_ = -1;
  bool done_ = false;
};

}  // namespace kelvra::pdf
