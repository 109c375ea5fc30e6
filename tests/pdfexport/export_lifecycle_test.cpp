// Document and page lifecycle of the export component against the recording fake.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <memory>

#include "fake_engine_support.h"
#include "platform/streams.h"

namespace kelvra::test {
namespace {

using namespace std::chrono;

// Wraps s in single quotes and turns each ' inside it into '\'' (close, escaped quote, reopen).
// For example, it's becomes 'it'\''s', so the script line below stays one word.
std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Gives each test a fresh component that writes out.pdf in the test folder.
class ExportLifecycle : public FakeEngineTest {
 protected:
  void SetUp() override {
    FakeEngineTest::SetUp();
    exp_ = std::make_unique<ExportProbe>();
    exp_->Filename = dir_.file("out.pdf");
  }
  void TearDown() override {
    // exp_ is destroyed before the base TearDown, so the component's own cleanup runs first.
    exp_.reset();
    FakeEngineTest::TearDown();
  }
  std::unique_ptr<ExportProbe> exp_;
};

TEST(ExportDefaults, ConstructorValues) {
  // This is the plain component, not the probe, and it is built with no library loaded.
  TWPCustomPDFExport exp;
  EXPECT_TRUE(exp.Filename.empty());
  EXPECT_EQ(exp.PDFReadMode, wpdfStandard);
  EXPECT_EQ(exp.CanvasReference, wprefScreen);
  EXPECT_FALSE(exp.AutoLaunch);
  EXPECT_EQ(exp.EncodeStreamMethod, wpEncodeNone);
  EXPECT_EQ(exp.CompressStreamMethod, wpCompressNone);
  EXPECT_EQ(exp.Info.Producer, "ZEDozed");
  // Both dates default to Today(), so these compare against the day of the run.
  EXPECT_EQ(exp.Info.CreationDate, Today());
  EXPECT_EQ(exp.Info.ModificationDate, Today());
  EXPECT_FALSE(exp.CreateThumbnails);
  EXPECT_FALSE(exp.CreateOutlines);
  EXPECT_EQ(exp.Modes(), wpClipRectSupport);
  EXPECT_EQ(exp.Options(), 0);
  EXPECT_TRUE(exp.ExcludedFonts.empty());
  EXPECT_EQ(exp.PageMode, pwUseNone);
  EXPECT_EQ(exp.ZoomMode, pwZoomDefault);
  EXPECT_EQ(exp.FontMode, wpUseTrueTypeFonts);
  EXPECT_EQ(exp.Encryption, 0);
  EXPECT_EQ(exp.Security, wpp40bit);
  EXPECT_TRUE(exp.UserPassword.empty());
  EXPECT_TRUE(exp.OwnerPassword.empty());
  EXPECT_FALSE(exp.InMemoryMode);
  EXPECT_EQ(exp.JPEGQuality(), wpNoJPEG);
  EXPECT_EQ(exp.ExtraMessages, 0);
  EXPECT_EQ(exp.InputfileMode, pwIgnoreInput);
  EXPECT_TRUE(exp.InputFile.empty());
  EXPECT_FALSE(exp.ConvertJPEGData);
  EXPECT_EQ(exp.HeaderFooterColor, clBtnShadow);
  EXPECT_FALSE(exp.IsBegun());
  EXPECT_FALSE(exp.IsAttached());
}

TEST(ExportInfo, AssignCopiesAllSeven) {
  TWPPDFExportInfo a, b;
  a.Author = "au";
  a.Title = "ti";
  a.Subject = "su";
  a.Keywords = "ke";
  a.Producer = "pr";
  a.CreationDate = local_days{2001y / 2 / 3};
  a.ModificationDate = local_days{2004y / 5 / 6};
  // Assign copies all seven fields, Producer and both dates included.
  b.Assign(a);
  EXPECT_EQ(b.Author, "au");
  EXPECT_EQ(b.Title, "ti");
  EXPECT_EQ(b.Subject, "su");
  EXPECT_EQ(b.Keywords, "ke");
  EXPECT_EQ(b.Producer, "pr");
  EXPECT_EQ(b.CreationDate, a.CreationDate);
  EXPECT_EQ(b.ModificationDate, a.ModificationDate);
}

TEST(ExportInfo, FormatPDFDate) {
  EXPECT_EQ(FormatPDFDate(local_days{2026y / 12 / 14}), "D:20261214");
  EXPECT_EQ(FormatPDFDate(local_days{1999y / 1 / 2} + hours{23} + minutes{59}), "D:19990102");
  // The year is not padded, so year 812 gives "D:8121001" with seven digits. As the 23:59 case
  // shows, the time of day never appears.
  EXPECT_EQ(FormatPDFDate(local_days{812y / 10 / 1}), "D:8121001");
}

TEST_F(ExportLifecycle, EmptyFilenameRaisesBeforeLoading) {
  // BeginDoc refuses before loading anything: no module, no attachment and no calls.
  exp_->Filename.clear();
  try {
    exp_->BeginDoc();
    FAIL() << "no output";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "No filename or InMemoryMode was specified!");
  }
  EXPECT_EQ(PDFEngineModule(), nullptr);
  EXPECT_FALSE(exp_->IsAttached());
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ExportLifecycle, TwoDocumentsInARow) {
  exp_->DefaultXDpi = 600;
  exp_->DefaultYDpi = 300;
  // BeginDoc copies DefaultXDpi and DefaultYDpi into PageXDpi and PageYDpi.
  exp_->BeginDoc();
  EXPECT_EQ(exp_->PageXDpi, 600);
  EXPECT_EQ(exp_->PageYDpi, 300);
  // StartPage's resolution then takes over for the page: 150.
  exp_->StartPage(100, 100, 150, 150, 0);
  EXPECT_EQ(exp_->PageXDpi, 150);
  exp_->EndPage();
  exp_->EndDoc();
  // EndDoc resets both defaults to 72, so the next document starts at 72 unless they are set
  // again.
  EXPECT_EQ(exp_->DefaultXDpi, 72);
  EXPECT_EQ(exp_->DefaultYDpi, 72);
  exp_->BeginDoc();
  EXPECT_EQ(exp_->PageXDpi, 72);
  EXPECT_EQ(exp_->PageYDpi, 72);
  exp_->EndDoc();
  // Each document had its own instance, finalised by its EndDoc.
  std::vector<std::string> lifecycle;
  // Only Initialize and Finalize calls are kept, so the check below shows one instance per
  // document.
  for (const std::string& call : Calls())
    if (call.ends_with("Finalize") || call.find("Initialize 20") != std::string::npos) lifecycle.push_back(call);
  EXPECT_EQ(lifecycle, (std::vector<std::string>{"#1 Initialize 20 116 56 1 cb comp",
                                                 "#1 Finalize", "#2 Initialize 20 116 56 1 cb comp",
                                                 "#2 Finalize"}));
}

// The opener is started without a shell, with the file name as its one argument, and is not
// waited for; nothing of it stays behind as a child of this process.
TEST_F(ExportLifecycle, AutoLaunchOpensTheWrittenFileInTheDesktopViewer) {
  // The bin folder holds a script named xdg-open, which is put first on PATH below.
  const std::string bin = dir_.file("bin");
  std::filesystem::create_directory(bin);
  const std::string record = dir_.file("opened.txt");
  // The script writes each argument on its own line to a .part file and then renames it. The
  // polling below therefore never reads a half-written record.
  WriteFile(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + ShellQuoted(record) +
                                   ".part\nmv " + ShellQuoted(record + ".part") + " " + ShellQuoted(record) + "\n");
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  // An unset PATH is saved as empty, so TPathBack can still restore something.
  const std::string saved = oldPath ? oldPath : "";
  ::setenv("PATH", (bin + ":" + saved).c_str(), 1);
  // TPathBack restores PATH when the test body is left, also when it is left by an exception.
  struct TPathBack {
    std::string Path;
    ~TPathBack() { ::setenv("PATH", Path.c_str(), 1); }
  } back{saved};

  // A name a shell would split and expand.
  exp_->Filename = dir_.file("my report; $(touch x) 'q'.pdf");
  exp_->BeginDoc();
  exp_->EndDoc();
  // With AutoLaunch at its default, the opener never ran.
  EXPECT_FALSE(std::filesystem::exists(record)) << "AutoLaunch is off by default";

  exp_->AutoLaunch = true;
  exp_->BeginDoc();
  exp_->EndDoc();
  // The opener is not waited for, so the test polls up to 500 times at 10 ms, about 5 seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) std::this_thread::sleep_for(milliseconds(10));
  // The record holds exactly one line, equal to the whole name with its spaces, semicolon and
  // quotes, so the name arrived as one argument. The file x must not exist.
  EXPECT_EQ(ReadFile(record), exp_->Filename + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("x")));
  // No child is left to reap: the opener was handed to init.
  errno = 0;
  // waitpid with -1 and WNOHANG fails with ECHILD only when this process has no child at all,
  // exited or running.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  // A relative name, even one starting with "-", reaches the opener as an absolute path and so
  // never as an option.
  const std::filesystem::path cwd = std::filesystem::current_path();
  // Changing into the test folder makes the relative name resolve there.
  std::filesystem::current_path(dir_.path());
  std::filesystem::remove(record);
  exp_->Filename = "-report.pdf";
  exp_->BeginDoc();
  exp_->EndDoc();
  // The expected absolute path is built before the working directory is restored.
  const std::string expected = (std::filesystem::current_path() / "-report.pdf").string();
  std::filesystem::current_path(cwd);
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(ReadFile(record), expected + "\n");

