#pragma once
// Files that must not outlive a run that a signal ends: the temporary file of the export in
// progress is removed when SIGHUP, SIGINT (Ctrl-C), SIGQUIT (Ctrl-\), SIGTERM, SIGALRM, SIGUSR1,
// SIGUSR2, SIGPIPE, SIGXCPU (a CPU-time limit), SIGVTALRM or SIGPROF ends the converter or the
// benchmark harness, and the process then ends by that signal as it would have without the
// handler (status 128 + the signal's number in a shell), so whoever sent it sees the usual
// outcome. Finished files and files this process did not register (another run's temporary
// files) are not touched.
//
// The registry lives in its own shared library, as the handle table does: the converter installs
// the handler, the PDF engine module (which hides every other symbol of its platform copy)
// registers its temporary files, and both must reach the same registry. A signal handler may only
// call async-signal-safe functions, so each registered path is copied beforehand into a fixed
// buffer that the handler reads without allocating.
#include <sys/types.h>

#include <string>

namespace kelvra {

// Installs the handler for the signals above that have their default action. A signal that is
// ignored (nohup, a background job of a non-interactive shell) or already has a handler (plain
// or SA_SIGINFO, say a profiler's loaded with the program) keeps it, and the files are then not
// removed on that signal. The program and the benchmark harness call this first thing.
void RemoveTemporaryFilesOnInterrupt();

// One file that an interrupting signal removes for as long as it is registered. The file is
// created and registered, renamed and unregistered, removed and unregistered each in one step,
// with those signals held back on the calling thread in between, so the handler never misses
// the file nor removes what replaced it. Without the handler installed it is a plain file.
class TRemovedOnInterrupt {
 public:
  TRemovedOnInterrupt() = default;
  ~TRemovedOnInterrupt();  // unregisters; the file itself stays
  TRemovedOnInterrupt(const TRemovedOnInterrupt&) = delete;
  TRemovedOnInterrupt& operator=(const TRemovedOnInterrupt&) = delete;

  // Opens `path` as open(2) does with `flags` (holding O_CREAT | O_EXCL, so the file is new and
  // ours) and `mode`, and registers it. Returns the descriptor, or -1 with errno set; once it has
  // succeeded it is not called again. When every place of the registry is taken the file is
  // created unregistered.
  int Create(const std::string& path, int flags, mode_t mode);
  // Renames the file to `target` and, when that worked, unregisters it. Returns rename(2)'s
  // result with its errno.
  int RenameTo(const std::string& target);
  // Removes the file and unregisters it.
  void Remove() noexcept;

 private:
  void Unregister() noexcept;
  std::string path_;
  int slot_ = -1;
};

}  // namespace kelvra
