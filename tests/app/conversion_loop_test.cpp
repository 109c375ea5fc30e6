// The conversion run against stand-ins for the list, the dialogs, the host and the export.
#include "app/conversion_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "test_support.h"

namespace kelvra::app {
namespace {

using Log = std::vector<std::string>;

// A deque so Delete can remove at any index; Item uses at(), so a read past the end throws instead
// of reading stray memory.
class FakeFiles : public ConversionFileList {
 public:
  explicit FakeFiles(std::deque<std::string> files) : files(std::move(files)) {}
  int Count() const override { return static_cast<int>(files.size()); }
  std::string Item(int index) const override { return files.at(static_cast<size_t>(index)); }
  void Delete(int index) override { files.erase(files.begin() + index); }
  std::deque<std::string> files;
};

// Only messages, dialog creation and freeing, ProcessMessages, progress and operation go to the
// shared log; the progress window and animation only set flags, so expected logs leave them out.
class FakeUi : public ConversionUi {
 public:
  explicit FakeUi(Log& log) : log(log) {}
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    log.push_back("message " + text);
  }
  void CreateDialogs(const std::string& folder) override {
    dialogs = true;
    startFolder = folder;
    log.push_back("create");
  }
  // The choice starts accepted, beside the input files, with an empty folder; tests change it
  // before Run.
  TOutputChoice RunOutputDialog() override { return choice; }
  void ShowProgress(int maximum) override {
    progressShown = true;
    progressMax = maximum;
  }
  void ProcessMessages() override { log.push_back("process"); }
  bool CancelRequested() const override { return cancel; }
  void StartAnimation() override { animating = true; }
  void StopAnimation() override { animating = false; }
  void SetProgress(int position, const std::string& fileName) override {
    log.push_back("progress " + std::to_string(position) + " " + fileName);
  }
  void SetOperation(const std::string& operation) override { log.push_back("operation " + operation); }
  void HideProgress() override { progressShown = false; }
  // Freeing the dialogs also hides the progress window, so progressShown is false after a run that
  // never called HideProgress.
  void FreeDialogs() override {
    progressShown = false;
    dialogs = false;
    log.push_back("free");
  }