  // Without an opener on the path the export still ends normally.
  ::setenv("PATH", dir_.file("nowhere").c_str(), 1);
  exp_->BeginDoc();
  EXPECT_NO_THROW(exp_->EndDoc());
}

TEST_F(ExportLifecycle, ZeroResolutionsBecome72) {
  exp_->BeginDoc();
  Calls();
  // Zero resolutions are replaced with 72, both in PageXDpi and PageYDpi and in the page record.
  exp_->StartPage(595, 842, 0, 0, 0);
  EXPECT_EQ(exp_->PageXDpi, 72);
  EXPECT_EQ(exp_->PageYDpi, 72);
  exp_->EndPage();
  // Calls() was cleared after BeginDoc, so the first entry is this page's record.
  EXPECT_EQ(Calls().front(), "#1 InitializePage 0 w=595 h=842 xres=72 yres=72 extra=0 color=-16777200 thumb=0");
  exp_->EndDoc();
}

TEST_F(ExportLifecycle, EndPageWithoutDrawingSendsNoMetafile) {
  exp_->BeginDoc();
  Calls();
  exp_->StartPage(100, 200, 96, 96, 0);
  exp_->EndPage();
  // With nothing drawn, no call appears between Action 4535 and Action 4536.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "#1 InitializePage 0 w=100 h=200 xres=96 yres=96 extra=0 color=-16777200 thumb=0",
                         "#1 Action 4535 0 nil", "#1 Action 4536 0 nil"}));
  EXPECT_FALSE(exp_->IsInPage());
  // EndPage clears ActionHandle.
  EXPECT_EQ(exp_->ActionHandle, nullptr);
  exp_->EndDoc();
}

