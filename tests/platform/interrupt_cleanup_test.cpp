#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace kelvra {
namespace {

using test::TempDir;
constexpr int kNewFile = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;

// The signals whose end removes the registered files.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF};

// Runs body in a child process with those signals at their default actions and no core dump
// (QUIT and XCPU would leave one); returns the child's wait status.
int InChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (int s : kEndingSignals) ::signal(s, SIG_DFL);
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

void CreateFile(TRemovedOnInterrupt& file, const std::string& path) {
  const int fd = file.Create(path, kNewFile, 0644);
  if (fd < 0) ::_exit(90);
  ::close(fd);
}

// The signal removes the files still registered and ends the process by that signal; a file
// renamed into place, a file removed and made again by someone else, and a file never registered
// (another run's) stay.
TEST(InterruptCleanup, SignalRemovesRegisteredFilesAndEndsTheProcess) {
  for (const int signal : kEndingSignals) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    test::WriteFile(dir.file("other.tmp"), "another run's");
    const int status = InChild([&] {
      RemoveTemporaryFilesOnInterrupt();
      TRemovedOnInterrupt open, finished, dropped;
      CreateFile(open, dir.file("open.tmp"));
      CreateFile(finished, dir.file("finished.tmp"));
      if (finished.RenameTo(dir.file("finished.PDF")) != 0) ::_exit(91);
      CreateFile(dropped, dir.file("dropped.tmp"));
      dropped.Remove();
      test::WriteFile(dir.file("dropped.tmp"), "made again");
      ::raise(signal);
      ::_exit(92);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(std::filesystem::exists(dir.file("open.tmp")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("finished.PDF")));
    EXPECT_EQ(test::ReadFile(dir.file("dropped.tmp")), "made again");
    EXPECT_EQ(test::ReadFile(dir.file("other.tmp")), "another run's");
  }
}

// Handlers the process had before the cleanup was installed, a plain one and an SA_SIGINFO one;
// each counts the signals it got.
volatile sig_atomic_t handled[NSIG] = {};
void CountingHandler(int signal) { handled[signal] = handled[signal] + 1; }
void CountingInfoHandler(int signal, siginfo_t* info, void*) {
  if (info && info->si_signo == signal) handled[signal] = handled[signal] + 1;
}

enum class TPriorAction { Ignored, Handler, InfoHandler };

// A signal that is ignored (nohup, a pipeline's SIGPIPE) or already has a handler, plain or
// SA_SIGINFO (a profiler's SIGPROF), when the cleanup is installed keeps that action: raising it
// runs that handler, or nothing, the process goes on and the file stays. SIGXFSZ stays ignored:
// a write past the size limit fails and is reported.
TEST(InterruptCleanup, SignalWithAnActionKeepsIt) {
  using enum TPriorAction;
  const std::vector<std::pair<int, TPriorAction>> rows[] = {
      {{SIGHUP, Ignored}},
      {{SIGPIPE, Ignored}},
      {{SIGQUIT, Ignored}},
      {{SIGXFSZ, Ignored}},
      {{SIGPROF, Handler}, {SIGALRM, InfoHandler}},
      {{SIGUSR1, InfoHandler}, {SIGVTALRM, Handler}, {SIGTERM, Ignored}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(strsignal(row.front().first));
    TempDir dir;
    const int status = InChild([&] {
      std::vector<struct sigaction> before(row.size());
      for (size_t i = 0; i < row.size(); ++i) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        switch (row[i].second) {
          case Ignored: action.sa_handler = SIG_IGN; break;
          case Handler: action.sa_handler = CountingHandler; break;
          case InfoHandler:
            action.sa_sigaction = CountingInfoHandler;
            action.sa_flags = SA_SIGINFO;
            break;
        }
        ::sigaction(row[i].first, &action, nullptr);
        ::sigaction(row[i].first, nullptr, &before[i]);
      }
      RemoveTemporaryFilesOnInterrupt();
      TRemovedOnInterrupt file;
      CreateFile(file, dir.file("open.tmp"));
      for (size_t i = 0; i < row.size(); ++i) {
        struct sigaction after {};
        ::sigaction(row[i].first, nullptr, &after);
        const bool info = (after.sa_flags & SA_SIGINFO) != 0;
        if (info != ((before[i].sa_flags & SA_SIGINFO) != 0) ||
            (info ? after.sa_sigaction != before[i].sa_sigaction : after.sa_handler != before[i].sa_handler))
          ::_exit(10 + static_cast<int>(i));  // the action was replaced
        ::raise(row[i].first);
        if (handled[row[i].first] != (row[i].second == Ignored ? 0 : 1)) ::_exit(20 + static_cast<int>(i));
      }
      ::_exit(7);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 7) << "10 + i: action i replaced, 20 + i: its handler did not run once";
    EXPECT_TRUE(std::filesystem::exists(dir.file("open.tmp")));
  }
}

// Faults keep the action they had (their default, or a sanitizer's): the process is in no state
// to run code then; so does SIGXFSZ.
TEST(InterruptCleanup, FaultSignalsKeepTheirActions) {
  const int status = InChild([] {
    constexpr int kKept[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXFSZ};
    struct sigaction before[std::size(kKept)] {};
    for (size_t i = 0; i < std::size(kKept); ++i) ::sigaction(kKept[i], nullptr, &before[i]);
    RemoveTemporaryFilesOnInterrupt();
    for (size_t i = 0; i < std::size(kKept); ++i) {
      struct sigaction after {};
      ::sigaction(kKept[i], nullptr, &after);
      if (after.sa_handler != before[i].sa_handler) ::_exit(kKept[i]);
    }
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << WEXITSTATUS(status) << " got another action";
}

// Failures come back as the system calls give them; a file whose rename failed is still there
// to be removed.
TEST(InterruptCleanup, FailuresReportTheirErrors) {
  TempDir dir;
  TRemovedOnInterrupt missingFolder;
  errno = 0;
  EXPECT_EQ(missingFolder.Create(dir.file("none/a.tmp"), kNewFile, 0644), -1);
  EXPECT_EQ(errno, ENOENT);
  test::WriteFile(dir.file("taken.tmp"), "");
  TRemovedOnInterrupt taken;
  EXPECT_EQ(taken.Create(dir.file("taken.tmp"), kNewFile, 0644), -1);
  EXPECT_EQ(errno, EEXIST);

  TRemovedOnInterrupt file;
  const int fd = file.Create(dir.file("a.tmp"), kNewFile, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(file.RenameTo(dir.file("none/a.PDF")), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(std::filesystem::exists(dir.file("a.tmp")));
  file.Remove();
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.tmp")));
}

}  // namespace
}  // namespace kelvra
