// The document export against the recording fake: the page loop, the draw callback's completion
// of paint items, destinations, outlines and links, and failures on the way.
#include "pdfexport/pdf_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake_engine_support.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/metafile_records.h"
#include "platform/pictures/metafile.h"
#include "readers/reader_classes.h"

namespace kelvra::test {
namespace {

// Re-exports the protected InstallRun, RemoveRun and OutlineLevels so tests can drive the engine's
// draw callback directly and turn on outline nesting.
class ExportDocProbe : public TWPPDFExport {
 public:
  using TWPPDFExport::InstallRun;
  using TWPPDFExport::OutlineLevels;
  using TWPPDFExport::RemoveRun;
};

// Matches anywhere in the line, so "Action 4535" is found whatever call number precedes it.
size_t Count(const std::vector<std::string>& calls, const std::string& what) {
  return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& line) {
    return line.find(what) != std::string::npos;
  }));
}

// Keeps the matching lines in the order they were recorded, so tests can check one entry by index.
std::vector<std::string> With(const std::vector<std::string>& calls, const std::string& what) {
  std::vector<std::string> out;
  for (const std::string& line : calls)
    if (line.find(what) != std::string::npos) out.push_back(line);
  return out;
}

class DocumentExport : public FakeEngineTest {
 protected:
  // Reader units are started once for the whole suite, before any test loads text.
  static void SetUpTestSuite() { StartReaderUnits(); }
  // Each test gets a fresh, empty rich text and an exporter that reads it as Source and writes
  // out.pdf in the temporary directory.
  void SetUp() override {
    FakeEngineTest::SetUp();
    rich_ = std::make_unique<TWPRichText>();
    ConfigureConverterHost(*rich_, nullptr);
    rich_->Clear();
    exp_ = std::make_unique<ExportDocProbe>();
    exp_->Source = rich_.get();
    exp_->Filename = dir_.file("out.pdf");
  }
  // The exporter goes first, while the rich text it points at still exists; the reference printer
  // is released after both.
  void TearDown() override {
    exp_.reset();
    rich_.reset();
    ReleaseReferencePrinter();
    FakeEngineTest::TearDown();
  }

  TWPRTFTextInput& engine() { return *rich_->GetEngine(); }

  // Text is written to a file and loaded through the reader; Clear first drops the previous
  // document.
  void LoadText(const std::string& text) {
    const std::string file = dir_.file("in.txt");
    WriteFile(file, text);
    rich_->Clear();
    rich_->LoadFromFile(file);
  }

  // Plain text of exactly pages pages: lines of the first line's height, 9 inches of text a page.
  void LoadPages(int pages) {
    // A one-line load measures the line height; perPage lines fill 9 inches at 96 pixels each.
    // With height 16: 864 / 16 = 54 lines a page, and 3 pages load 54 * 2 + 3 = 111 lines, three
    // on the last page; the assert catches layouts that differ.
    LoadText("x\r\n");
    rich_->ReformatDocument();
    const int32_t height = engine().FirstPar->FirstLine->Height;
    ASSERT_GT(height, 0);
    const int perPage = (9 * 96) / height;
    std::string text;
    for (int i = 0; i < perPage * (pages - 1) + 3; ++i) text += "Line " + std::to_string(i) + "\r\n";
    LoadText(text);
    rich_->ReformatDocument();
    ASSERT_EQ(engine().PageCount, pages);
  }

  // A begun document with an open page and the run installed, for items handed straight to
  // the engine's draw callback.
  void BeginDirect() {
    // After this the engine's DrawCallback must be set, as Draw checks; the closing Calls() clears
    // the records of begin and page start.
    exp_->BeginDoc();
    exp_->InstallRun();
    exp_->StartPage(816, 1056, 96, 96, 0);
    Calls();
  }
  // Undoes BeginDirect in reverse: the page, then the run, then the document.
  void EndDirect() {
    exp_->EndPage();
    exp_->RemoveRun();
    exp_->EndDoc();
  }
  // Calls the callback as the engine would, with the engine itself and a null last argument, and
  // returns its result.
  uint8_t Draw(TPaintItem& item, TRect rect, const char* chars, int32_t count) {
    EXPECT_NE(engine().DrawCallback, nullptr);
    return engine().DrawCallback(&engine(), item, rect, chars, count, nullptr);
  }

