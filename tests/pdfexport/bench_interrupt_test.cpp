// A run that any of the ending signals (a user's, a terminal's or pipe's, a timer's, a CPU-time
// limit's) ends while it writes a PDF: the harness removes the temporary file of the export in
// progress and ends by that signal, the PDFs finished before it stay, and another
// run's temporary file of the same PDF is left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fake_engine_support.h"
#include "interrupted_run.h"

namespace kelvra::test {
namespace {

TEST(BenchInterrupt, SignalRemovesTheTemporaryFileAndEndsTheRun) {
  TempDir dir;
  WriteFile(dir.file("small.txt"), "Short.\r\n");
  WriteFile(dir.file("large.txt"), LongText());
  for (const int signal : kEndingSignals) {
    SCOPED_TRACE(strsignal(signal));
    TempDir out;
    // A temporary file of the same PDF that another run is writing.
    const std::string others = "large.PDF.0123456789ab.tmp";
    WriteFile(out.file(others), "another run's PDF in progress");
    const pid_t child = SpawnWithDefaultSignals(
        {BinPath("kelvra-bench"), "--thumbnails", "--out", out.path().string(), dir.file("small.txt"),
         dir.file("large.txt")},
        dir.file("output.txt"));
    ASSERT_GT(child, 0);
    if (!WaitForTemporaryFile(child, out.path(), "large.PDF.", others)) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      FAIL() << "the large file's export was not seen in progress: " << ReadFile(dir.file("output.txt"));
    }
    ASSERT_EQ(::kill(child, signal), 0);
    EXPECT_EQ(ShellStatus(child), 128 + signal) << ReadFile(dir.file("output.txt"));
    EXPECT_EQ(TemporaryFiles(out.path(), ""), std::vector<std::string>{others});
    EXPECT_FALSE(std::filesystem::exists(out.file("large.PDF")));
    // The small file's PDF was finished before the signal: it stays, whole.
    std::string check;
    EXPECT_EQ(RunCommand("qpdf --check '" + out.file("small.PDF") + "'", check), 0) << check;
    EXPECT_EQ(ReadFile(dir.file("output.txt")).rfind(dir.file("small.txt") + "\t", 0), 0u)
        << ReadFile(dir.file("output.txt"));
  }
}

}  // namespace
}  // namespace kelvra::test
