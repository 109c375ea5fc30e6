// Loading, attaching and refusing libraries, and the engine callback.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "fake_engine_support.h"

namespace kelvra::test {
namespace {

// Each test below runs on FakeEngineTest. Its Calls() and CallsWith() return the recorded library
// calls, and each entry starts with "#n" for the engine instance that made it.
class EngineBinding : public FakeEngineTest {};

TEST_F(EngineBinding, MissingLibraryIsReportedByNameAndTriedAgain) {
  // A name under which no library exists yet: the library's own name in an empty folder.
  const std::string name = dir_.file(WPPDFLibraryName);
  // PDFEngineLibraryName is assigned outside any component, so it decides which file the next
  // BeginDoc of any component tries to load.
  PDFEngineLibraryName = name;
  ExportProbe exp;
  exp.Filename = dir_.file("a.pdf");
  // Two rounds show that a failed load is not remembered: the second BeginDoc tries the file again
  // and fails in the same way.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      exp.BeginDoc();
      ADD_FAILURE() << "BeginDoc without the library";
    } catch (const Exception& e) {
      // The text, then what the loader said.
      const std::string what = e.what();
      // rfind with start position 0 can only match at the front, so this checks that the message
      // begins with the fixed text; the loader's own reason, checked next, comes after it.
      EXPECT_EQ(what.rfind("DLL \"" + name + "\" was not found. PDF Export is not possible. ", 0), 0u) << what;
      EXPECT_NE(what.find(name + ": cannot open shared object file: No such file or directory"), std::string::npos)
          << what;
    }
    // A failed load leaves nothing behind: no module, no attachment and no begun document.
    EXPECT_EQ(PDFEngineModule(), nullptr);
    EXPECT_EQ(PDFEngineAttachCount(), 0);
    EXPECT_FALSE(exp.IsAttached());
    EXPECT_FALSE(exp.IsBegun());
  }
  // Once a library is there under that name, the next BeginDoc loads it: a failure is not kept.
  std::filesystem::copy_file(BinPath("kelvra_fake_pdfengine.so"), name);
  exp.BeginDoc();
  EXPECT_TRUE(exp.IsBegun());
  // The count is 1 and not higher, which shows the two failed attempts never attached.
  EXPECT_EQ(PDFEngineAttachCount(), 1);
  EXPECT_NE(PDFEngineModule(), nullptr);
  exp.EndDoc();
}

TEST_F(EngineBinding, OptionalEntryPointMayBeMissing) {
  PDFEngineLibraryName = BinPath("kelvra_fake_pdfengine_noprocess.so");
  ExportProbe exp;
  exp.Filename = dir_.file("a.pdf");
  exp.BeginDoc();
  EXPECT_TRUE(exp.IsLibraryReady());
  // ProcessPDF stays null because this library lacks that entry point, yet the whole document runs
  // through EndDoc below.
  EXPECT_EQ(PDFEngine().ProcessPDF, nullptr);
  exp.StartPage(100, 100, 72, 72, 0);
  exp.EndPage();
  exp.EndDoc();
  // EndDoc still sends its Action 4538 once without the optional entry point.
  EXPECT_EQ(CallsWith("Action 4538").size(), 1u);
}

TEST_F(EngineBinding, LibraryWithoutDrawEntryIsRefusedAndUnloaded) {
  const std::string name = BinPath("kelvra_fake_pdfengine_noexec.so");
  PDFEngineLibraryName = name;
  ExportProbe exp;
  exp.Filename = dir_.file("a.pdf");
  try {
    exp.BeginDoc();
    FAIL() << "an incomplete library was accepted";
  } catch (const Exception& e) {
    // This is an exact match: unlike the missing-library message, no loader text is appended.
    EXPECT_EQ(std::string(e.what()), "DLL \"" + name + "\" is not compatible. PDF Export is not possible.");
  }
  EXPECT_EQ(PDFEngineModule(), nullptr);
  EXPECT_EQ(PDFEngineAttachCount(), 0);
  EXPECT_FALSE(exp.IsAttached());
  // No call is recorded at all, not even Initialize, so the library is refused before any instance
  // is made.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(EngineBinding, TwoComponentsShareTheLoadedLibrary) {
  auto first = std::make_unique<ExportProbe>();
  ExportProbe second;
  first->Filename = dir_.file("1.pdf");
  second.Filename = dir_.file("2.pdf");
  first->BeginDoc();
  second.BeginDoc();
  // Each begun component attaches once to the same loaded module.
  EXPECT_EQ(PDFEngineAttachCount(), 2);
  void* module = PDFEngineModule();
  first->EndDoc();
  // Destroying the first component lowers the count to 1, while the module pointer stays the same
  // for the component still attached.
  first.reset();
  EXPECT_EQ(PDFEngineAttachCount(), 1);
  EXPECT_EQ(PDFEngineModule(), module);
  // The one left still works on the same library.
  second.StartPage(10, 10, 72, 72, 0);
  second.EndPage();
  second.EndDoc();
  // "#2" is the second component's instance, so its EndDoc still reached the shared module.
  EXPECT_EQ(CallsWith("#2 Action 4538").size(), 1u);
}