  std::unique_ptr<TWPRichText> rich_;
  std::unique_ptr<ExportDocProbe> exp_;
};

// The exception comes before the library is initialised, so no Initialize call is recorded.
TEST_F(DocumentExport, WithoutSourceRaises) {
  exp_->Source = nullptr;
  try {
    exp_->Print();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "No text source was specified!");
  }
  EXPECT_EQ(Count(Calls(), "Initialize"), 0u);
}

TEST_F(DocumentExport, EmptyDocumentIsOnePageInTheWholeOrderOfCalls) {
  exp_->Print();
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(Count(calls, "Initialize 20 116 56 1 cb comp"), 1u);
  EXPECT_EQ(Count(calls, "Action 4535"), 1u);
  EXPECT_EQ(Count(calls, "Action 4536"), 1u);
  // Letter at 96 pixels per inch, from the stored page.
  EXPECT_EQ(Count(calls, "InitializePage 0 w=816 h=1056 xres=96 yres=96"), 2u);
  // Keeps, for each recorded line, every key call it contains, so the vector is the order in which
  // they happened.
  std::vector<std::string> order;
  for (const std::string& line : calls)
    for (const char* what : {"Action 4533", "InitializePage", "Action 4535", "Action 4536", "Action 4534",
                             "Action 4538", "Action 4539", "Finalize"})
      if (line.find(what) != std::string::npos) order.push_back(what);
  EXPECT_EQ(order, (std::vector<std::string>{"Action 4533", "InitializePage", "InitializePage", "Action 4535",
                                             "Action 4536", "Action 4534", "Action 4538", "Action 4539",
                                             "Finalize"}));
  // After Print the export is no longer begun and the engine's callback and export reference are
  // cleared.
  EXPECT_FALSE(exp_->IsBegun());
  EXPECT_EQ(engine().DrawCallback, nullptr);
  EXPECT_EQ(engine().ExportReference, nullptr);
}

TEST_F(DocumentExport, ThreePagesAndTheirGaugePositions) {
  LoadPages(3);
  std::vector<int32_t> gauge;
  exp_->OnUpdateGauge = [&](TWPCustomPDFExport*, int32_t position) { gauge.push_back(position); };
  exp_->Print();
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(Count(calls, "Action 4535"), 3u);
  EXPECT_EQ(Count(calls, "Action 4536"), 3u);
  // One position before the first page and one after each: 1/3 is 33, 2/3 rounds to 67, then 100.
  EXPECT_EQ(gauge, (std::vector<int32_t>{0, 33, 67, 100}));
  // The text reached the library as runs with their widths.
  EXPECT_GT(Count(calls, "WPTEXEC kind=0 tag=345612"), 0u);
  EXPECT_GT(Count(calls, "text=\"Line \""), 0u);
}

TEST_F(DocumentExport, PageRangeIsClippedToTheDocument) {
  LoadPages(3);
  // The range from 1 to 99 exports two of the three pages; a start above the end exports none.
  exp_->PrintPages(1, 99);
  EXPECT_EQ(Count(Calls(), "Action 4535"), 2u);
  exp_->PrintPages(2, 1);
  EXPECT_EQ(Count(Calls(), "Action 4535"), 0u);
}

TEST_F(DocumentExport, FailureWhilePaintingPageTwoKeepsThePagesAndReachesTheCaller) {
  LoadPages(3);
  // Position 100 only comes after the last page, so all three pages are begun and ended before the
  // throw; the exception still reaches the caller and the document is ended and released once.
  exp_->OnUpdateGauge = [](TWPCustomPDFExport*, int32_t position) {
    if (position == 100) throw Exception("gauge broke");
  };
  try {
    exp_->Print();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "gauge broke");
  }
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(Count(calls, "Action 4535"), 3u);
  EXPECT_EQ(Count(calls, "Action 4536"), 3u);
  EXPECT_EQ(Count(calls, "Action 4534"), 1u);
  EXPECT_EQ(Count(calls, "Action 4538"), 1u);
  EXPECT_TRUE(exp_->HasExportFailed());
  EXPECT_FALSE(exp_->IsBegun());
  EXPECT_EQ(engine().DrawCallback, nullptr);
}