  Log& log;
  TOutputChoice choice{true, TOutputMethod::SameAsInputFile, ""};
  std::vector<std::string> messages;
  std::string startFolder;
  bool dialogs = false, progressShown = false, animating = false, cancel = false;
  int progressMax = -1;
};

// LoadFromFile logs and remembers the name before throwing, so the attempted load is visible; a
// locked file throws EFOpenError, an unreadable one EOSError(ENOMEM).
class FakeHost : public ConversionHost {
 public:
  explicit FakeHost(Log& log) : log(log) {}
  void Clear() override {
    log.push_back("clear");
    if (failClear) throw Exception("clear failed");
  }
  void LoadFromFile(const std::string& fileName) override {
    log.push_back("load " + fileName);
    loaded = fileName;
    if (locked.count(fileName)) throw EFOpenError("Cannot open file \"" + fileName + "\"");
    if (unreadable.count(fileName)) throw EOSError(ENOMEM);
  }
  // Keyed by the last loaded name, so a warning appears only after that file's load; empty when it
  // has none.
  std::string Warning() const override { return warnings.count(loaded) ? warnings.at(loaded) : std::string(); }
  Log& log;
  std::set<std::string> locked;
  std::set<std::string> unreadable;  // the system fails while reading them
  std::map<std::string, std::string> warnings;  // what the host says of a file after its load
  std::string loaded;
  bool failClear = false;
};

class FakeExport : public ConversionExport {
 public:
  explicit FakeExport(Log& log) : log(log) {}
  // The name is recorded before onPrint runs, so a throwing onPrint still leaves it in printed and
  // the log.
  void Print(const std::string& pdfFileName) override {
    log.push_back("print " + pdfFileName);
    printed.push_back(pdfFileName);
    if (onPrint) onPrint(static_cast<int>(printed.size()));
  }
  Log& log;
  std::vector<std::string> printed;
  std::function<void(int)> onPrint;  // called with the number of the print (from 1)
};

class ConversionLoopTest : public ::testing::Test {
 protected:
  // Each Run makes a new loop over the same fakes with program folder "/opt/kelvra"; the fakes
  // keep their state between Runs, so looping tests reset files, printed and messages themselves.
  void Run() {
    TConversionLoop loop(files, ui, host, exporter, "/opt/kelvra");
    loop.Run();
  }
  Log log;
  FakeFiles files{{"/docs/a.txt", "/docs/b.rtf", "/docs/c.htm"}};
  FakeUi ui{log};
  FakeHost host{log};
  FakeExport exporter{log};
};

TEST_F(ConversionLoopTest, EmptyListOnlyTellsTheUser) {
  files.files.clear();
  Run();
  // Nothing else happens: no dialogs are created and the host is never cleared.
  EXPECT_EQ(log, Log{"message No Files added to the list to convert to PDF"});
}

TEST_F(ConversionLoopTest, SameAsInputFileWritesEachPdfBesideItsInput) {
  Run();
  // The output dialog starts in the program folder with a trailing separator added.
  EXPECT_EQ(ui.startFolder, "/opt/kelvra/");
  EXPECT_EQ(exporter.printed, (std::vector<std::string>{"/docs/a.PDF", "/docs/b.PDF", "/docs/c.PDF"}));
  EXPECT_TRUE(files.files.empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.progressMax, 3);
  EXPECT_FALSE(ui.dialogs);
  EXPECT_FALSE(ui.progressShown);
  EXPECT_FALSE(ui.animating);
  // Each file goes clear, process, progress with its zero-based position and name, loading, load,
  // building, print; one more clear before free gives four clears for three files.
  const Log expected{"create",
                     "clear",
                     "process",
                     "progress 0 /docs/a.txt",
                     "operation Loading File",
                     "load /docs/a.txt",
                     "operation Building PDF File",
                     "print /docs/a.PDF",
                     "clear",
                     "process",
                     "progress 1 /docs/b.rtf",
                     "operation Loading File",
                     "load /docs/b.rtf",
                     "operation Building PDF File",
                     "print /docs/b.PDF",
                     "clear",
                     "process",
                     "progress 2 /docs/c.htm",
                     "operation Loading File",
                     "load /docs/c.htm",
                     "operation Building PDF File",
                     "print /docs/c.PDF",
                     "clear",
                     "free"};
  EXPECT_EQ(log, expected);
}

TEST_F(ConversionLoopTest, OutputToOneFolderWritesIntoTheFolder) {
  test::TempDir out;
  // With and without a trailing separator the output names are the same, with no doubled "/".
  for (const std::string& folder : {out.path().string(), out.path().string() + "/"}) {
    files.files = {"/docs/a.txt", "/other/b.rtf"};
    exporter.printed.clear();
    ui.choice = {true, TOutputMethod::OutputToOneFolder, folder};
    Run();
    EXPECT_EQ(exporter.printed,
              (std::vector<std::string>{out.path().string() + "/a.PDF", out.path().string() + "/b.PDF"}));
    EXPECT_TRUE(files.files.empty());
  }
}

TEST_F(ConversionLoopTest, MissingOrEmptyOutputFolderIsRefused) {
  test::TempDir out;
  for (const std::string& folder : {out.file("missing"), std::string()}) {
    log.clear();
    ui.choice = {true, TOutputMethod::OutputToOneFolder, folder};
    Run();
    // The dialogs are created and freed before the refusal is shown, and all three files stay
    // listed.
    EXPECT_EQ(log, (Log{"create", "free", "message Invalid Output Folder"}));
    EXPECT_EQ(files.files.size(), 3u);
  }
}

TEST_F(ConversionLoopTest, SameAsInputFileIgnoresTheFolderField) {
  ui.choice = {true, TOutputMethod::SameAsInputFile, "/no/such/folder"};
  Run();
  EXPECT_EQ(exporter.printed.size(), 3u);
}

TEST_F(ConversionLoopTest, CancelledOutputDialogConvertsNothing) {
  ui.choice.Ok = false;
  Run();
  EXPECT_EQ(log, (Log{"create", "free"}));
  EXPECT_FALSE(ui.animating);
  EXPECT_EQ(files.files.size(), 3u);
}

// The cancel is set during the second print and read after that file, so b leaves the list and c
// stays.
TEST_F(ConversionLoopTest, CancelDuringTheSecondFileStopsBeforeTheThird) {
  exporter.onPrint = [&](int n) {
    if (n == 2) ui.cancel = true;  // pressed while the second file is exported
  };
  Run();
  EXPECT_EQ(exporter.printed, (std::vector<std::string>{"/docs/a.PDF", "/docs/b.PDF"}));
  EXPECT_EQ(files.files, std::deque<std::string>{"/docs/c.htm"});
  EXPECT_EQ(ui.messages, std::vector<std::string>{"PDF File Generation Terminated by user"});
  EXPECT_FALSE(ui.dialogs);
  EXPECT_FALSE(ui.animating);
  // The dialogs are gone before the message shows.
  EXPECT_EQ(log[log.size() - 2], "free");
}

// The open failure is reported and the file is still printed and removed from the list.
TEST_F(ConversionLoopTest, FileThatCannotBeOpenedIsReportedAndStillExported) {
  host.locked.insert("/docs/b.rtf");
  Run();
  EXPECT_EQ(ui.messages, std::vector<std::string>{
                             "Could Not open File /docs/b.rtf The file may be open in another program"});
  EXPECT_EQ(exporter.printed, (std::vector<std::string>{"/docs/a.PDF", "/docs/b.PDF", "/docs/c.PDF"}));
  EXPECT_TRUE(files.files.empty());
}

// Pictures left out of a PDF are never silent: the user is told after that file's export, and
// the run goes on.
TEST_F(ConversionLoopTest, HostWarningIsShownAfterTheFilesExport) {
  host.warnings["/docs/b.rtf"] = "2 pictures were left out: too large";
  Run();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"/docs/b.rtf: 2 pictures were left out: too large."});
  const auto print = std::find(log.begin(), log.end(), "print /docs/b.PDF");
  ASSERT_NE(print, log.end());
  // The warning comes straight after that file's print, before the next file starts.
  EXPECT_EQ(*(print + 1), "message /docs/b.rtf: 2 pictures were left out: too large.");
  EXPECT_EQ(exporter.printed.size(), 3u);
}

