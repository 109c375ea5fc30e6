// A conversion run of the window that a signal ends: the program's PDFs are written through the
// same temporary files as the harness's, and the handler the program body installs removes the
// one in progress. The run happens in a child: this test program started again for the one
// test below that is otherwise left out.
#include <QCheckBox>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

#include "app/option_pages.h"
#include "app_test_support.h"
#include "pdfexport/engine_library.h"
#include "pdfexport/fake_engine_support.h"
#include "pdfexport/interrupted_run.h"
#include "platform/interrupt_cleanup.h"

namespace kelvra::test {
namespace {

constexpr const char* kFolderVariable = "KELVRA_INTERRUPTED_RUN";

class InterruptedConversion : public MainWindowTest {};

// The child: converts the small and the long file of the folder the parent names, with
// thumbnails so that the long one's export lasts, until the parent's signal ends it.
TEST_F(InterruptedConversion, DISABLED_ChildConvertsUntilEnded) {
  const char* folder = std::getenv(kFolderVariable);
  ASSERT_NE(folder, nullptr);
  RemoveTemporaryFilesOnInterrupt();  // as the program body does
  PDFEngineLibraryName = BinPath("rAVU200V.DLL");
  auto w = MakeWindow();
  w->Options->CheckBox1->click();
  const std::filesystem::path dir(folder);
  w->DropFilesDropFiles({QString::fromStdString((dir / "small.txt").string()),
                         QString::fromStdString((dir / "large.txt").string())});
  w->SpeedButton3->click();
}

TEST_F(InterruptedConversion, SignalRemovesTheTemporaryFileAndKeepsFinishedPdfs) {
  TempDir dir;
  WriteFile(dir.file("small.txt"), "Short.\r\n");
  WriteFile(dir.file("large.txt"), LongText());
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const pid_t child = SpawnWithDefaultSignals(
      {self, "--gtest_also_run_disabled_tests", "--gtest_filter=InterruptedConversion.DISABLED_ChildConvertsUntilEnded"},
      dir.file("output.txt"), {std::string(kFolderVariable) + "=" + dir.path().string()});
  ASSERT_GT(child, 0);
  if (!WaitForTemporaryFile(child, dir.path(), "large.PDF.", "")) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    FAIL() << "the long file's export was not seen in progress: " << ReadFile(dir.file("output.txt"));
  }
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  EXPECT_EQ(ShellStatus(child), 128 + SIGTERM) << ReadFile(dir.file("output.txt"));
  EXPECT_TRUE(TemporaryFiles(dir.path(), "").empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("large.PDF")));
  std::string check;
  EXPECT_EQ(RunCommand("qpdf --check '" + dir.file("small.PDF") + "'", check), 0) << check;
}

}  // namespace
}  // namespace kelvra::test