// A library that cannot begin or end the page or the document, or write the file, fails the
// export; the message names the step, the file and the reason the library gave.
TEST_F(DocumentExport, LibraryFailuresAtTheEndAreFailures) {
  // knob is read by the fake to fail one step; reason, when set, is the text the fake gives as the
  // library's reason.
  struct Case {
    const char* knob;
    const char* message;
    const char* reason;
  };
  const std::string file = exp_->Filename;
  for (const Case& c : {Case{"begin", "Error in BeginDoc!", nullptr}, Case{"endpage", "Error in EndPage!", nullptr},
                        Case{"enddoc", "Error in EndDoc!", nullptr}, Case{"save", "The PDF file could not be written:", nullptr},
                        Case{"begin", "Error in BeginDoc!", "Permission denied"},
                        Case{"endpage", "Error in EndPage!", "No space left on device"},
                        Case{"enddoc", "Error in EndDoc!", "No space left on device"},
                        Case{"save", "The PDF file could not be written:", "Read-only file system"}}) {
    SCOPED_TRACE(c.knob);
    ::setenv("KELVRA_FAKE_PDF_FAIL", c.knob, 1);
    // The reason is set only for some cases and unset after each, so a case without one never
    // inherits it.
    if (c.reason) ::setenv("KELVRA_FAKE_PDF_REASON", c.reason, 1);
    try {
      exp_->Print();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string(c.message) + " " + file + (c.reason ? std::string(": ") + c.reason : ""));
    }
    ::unsetenv("KELVRA_FAKE_PDF_REASON");
    // Every case leaves the failure flag set and the export not begun; only a failed begin records
    // no 4539 action.
    EXPECT_TRUE(exp_->HasExportFailed());
    EXPECT_FALSE(exp_->IsBegun());
    // A begun document is released all the same.
    EXPECT_EQ(Count(Calls(), "Action 4539"), std::string_view(c.knob) == "begin" ? 0u : 1u);
  }
  ::unsetenv("KELVRA_FAKE_PDF_FAIL");
  // Once the knob is cleared the same exporter succeeds and the failure flag is reset.
  EXPECT_NO_THROW(exp_->Print());
  EXPECT_FALSE(exp_->HasExportFailed());
}

// A message the library gave during an earlier call that did not fail is no reason for a later
// failure: the text names only what the library said during the failing call.
TEST_F(DocumentExport, AnEarlierMessageIsNoReasonForALaterFailure) {
  ::setenv("KELVRA_FAKE_PDF_EVENTS", "1", 1);  // beginning the document reports "fake message"
  ::setenv("KELVRA_FAKE_PDF_FAIL", "enddoc", 1);
  // Stays empty if nothing is thrown, which then fails the comparison below.
  std::string text;
  try {
    exp_->Print();
  } catch (const Exception& e) {
    text = e.what();
  }
  ::unsetenv("KELVRA_FAKE_PDF_EVENTS");
  ::unsetenv("KELVRA_FAKE_PDF_FAIL");
  // Only the file is named: the message reported while beginning does not become the reason for
  // the end failing.
  EXPECT_EQ(text, "Error in EndDoc! " + exp_->Filename);
}