TEST_F(ExportLifecycle, BlackHeaderFooterColourIsZeroInEveryPageRecord) {
  ExportProbe exp(/*prepared=*/true);
  exp.Filename = dir_.file("c.pdf");
  exp.HeaderFooterColor = clBlack;
  exp.CreateThumbnails = true;
  exp.BeginDoc();
  for (int i = 0; i < 3; ++i) {
    exp.StartPage(612, 792, 72, 72, 0);
    exp.EndPage();
  }
  exp.EndDoc();
  const std::vector<std::string> records = CallsWith("InitializePage");
  // 4 records: the initial one from the prepared record and one for each of the 3 pages.
  ASSERT_EQ(records.size(), 4u);  // the initial record and one per page
  for (const std::string& r : records) {
    EXPECT_NE(r.find(" color=0 thumb=1"), std::string::npos) << r;
    // Each record must show color=0 for clBlack and never the "zero=bad" marker.
    EXPECT_EQ(r.find("zero=bad"), std::string::npos) << r;
  }
}

TEST_F(ExportLifecycle, StartPageOutsideADocumentRaises) {
  try {
    exp_->StartPage(1, 1, 72, 72, 0);
    FAIL() << "page outside a document";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "StartPage is only allowed within StartDoc and EndDoc!");
  }
  EXPECT_FALSE(exp_->IsInPage());
}

TEST_F(ExportLifecycle, BeginWhileBegunAndEndWhileIdleDoNothing) {
  // EndDoc on an idle component records nothing.
  exp_->EndDoc();
  EXPECT_TRUE(Calls().empty());
  exp_->BeginDoc();
  Calls();
  // A second BeginDoc while begun records nothing either.
  exp_->BeginDoc();
  EXPECT_TRUE(Calls().empty());
  exp_->EndDoc();
  Calls();
  exp_->EndDoc();
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ExportLifecycle, ActionHandleIsSetOnlyInPagesAndAroundTheDocumentEvents) {
  std::vector<std::string> seen;
  auto note = [&](const char* what) {
    // The inner handler copies what, because the outer call's parameter ends when note returns.
    // seen and exp_ are reached by reference and outlive every handler.
    return [&, what](TWPCustomPDFExport*) {
      seen.push_back(std::string(what) + (exp_->ActionHandle ? " handle" : " nil"));
    };
  };
  exp_->BeforeBeginDoc = note("BeforeBeginDoc");
  exp_->AfterBeginDoc = note("AfterBeginDoc");
  exp_->BeforeEndDoc = note("BeforeEndDoc");
  exp_->AfterEndDoc = note("AfterEndDoc");
  std::vector<int32_t> gauge;
  exp_->OnUpdateGauge = [&](TWPCustomPDFExport*, int32_t position) { gauge.push_back(position); };
  exp_->BeginDoc();
  EXPECT_EQ(exp_->ActionHandle, nullptr);
  exp_->StartPage(10, 10, 72, 72, 0);
  EXPECT_EQ(exp_->ActionHandle, exp_->EngineHandle);
  exp_->EndPage();
  exp_->EndDoc();
  // The handle is set from AfterBeginDoc through BeforeEndDoc and is nil outside that span.
  EXPECT_EQ(seen, (std::vector<std::string>{"BeforeBeginDoc nil", "AfterBeginDoc handle", "BeforeEndDoc handle",
                                            "AfterEndDoc nil"}));
  // OnUpdateGauge fired once, with position 0.
  EXPECT_EQ(gauge, std::vector<int32_t>{0});
}