// The export's exception reaches the caller; a failing first print leaves all 3 files, a failing
// second leaves 3 - (2 - 1) = 2, since a was done and removed.
TEST_F(ConversionLoopTest, ExportFailureEndsTheRunAndKeepsTheRemainingFiles) {
  for (int failing : {1, 2}) {
    files.files = {"/docs/a.txt", "/docs/b.rtf", "/docs/c.htm"};
    exporter.printed.clear();
    exporter.onPrint = [&](int n) {
      if (n == failing) throw Exception("DLL \"rAVU200V.DLL\" was not found. PDF Export is not possible.");
    };
    try {
      Run();
      ADD_FAILURE() << "the failure must reach the caller";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("was not found"), std::string::npos);
    }
    EXPECT_EQ(static_cast<int>(files.files.size()), 3 - (failing - 1)) << "failing print " << failing;
    EXPECT_EQ(files.files.front(), failing == 1 ? "/docs/a.txt" : "/docs/b.rtf");
    EXPECT_FALSE(ui.dialogs);
    EXPECT_FALSE(ui.progressShown);
    EXPECT_FALSE(ui.animating);
  }
}

TEST_F(ConversionLoopTest, InputNamedLikeItsOutputIsNotConverted) {
  test::TempDir out;
  const std::string inFolder = out.file("x.PDF");
  struct Case {
    std::deque<std::string> files;
    TOutputMethod method;
    std::string folder;
    std::string refused;
  };
  const std::vector<Case> cases = {
      {{"/docs/x.PDF", "/docs/b.rtf"}, TOutputMethod::SameAsInputFile, "", "/docs/x.PDF"},
      {{inFolder, "/docs/b.rtf"}, TOutputMethod::OutputToOneFolder, out.path().string(), inFolder},
      // The same file under another spelling.
      {{inFolder, "/docs/b.rtf"}, TOutputMethod::OutputToOneFolder, out.path().string() + "/.", inFolder},
  };

  for (const auto& c : cases) {
    files.files = c.files;
    exporter.printed.clear();
    ui.messages.clear();
    // Reset to the default choice first so nothing of the previous case remains.
    ui.choice = TOutputChoice{};
    ui.choice.Ok = true;
    ui.choice.Method = c.method;
    ui.choice.Folder = c.folder;
    Run();
    // The file stays listed and the run goes on with the next one.
    EXPECT_EQ(files.files, std::deque<std::string>{c.refused});
    ASSERT_EQ(exporter.printed.size(), 1u);
    EXPECT_EQ(ExtractFileName(exporter.printed[0]), "b.PDF");
    ASSERT_EQ(ui.messages.size(), 1u);
    // rfind with position 0 returning 0 is a starts-with test.
    EXPECT_EQ(ui.messages[0].rfind(c.refused + " was not converted: its PDF file ", 0), 0u) << ui.messages[0];
    EXPECT_NE(ui.messages[0].find("is the file itself"), std::string::npos) << ui.messages[0];
    EXPECT_FALSE(ui.dialogs);
  }
}

