#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "test_support.h"

namespace kelvra {
namespace {

using test::TempDir;
constexpr int kNewFile = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;

// Runs body in a child process with the three signals at their default actions; returns the
// child's wait status.
int InChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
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
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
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

// A signal the process was started ignoring (nohup) stays ignored, and the file stays.
TEST(InterruptCleanup, IgnoredSignalStaysIgnored) {
  TempDir dir;
  const int status = InChild([&] {
    ::signal(SIGHUP, SIG_IGN);
    RemoveTemporaryFilesOnInterrupt();
    TRemovedOnInterrupt file;
    CreateFile(file, dir.file("open.tmp"));
    ::raise(SIGHUP);
    ::_exit(7);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_TRUE(std::filesystem::exists(dir.file("open.tmp")));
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