TEST_F(ExportLifecycle, OutlinesLinksAndPageEvents) {
  exp_->BeginDoc();
  // Outside a page the page-level actions have no handle and send nothing.
  exp_->AddLinkArea("x", {0, 0, 1, 1});
  EXPECT_EQ(exp_->AddOutline("Early", 0, 0, 1, 0), 0);
  Calls();
  exp_->StartPage(612, 792, 72, 72, 0);
  const int32_t top = exp_->AddOutline("Chapter", 10, 20, 1, 0);
  // The 300-character title is cut to 255 before sending, and top is passed as the parent.
  const int32_t child = exp_->AddOutline(std::string(300, 'T'), 30, 40, 0, top);
  exp_->SendPageEventAction();
  exp_->EndPage();
  // Outline ids come back from the library in order: 1, then 2.
  EXPECT_EQ(top, 1);
  EXPECT_EQ(child, 2);
  const std::vector<std::string> calls = Calls();
  // 6 calls: the page record, Action 4535, two outlines, Action 4551 and Action 4536.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[2], "#1 Action 4543 0 x=10 y=20 w=0 h=0 xres=0 yres=0 t1=\"Chapter\" t2=\"\" kind=5 level=1 -> 1");
  // Titles are cut to 255 characters.
  EXPECT_EQ(calls[3], "#1 Action 4543 0 x=30 y=40 w=0 h=0 xres=0 yres=0 t1=\"" + std::string(255, 'T') +
                          "\" t2=\"\" kind=4 level=1 -> 2");
  EXPECT_EQ(calls[4], "#1 Action 4551 0 nil");
  exp_->EndDoc();
  // Not begun: nothing is sent and no id comes back.
  EXPECT_EQ(exp_->AddOutline("Late", 0, 0, 1, 0), 0);
  EXPECT_TRUE(CallsWith("4543").empty());
}

TEST_F(ExportLifecycle, MetafileAndTemplateActionFormats) {
  // This is not begun, so nothing is sent.
  exp_->DrawMetafile(1, 2, 3, 4, 77, 96, 96);  // not begun: nothing
  exp_->BeginDoc();
  Calls();
  // The template page sends its own InitializePage, with Action 4545 and Action 4546 around it.
  exp_->StartTemplatePage("logo", 200, 100, 72, 72);
  exp_->EndTemplatePage();
  exp_->StartPage(612, 792, 72, 72, 0);
  exp_->DrawMetafile(1, 2, 3, 4, 77, 96, 120);
  // DrawMetafileHandle sends only the position and the handle; size and resolution go out as 0.
  exp_->DrawMetafileHandle(5, 6, 78);
  exp_->PlaceTemplateAt("logo", 10, 11, 12, 13);
  // PlaceTemplate without a rect covers the whole current page: 0,0,612,792.
  exp_->PlaceTemplate("logo");
  exp_->EndPage();
  const std::vector<std::string> expected = {
      "#1 InitializePage 0 w=200 h=100 xres=72 yres=72 extra=0 color=-16777200 thumb=0",
      "#1 Action 4545 0 x=0 y=0 w=200 h=100 xres=0 yres=0 t1=\"logo\" t2=\"\" kind=0 level=0",
      "#1 Action 4546 0 nil",
      "#1 InitializePage 0 w=612 h=792 xres=72 yres=72 extra=0 color=-16777200 thumb=0",
      "#1 Action 4535 0 nil",
      "#1 Action 4544 77 x=1 y=2 w=3 h=4 xres=96 yres=120 t1=\"\" t2=\"\" kind=0 level=0",
      "#1 Action 4544 78 x=5 y=6 w=0 h=0 xres=0 yres=0 t1=\"\" t2=\"\" kind=0 level=0",
      "#1 Action 4547 0 x=10 y=11 w=12 h=13 xres=0 yres=0 t1=\"logo\" t2=\"\" kind=0 level=0",
      "#1 Action 4547 0 x=0 y=0 w=612 h=792 xres=0 yres=0 t1=\"logo\" t2=\"\" kind=0 level=0",
      "#1 Action 4536 0 nil",
  };
  EXPECT_EQ(Calls(), expected);
  EXPECT_EQ(exp_->PagesStarted, 1);  // a template page is not a page of the document
  exp_->EndDoc();
}