TEST_F(EngineBinding, SettersReachAnExistingInstanceAtOnce) {
  ExportProbe exp;
  exp.Filename = dir_.file("a.pdf");
  // No instance yet: nothing is sent.
  exp.SetJPEGQuality(wpJPEG_50);
  EXPECT_TRUE(Calls().empty());
  exp.BeginDoc();
  // This call clears what BeginDoc recorded, so the check below sees only the setter calls.
  Calls();
  exp.SetJPEGQuality(wpJPEG_75);
  exp.SetModes(wpClipRectSupport);
  exp.SetOptions(wpCreateAutoLinks);
  exp.SetModes(wpNeverFill | wpDontCropBitmaps);
  // Each setter sends one SetIProp at once. SetModes replaces the value: the last call sends 258,
  // not 290 (258 plus the 32 of wpClipRectSupport).
  EXPECT_EQ(Calls(), (std::vector<std::string>{"#1 SetIProp 12 4", "#1 SetIProp 26 32", "#1 SetIProp 27 1",
                                               "#1 SetIProp 26 258"}));
  // JPEGQuality() returns the last value set, wpJPEG_75.
  EXPECT_EQ(exp.JPEGQuality(), wpJPEG_75);
  exp.EndDoc();
}

TEST_F(EngineBinding, FailedInitialisationRaises) {
  ::setenv("KELVRA_FAKE_PDF_FAIL", "init", 1);
  // With KELVRA_FAKE_PDF_FAIL set to "init", the library's Initialize returns nil. The call is
  // marked #0 because no instance came of it.
  ExportProbe exp;
  exp.Filename = dir_.file("a.pdf");
  try {
    exp.BeginDoc();
    FAIL() << "no instance";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Initialization of PDF Engine failed");
  }
  // A failed Initialize leaves neither a begun document nor an instance.
  EXPECT_FALSE(exp.IsBegun());
  EXPECT_FALSE(exp.HasEngineInstance());
  EXPECT_EQ(Calls(), std::vector<std::string>{"#0 Initialize 20 116 56 1 cb comp -> nil"});
}

TEST_F(EngineBinding, EngineCallbackReportsMessagesAndInputPageCount) {
  ::setenv("KELVRA_FAKE_PDF_EVENTS", "1", 1);
  // With KELVRA_FAKE_PDF_EVENTS set, the library raises events during BeginDoc: message 42 with
  // its text, and an input page count of 3.
  ExportProbe exp;
  exp.Filename = dir_.file("a.pdf");
  std::vector<std::pair<int32_t, std::string>> messages;
  exp.OnError = [&](TWPCustomPDFExport* sender, int32_t num, const std::string& text) {
    EXPECT_EQ(sender, &exp);
    messages.emplace_back(num, text);
  };
  exp.BeginDoc();
  EXPECT_EQ(messages, (std::vector<std::pair<int32_t, std::string>>{{42, "fake message"}}));
  EXPECT_EQ(exp.GetInputPageCount(), 3);
  exp.EndDoc();
  // The next document starts counting input pages afresh.
  ::unsetenv("KELVRA_FAKE_PDF_EVENTS");
  // With the variable unset no event arrives. The 0 shows that BeginDoc reset the count instead of
  // keeping 3 from the last document.
  exp.BeginDoc();
  EXPECT_EQ(exp.GetInputPageCount(), 0);
  exp.EndDoc();
}

TEST_F(EngineBinding, CallbackWithoutComponentOrHandlerDoesNothing) {
  // A null component is ignored whatever the kind or text, null text included.
  PDFEngineEvent(nullptr, 1, 5, "text");
  PDFEngineEvent(nullptr, 2, 5, nullptr);
  ExportProbe exp;
  PDFEngineEvent(&exp, 1, 5, nullptr);  // no OnError assigned
  // Kind 3 leaves the input page count alone, as does kind 1 when no OnError is assigned.
  PDFEngineEvent(&exp, 3, 5, nullptr);
  EXPECT_EQ(exp.GetInputPageCount(), 0);
  // Kind 2 stores its number as the input page count: 9 here.
  PDFEngineEvent(&exp, 2, 9, nullptr);
  EXPECT_EQ(exp.GetInputPageCount(), 9);
}

// An exception from the error event does not unwind through the library: it reaches the caller
// after the library call returned, and the component is not left half begun.
TEST_F(EngineBinding, ExceptionFromErrorEventReachesTheCaller) {
  ::setenv("KELVRA_FAKE_PDF_EVENTS", "1", 1);
  ExportProbe exp;
  exp.Filename = dir_.file("a.pdf");
  exp.OnError = [](TWPCustomPDFExport*, int32_t, const std::string& text) { throw Exception("stop: " + text); };
  try {
    exp.BeginDoc();
    FAIL() << "the event's exception was lost";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "stop: fake message");
  }
  // The deferred exception leaves the component not begun, and a later BeginDoc without events
  // succeeds.
  EXPECT_FALSE(exp.IsBegun());
  ::unsetenv("KELVRA_FAKE_PDF_EVENTS");
  exp.BeginDoc();
  EXPECT_TRUE(exp.IsBegun());
  exp.EndDoc();
}

TEST_F(EngineBinding, UnloadIsRefusedWhileAttached) {
  ExportProbe exp;
  exp.Filename = dir_.file("a.pdf");
  exp.BeginDoc();
  // FinalizePDFEngineUnit returns false and keeps the module loaded while a component is attached.
  EXPECT_FALSE(FinalizePDFEngineUnit());
  EXPECT_NE(PDFEngineModule(), nullptr);
  exp.EndDoc();
  // ReleaseEngineLibrary detaches the component: the count falls to 0 and the library is no longer
  // ready for it.
  exp.ReleaseEngineLibrary();
  EXPECT_FALSE(exp.IsLibraryReady());
  EXPECT_EQ(PDFEngineAttachCount(), 0);
}

}  // namespace
}  // namespace kelvra::test