TEST_F(DocumentExport, PageEventsSeeThePageWithoutTheCallback) {
  LoadPages(2);
  std::vector<int32_t> before, after, from, length;
  // The callback is removed while page events run; each call records page number, first character
  // position and character count.
  exp_->OnBeforePrintPage = [&](TWPPDFExport*, int32_t number, int32_t fromPos, int32_t chars) {
    EXPECT_EQ(engine().DrawCallback, nullptr);
    before.push_back(number);
    from.push_back(fromPos);
    length.push_back(chars);
  };
  exp_->OnAfterPrintPage = [&](TWPPDFExport*, int32_t number, int32_t, int32_t) { after.push_back(number); };
  exp_->Print();
  EXPECT_EQ(before, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(after, (std::vector<int32_t>{0, 1}));
  // Two pages give four 4551 actions.
  EXPECT_EQ(Count(Calls(), "Action 4551"), 4u);
  // The second page starts where the characters of the first end.
  ASSERT_EQ(from.size(), 2u);
  EXPECT_EQ(from[0], 0);
  EXPECT_GT(length[0], 0);
  // The first page starts at 0, so the second must start at the first page's length.
  EXPECT_EQ(from[1], length[0]);
  EXPECT_GT(length[1], 0);
}

TEST_F(DocumentExport, AbortStopsBeforeTheNextPage) {
  LoadPages(3);
  // The first positive position comes after the first page, so only one page is begun.
  exp_->OnUpdateGauge = [&](TWPCustomPDFExport* sender, int32_t position) {
    if (position > 0) sender->Abort();
  };
  exp_->Print();
  EXPECT_EQ(Count(Calls(), "Action 4535"), 1u);
}

TEST_F(DocumentExport, RunWidthsOnlyBelowThreeHundredCharacters) {
  BeginDirect();
  // 299 and 300 straddle the limit; widths cycle i % 7 + 1, so a run of 3 expects "1,2,3".
  for (int32_t count : {1, 299, 300, 301}) {
    SCOPED_TRACE(count);
    std::vector<uint8_t> text(static_cast<size_t>(count), 'a');
    std::vector<TAttr> attrs(static_cast<size_t>(count), TAttr{});
    for (int32_t i = 0; i < count; ++i) attrs[static_cast<size_t>(i)].Width = static_cast<uint16_t>(i % 7 + 1);
    // The run covers the whole line from character 0, with widths taken from the line's
    // attributes.
    TLine line{};
    line.Text = text.data();
    line.Attrs = attrs.data();
    line.Len = static_cast<uint16_t>(count);
    line.Capacity = static_cast<uint16_t>(count);
    TPaintItem& item = engine().PaintItem;
    item.Kind = pikTextRun;
    item.Line = &line;
    item.Attr = attrs.data();
    item.FirstChar = 0;
    item.Options = pioNone;
    item.Tag = 0;
    Draw(item, TRect{10, 10, 500, 30}, reinterpret_cast<const char*>(text.data()), count);
    const std::vector<std::string> runs = With(Calls(), "WPTEXEC kind=0");
    ASSERT_EQ(runs.size(), 1u);
    // Below 300 characters the run carries tag 345612 and the widths list; from 300 on it carries
    // tag 0 and no widths.
    if (count < 300) {
      std::string widths;
      for (int32_t i = 0; i < count; ++i) widths += (i ? "," : "") + std::to_string(i % 7 + 1);
      EXPECT_NE(runs[0].find("tag=345612"), std::string::npos);
      EXPECT_NE(runs[0].find(" widths=" + widths + " "), std::string::npos);
    } else {
      EXPECT_NE(runs[0].find("tag=0"), std::string::npos);
      EXPECT_EQ(runs[0].find("widths="), std::string::npos);
    }
    // Taken off the item again after the call.
    EXPECT_EQ(item.Tag, 0);
    // The callback sets these on the shared item only for the call and clears them before
    // returning.
    EXPECT_EQ(item.RawData, nullptr);
  }
  EndDirect();
}

// Entry 5 has red 0x11, green 0x22, blue 0x33; the expected back value 0x332211 puts blue in the
// high byte. Index 0 or no attribute gives PaintItemNoColor.
TEST_F(DocumentExport, RunBackgroundFromTheColourTableOrNone) {
  BeginDirect();
  TTextHeader& header = *engine().Header;
  header.ColorTable[5] = ColorTableEntry{0x11, 0x22, 0x33, true};
  TAttr attr{};
  attr.BGColor = 5;
  TPaintItem& item = engine().PaintItem;
  item.Kind = pikTextRun;
  // No line, so widths come from measuring each character.
  item.Line = nullptr;
  item.Options = pioTextBox;
  struct Case {
    TAttr* attr;
    uint8_t bg;
    int32_t expected;
  };
  for (const Case& c : {Case{&attr, 5, 0x332211}, Case{&attr, 0, PaintItemNoColor}, Case{nullptr, 0, PaintItemNoColor}}) {
    attr.BGColor = c.bg;
    item.Attr = c.attr;
    Draw(item, TRect{0, 0, 10, 10}, "ab", 2);
    const std::vector<std::string> runs = With(Calls(), "WPTEXEC kind=0");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NE(runs[0].find(" back=" + std::to_string(c.expected) + " "), std::string::npos) << runs[0];
    // A text without line entries is measured character by character.
    EXPECT_NE(runs[0].find(" widths="), std::string::npos) << runs[0];
  }
  EndDirect();
}

TEST_F(DocumentExport, BookmarksGiveNamedDestinationsAtTheLineTop) {
  BeginDirect();
  // A named bookmark, an unnamed bookmark and a page reference; only the first should give a
  // destination.
  const int32_t named = engine().Objects->FindOrAddReference("chapter", TextObjTypeBookmark);
  const int32_t unnamed = engine().Objects->FindOrAddReference("", TextObjTypeBookmark);
  const int32_t field = engine().Objects->FindOrAddReference("other", TextObjTypePageRef);
  uint8_t text[] = {'A', 2, 'B', 2, 'C', 2, 3};
  TAttr attrs[7] = {};
  // Characters 1, 3 and 5 carry the three object ids in their attributes.
  attrs[1].Id = static_cast<uint32_t>(named);
  attrs[3].Id = static_cast<uint32_t>(unnamed);
  attrs[5].Id = static_cast<uint32_t>(field);
  TLine line{};
  line.Text = text;
  line.Attrs = attrs;
  line.Len = 7;
  line.Height = 20;
  TPaintItem& item = engine().PaintItem;
  item.Kind = pikLineStart;
  item.Line = &line;
  item.Paragraph = nullptr;
  item.TextY = 100;
  Draw(item, TRect{50, 80, 500, 100}, nullptr, 0);
  const std::vector<std::string> calls = Calls();
  const std::vector<std::string> dests = With(calls, "Action 4542");
  // The one destination is at the rectangle's left and top (50, 80), not at TextY 100, and carries
  // the bookmark's name.
  ASSERT_EQ(dests.size(), 1u);
  EXPECT_NE(dests[0].find("x=50 y=80 "), std::string::npos) << dests[0];
  EXPECT_NE(dests[0].find("t2=\"chapter\""), std::string::npos) << dests[0];
  EXPECT_EQ(Count(calls, "WPTEXEC kind=7"), 1u);
  EndDirect();
}

TEST_F(DocumentExport, HyperlinkRunGetsTheHiddenTargetAsLinkArea) {
  BeginDirect();
  // Four hyperlink characters, then the 13 hidden characters of the target, then visible text.
  uint8_t text[] = "linkhttp://x.org/ after";
  TAttr attrs[sizeof text] = {};
  for (int i = 0; i < 4; ++i) attrs[i].Flags = Bit(afsHyperLink);
  for (int i = 4; i < 17; ++i) attrs[i].Flags = Bit(afsHidden);
  TLine line{};
  line.Text = text;
  line.Attrs = attrs;
  // Len leaves out the terminating zero that sizeof counts.
  line.Len = sizeof text - 1;
  line.Capacity = sizeof text;
  TPaintItem& item = engine().PaintItem;
  item.Kind = pikTextRun;
  item.Line = &line;
  item.Attr = attrs;
  item.FirstChar = 0;
  item.Options = pioNone;
  Draw(item, TRect{10, 20, 40, 35}, "link", 4);
  const std::vector<std::string> links = With(Calls(), "Action 4541");
  ASSERT_EQ(links.size(), 1u);
  // The link area is the run's rectangle: w = 40 - 10 = 30, h = 35 - 20 = 15.
  EXPECT_NE(links[0].find("x=10 y=20 w=30 h=15 "), std::string::npos) << links[0];
  EXPECT_NE(links[0].find("t2=\"http://x.org/\""), std::string::npos) << links[0];
  EndDirect();
}

TEST_F(DocumentExport, ReplaceBulletsOnlyForOneWingDingsCharacter) {
  struct Case {
    bool replace;
    const char* font;
    const char* chars;
    const char* expected;
  };
  // Only a single character in WingDings, matched without case, is replaced and drawn in Arial;
  // two characters, the switch off or another font leave the run as it is.
  for (const Case& c : {Case{true, "WingDings", "l", "font=\"Arial\" back=536870911 widths=5 rect=0,0,9,9 count=1 text=\"%95\""},
                        Case{true, "wingdings", "l", "font=\"Arial\""},
                        Case{true, "WingDings", "ll", "font=\"WingDings\""},
                        Case{false, "WingDings", "l", "text=\"l\""},
                        Case{true, "Symbol", "l", "font=\"Symbol\""}}) {
    SCOPED_TRACE(std::string(c.font) + " " + c.chars);
    exp_->ReplaceBullets = c.replace;
    BeginDirect();
    TPaintItem& item = engine().PaintItem;
    TAttr attrs[2] = {};
    attrs[0].Width = attrs[1].Width = 5;
    uint8_t text[] = "ll";
    TLine line{};
    line.Text = text;
    line.Attrs = attrs;
    line.Len = 2;
    item.Kind = pikTextRun;
    item.Line = &line;
    item.Attr = nullptr;
    item.FirstChar = 0;
    item.Options = pioNone;
    // The font name is copied into the item's own buffer, which the callback reads.
    std::strcpy(item.FontName, c.font);
    Draw(item, TRect{0, 0, 9, 9}, c.chars, static_cast<int32_t>(std::strlen(c.chars)));
    const std::vector<std::string> runs = With(Calls(), "WPTEXEC kind=0");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NE(runs[0].find(c.expected), std::string::npos) << runs[0];
    EndDirect();
  }
}

TEST_F(DocumentExport, OutlineParagraphGivesOneEntryAcrossPagesAndNoneInHeaders) {
  std::string text;
  // 1500 words in one paragraph, long enough to cross a page.
  for (int i = 0; i < 1500; ++i) text += "word" + std::to_string(i) + " ";
  LoadText(text + "\r\nafter\r\n");
  rich_->ReformatDocument();
  ASSERT_GE(engine().PageCount, 2);
  PTParagraph par = engine().FirstPar;
  par->Flags |= pfIsOutline;
  // The level is passed to the entry as given, negative values included.
  par->Level = -2;
  exp_->CreateOutlines = true;
  // A paragraph crossing pages still gives a single 4543 action.
  exp_->Print();
  const std::vector<std::string> outlines = With(Calls(), "Action 4543");
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_NE(outlines[0].find("kind=3 level=-2"), std::string::npos) << outlines[0];
  // Made again by the next export.
  exp_->Print();
  EXPECT_EQ(Count(Calls(), "Action 4543"), 1u);
  // Not without the switch.
  exp_->CreateOutlines = false;
  exp_->Print();
  EXPECT_EQ(Count(Calls(), "Action 4543"), 0u);

  // A line painted as part of a header gives none.
  exp_->CreateOutlines = true;
  BeginDirect();
  TPaintItem& item = engine().PaintItem;
  item.Kind = pikLineStart;
  item.Paragraph = par;
  item.Line = par->FirstLine;
  // Set only for this draw and reset after, so later items on the shared paint item are not taken
  // as header lines.
  item.InHeaderFooter = 1;
  Draw(item, TRect{0, 0, 10, 10}, nullptr, 0);
  EXPECT_EQ(Count(Calls(), "Action 4543"), 0u);
  item.InHeaderFooter = 0;
  EndDirect();
}

TEST_F(DocumentExport, OutlineLevelsNestByTheTitlesFirstCharacter) {
  // Every paragraph becomes an outline; with nesting on, "1." and "2." titles become level 1, "a)"
  // level 2 under the entry before it, others stay top entries of kind 5.
  LoadText("Intro\r\n1. First\r\na) detail\r\n2. Second\r\nEnd\r\n");
  rich_->ReformatDocument();
  for (PTParagraph par = engine().FirstPar; par; par = par->Next) par->Flags |= pfIsOutline;
  exp_->CreateOutlines = true;
  exp_->OutlineLevels = true;
  exp_->Print();
  const std::vector<std::string> outlines = With(Calls(), "Action 4543");
  ASSERT_EQ(outlines.size(), 5u);
  // Entries are numbered 1, 2, ... by the fake: top, child of 1, child of 2, child of 1, top.
  const char* expected[] = {"t1=\"Intro\" t2=\"\" kind=5", "t1=\"1. First\" t2=\"\" kind=4 level=1",
                            "t1=\"a) detail\" t2=\"\" kind=4 level=2", "t1=\"2. Second\" t2=\"\" kind=4 level=1",
                            "t1=\"End\" t2=\"\" kind=5"};
  for (size_t i = 0; i < 5; ++i) EXPECT_NE(outlines[i].find(expected[i]), std::string::npos) << outlines[i];
}

TEST_F(DocumentExport, ObjectEventMayKeepAnObjectOffThePage) {
  BeginDirect();
  TTextObj obj{};
  TPaintItem& item = engine().PaintItem;
  item.Kind = pikObject;
  item.TextObject = &obj;
  item.Graphic = nullptr;
  int called = 0;
  // The event gets the engine, the object and the rectangle; abort is true only on the first call,
  // so the first draw sends nothing and the second one kind=2 run.
  exp_->OnPrintObject = [&](TWPCustomPDFExport*, TWPRTFTextPaint* memo, PTTextObj pobj, TWPObject*, const TRect& r,
                            bool& abort) {
    ++called;
    EXPECT_EQ(memo, &engine());
    EXPECT_EQ(pobj, &obj);
    EXPECT_EQ(r.Left, 3);
    abort = called == 1;
  };
  Draw(item, TRect{3, 4, 5, 6}, nullptr, 0);
  EXPECT_EQ(Count(Calls(), "WPTEXEC"), 0u);
  Draw(item, TRect{3, 4, 5, 6}, nullptr, 0);
  EXPECT_EQ(Count(Calls(), "WPTEXEC kind=2"), 1u);
  // Cleared so the shared paint item no longer points at the local object once the test ends.
  item.TextObject = nullptr;
  EndDirect();
}

TEST_F(DocumentExport, CallbackWithoutEngineInstanceDoesNothing) {
  // With an export reference but no installed run, the callback returns 1 and sends nothing.
  TPaintItem item{};
  TRect rect{0, 0, 1, 1};
  engine().ExportReference = exp_.get();
  EXPECT_EQ(PDFDrawCallback(&engine(), item, rect, "a", 1, nullptr), 1);
  engine().ExportReference = nullptr;
  EXPECT_EQ(Count(Calls(), "WPTEXEC"), 0u);
}

TEST_F(DocumentExport, MetafilePicturesJoinThePageMetafileUnlessConverted) {
  TMetafile metafile;
  metafile.LoadFromBytes(SampleWmf());
  // Unconverted, the picture is drawn onto the page surface and sent as one 4544 action at the
  // page end; converted, it goes out as one kind=2 run and no 4544.
  for (bool convert : {false, true}) {
    SCOPED_TRACE(convert);
    exp_->ConvertMetafileToBitmaps = convert;
    BeginDirect();
    TPaintItem& item = engine().PaintItem;
    item.Kind = pikObject;
    item.TextObject = nullptr;
    item.Graphic = static_cast<TGraphic*>(&metafile);
    Draw(item, TRect{10, 10, 110, 60}, nullptr, 0);
    // Cleared before the page ends so the item does not keep the local metafile.
    item.Graphic = nullptr;
    // The page is ended here rather than through EndDirect, so the calls read next include the
    // page end, where the surface is sent.
    exp_->EndPage();
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(Count(calls, "WPTEXEC kind=2"), convert ? 1u : 0u);
    EXPECT_EQ(Count(calls, "Action 4544"), convert ? 0u : 1u);
    exp_->RemoveRun();
    exp_->EndDoc();
  }
}

}  // namespace
}  // namespace kelvra::test