TEST_F(ExportLifecycle, StreamOutputCopiesTheDocumentFromTheLibrary) {
  TMemoryStream stream;
  exp_->Filename.clear();
  exp_->InMemoryMode = true;
  // An empty Filename is accepted because InMemoryMode is set, and the stream receives the
  // document.
  exp_->SetOutputStream(&stream);
  exp_->BeginDoc();
  exp_->EndDoc();
  // The 14 bytes of "%PDF-1.7 fake\n" come from two Action 4537 calls. The first, with 0 and no
  // buffer, returns 14; the second passes 14 and a buffer. Action 4538 never appears because there
  // is no file name.
  EXPECT_EQ(stream.Data(), "%PDF-1.7 fake\n");
  EXPECT_EQ(CallsWith("Action"), (std::vector<std::string>{"#1 Action 4533 0 nil", "#1 Action 4534 0 nil",
                                                           "#1 Action 4537 0 nil -> 14",
                                                           "#1 Action 4537 14 buffer -> 14",
                                                           "#1 Action 4539 0 nil"}));
}

TEST_F(ExportLifecycle, AbortIsRequestedUntilTheNextDocument) {
  // Abort sets the flag even with no document, and the next BeginDoc clears it.
  exp_->Abort();
  EXPECT_TRUE(exp_->IsAbortRequested());
  exp_->BeginDoc();
  EXPECT_FALSE(exp_->IsAbortRequested());
  exp_->Abort();
  EXPECT_TRUE(exp_->IsAbortRequested());
  exp_->EndDoc();
}

// A failing event after the document began leaves the component idle, so the next document is
// a document of its own instead of pages appended to the broken one.
TEST_F(ExportLifecycle, FailureAfterBeginLeavesTheComponentIdle) {
  exp_->AfterBeginDoc = [](TWPCustomPDFExport*) { throw Exception("after begin"); };
  EXPECT_THROW(exp_->BeginDoc(), Exception);
  EXPECT_FALSE(exp_->IsBegun());
  EXPECT_TRUE(exp_->HasExportFailed());
  EXPECT_EQ(exp_->ActionHandle, nullptr);
  exp_->AfterBeginDoc = nullptr;
  exp_->BeginDoc();
  EXPECT_TRUE(exp_->IsBegun());
  exp_->EndDoc();
  // Two Initialize calls show the second BeginDoc used a new instance instead of the failed one.
  EXPECT_EQ(CallsWith("Initialize 20").size(), 2u);
}

TEST_F(ExportLifecycle, FailureWhileEndingStillReleasesTheDocument) {
  exp_->BeginDoc();
  // The handler is set after BeginDoc, so only EndDoc throws.
  exp_->BeforeEndDoc = [](TWPCustomPDFExport*) { throw Exception("before end"); };
  Calls();
  try {
    exp_->EndDoc();
    FAIL() << "the failure was lost";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "before end");
  }
  // Nothing is saved under the output name, the document and the instance are released.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"#1 Action 4539 0 nil", "#1 Finalize"}));
  EXPECT_FALSE(exp_->IsBegun());
  EXPECT_FALSE(exp_->HasEngineInstance());
  exp_->BeforeEndDoc = nullptr;
  // Once the handler is cleared, the same component can run a full document again.
  exp_->BeginDoc();
  exp_->EndDoc();
}

TEST_F(ExportLifecycle, DestroyingABegunComponentFinalisesItsInstance) {
  {
    ExportProbe exp;
    exp.Filename = dir_.file("d.pdf");
    exp.BeginDoc();
    Calls();
  }
  // Leaving the scope without EndDoc makes the destructor finalise the instance; Finalize is the
  // only call recorded.
  EXPECT_EQ(Calls(), std::vector<std::string>{"#1 Finalize"});
  EXPECT_EQ(PDFEngineAttachCount(), 0);
  EXPECT_NE(PDFEngineModule(), nullptr);  // loaded until the program ends
}

}  // namespace
}  // namespace kelvra::test
