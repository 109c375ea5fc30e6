#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace kelvra {

namespace {

// Every signal whose default action ends the process and that someone other than a fault sends:
// a user (Ctrl-C, Ctrl-\, kill), a closed terminal or pipe, a timer, a CPU-time limit (ulimit -t,
// batch schedulers). Fault signals (SEGV, BUS, FPE, ILL, ABRT) keep their defaults: the process
// is not in a state to run code then. SIGXFSZ is ignored so that a write past the file size
// limit fails and is reported instead (file_size_limit.h).
constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM, SIGUSR1,
                            SIGUSR2, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF};

// A place of the registry. Its path is written only while the place is claimed and read by the
// handler only once the place is armed, so the handler never sees half a path.
struct TSlot {
  enum : int { Free, Claimed, Armed };
  std::atomic<int> state{Free};
  char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the states without a lock");

// One export is in progress at a time; a few more places leave room for a document built in
// memory and saved while another is open. Constant-initialised, so the handler never meets it
// half made.
constinit std::array<TSlot, 8> slots{};

void RemoveRegisteredAndEnd(int sig) {
  for (TSlot& slot : slots)
    if (slot.state.load(std::memory_order_acquire) == TSlot::Armed) ::unlink(slot.path);
  // The default action, taken again: the signal is held back until this handler returns and
  // then ends the process as it would have without the handler.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
  ::raise(sig);
}

// Holds the signals back on this thread for its lifetime.
class THeldSignals {
 public:
  THeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kSignals) sigaddset(&held, s);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~THeldSignals() {
    const int saved = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = saved;
  }
  THeldSignals(const THeldSignals&) = delete;
  THeldSignals& operator=(const THeldSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

void RemoveTemporaryFilesOnInterrupt() {
  for (int s : kSignals) {
    // Only over the default action: a signal ignored from the start (nohup) stays ignored, and
    // a handler someone installed before us (a profiler's SIGPROF, a debugging aid's SIGUSR1)
    // keeps the signal, since replacing it would end the run at that handler's first signal.
    struct sigaction current {};
    if (::sigaction(s, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL)
      continue;
    struct sigaction action {};
    action.sa_handler = RemoveRegisteredAndEnd;
    // While one signal is handled the others wait, so the files are removed once.
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(s, &action, nullptr);
  }
}

TRemovedOnInterrupt::~TRemovedOnInterrupt() { Unregister(); }

int TRemovedOnInterrupt::Create(const std::string& path, int flags, mode_t mode) {
  path_ = path;  // copied first: nothing may fail between the file's creation and its registration
  THeldSignals held;
  const int fd = ::open(path.c_str(), flags, mode);
  if (fd < 0) {
    const int error = errno;
    path_.clear();
    errno = error;
    return fd;
  }
  // A path that open(2) took fits the buffer; the check keeps the copy in bounds all the same.
  if (path.size() >= PATH_MAX) return fd;
  for (size_t i = 0; i < slots.size(); ++i) {
    int expected = TSlot::Free;
    if (!slots[i].state.compare_exchange_strong(expected, TSlot::Claimed, std::memory_order_acquire)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(TSlot::Armed, std::memory_order_release);
    slot_ = static_cast<int>(i);
    break;
  }
  return fd;
}

int TRemovedOnInterrupt::RenameTo(const std::string& target) {
  THeldSignals held;
  const int result = ::rename(path_.c_str(), target.c_str());
  if (result == 0) Unregister();
  return result;
}

void TRemovedOnInterrupt::Remove() noexcept {
  if (path_.empty()) return;
  THeldSignals held;
  ::unlink(path_.c_str());
  Unregister();
  path_.clear();
}

void TRemovedOnInterrupt::Unregister() noexcept {
  if (slot_ >= 0) slots[static_cast<size_t>(slot_)].state.store(TSlot::Free, std::memory_order_release);
  slot_ = -1;
}

}  // namespace kelvra