// The first case has two folders meeting in one output folder, the second two extensions meeting
// beside their inputs; the second of each pair is refused and stays listed.
TEST_F(ConversionLoopTest, SecondInputOfOneOutputIsNotConverted) {
  test::TempDir out;
  const struct {
    std::deque<std::string> files;
    TOutputChoice choice;
  } cases[] = {
      {{"/d1/same.rtf", "/d2/same.html", "/d1/other.txt"}, {true, TOutputMethod::OutputToOneFolder, out.path().string()}},
      {{"/d1/same.rtf", "/d1/same.html", "/d1/other.txt"}, {true, TOutputMethod::SameAsInputFile, ""}},
  };
  for (const auto& c : cases) {
    files.files = c.files;
    exporter.printed.clear();
    ui.messages.clear();
    ui.choice = c.choice;
    Run();
    ASSERT_EQ(exporter.printed.size(), 2u);
    EXPECT_EQ(ExtractFileName(exporter.printed[0]), "same.PDF");
    EXPECT_EQ(ExtractFileName(exporter.printed[1]), "other.PDF");
    EXPECT_EQ(files.files, std::deque<std::string>{c.files[1]});
    // The message names both inputs.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], c.files[1] + " was not converted: its PDF file " + exporter.printed[0] +
                                  " was already written for " + c.files[0] + " in this run.");
  }
}

// A listed file is no PDF of another listed file, whichever comes first.
TEST_F(ConversionLoopTest, ListedFileIsNotReplacedByAnotherFilesPdf) {
  // x.txt is refused though it comes first, since x.PDF is listed; x.PDF is then refused as its
  // own PDF, and only b.rtf is converted.
  files.files = {"/docs/x.txt", "/docs/x.PDF", "/docs/b.rtf"};
  Run();
  EXPECT_EQ(exporter.printed, std::vector<std::string>{"/docs/b.PDF"});
  EXPECT_EQ(files.files, (std::deque<std::string>{"/docs/x.txt", "/docs/x.PDF"}));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0],
            "/docs/x.txt was not converted: its PDF file /docs/x.PDF is /docs/x.PDF, an input of this run.");
  EXPECT_EQ(ui.messages[1], "/docs/x.PDF was not converted: its PDF file /docs/x.PDF is the file itself.");
}

TEST_F(ConversionLoopTest, SystemFailureWhileReadingEndsTheRun) {
  host.unreadable.insert("/docs/b.rtf");
  try {
    Run();
    ADD_FAILURE() << "the failure must reach the caller";
  } catch (const EOSError& e) {
    EXPECT_EQ(std::string(e.what()), "Could not read /docs/b.rtf: " + std::string(std::strerror(ENOMEM)));
  }
  // Nothing was exported for it: the file and the rest stay listed, the dialogs are gone.
  EXPECT_EQ(exporter.printed, std::vector<std::string>{"/docs/a.PDF"});
  EXPECT_EQ(files.files, (std::deque<std::string>{"/docs/b.rtf", "/docs/c.htm"}));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(ui.dialogs);
  EXPECT_FALSE(ui.animating);
}

// The first Clear fails before any load, so nothing is printed and all three files stay listed.
TEST_F(ConversionLoopTest, ClearFailureEndsTheRun) {
  host.failClear = true;
  EXPECT_THROW(Run(), Exception);
  EXPECT_EQ(files.files.size(), 3u);
  EXPECT_TRUE(exporter.printed.empty());
  EXPECT_FALSE(ui.dialogs);
}

TEST(OutputFileNameTest, NamesOfTheOutputFiles) {
  struct Case {
    std::string input;
    TOutputMethod method;
    std::string folder;
    std::string expected;
  };
  // The text after the last dot of the name becomes "PDF", and a name with no dot gets ".PDF"
  // added; a dot in a folder name, as in "/docs.old", is never taken for the extension.
  const Case cases[] = {
      {"/docs/a.rtf", TOutputMethod::SameAsInputFile, "", "/docs/a.PDF"},
      {"/docs/a.b.rtf", TOutputMethod::SameAsInputFile, "", "/docs/a.b.PDF"},
      {"/docs/README", TOutputMethod::SameAsInputFile, "", "/docs/README.PDF"},
      {"/docs.old/README", TOutputMethod::SameAsInputFile, "", "/docs.old/README.PDF"},
      {"/docs/a.rtf", TOutputMethod::OutputToOneFolder, "/out", "/out/a.PDF"},
      {"/docs/a.rtf", TOutputMethod::OutputToOneFolder, "/out/", "/out/a.PDF"},
      // Short folder names get their separator too.
      {"/docs/x.txt", TOutputMethod::OutputToOneFolder, "/a", "/a/x.PDF"},
      {"/docs/x.txt", TOutputMethod::OutputToOneFolder, "/", "/x.PDF"},
      // A backslash is part of a name, not a separator.
      {"/docs/a\\b.txt", TOutputMethod::OutputToOneFolder, "/out", "/out/a\\b.PDF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OutputFileName(c.input, {true, c.method, c.folder}), c.expected) << c.input << " -> " << c.folder;
}

}  // namespace
}  // namespace kelvra::app
