// Whole documents written through the C entry points and read back by real PDF readers.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine_driver.h"

namespace kelvra::test {
namespace {

namespace fs = std::filesystem;

// Collects only the bare names of the directory's direct entries, in whatever order the iterator
// yields them. The tests compare the result with at most one expected name, so that order never
// matters.
std::vector<std::string> DirEntries(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// Writes one page of three runs in three families and styles. The second run holds bytes above
// 0x7F that the text test expects back as fixed UTF-8, so any change here must change that
// expectation too.
void WriteSample(TEngineDriver& d) {
  d.StartPage();
  d.Text(96, 120, "Hello PDF world", "Arial", 16);
  d.Text(96, 160, "Gr\xFC\xDF" "e \x80 caf\xE9", "Times New Roman", 16, {}, pisBold);
  d.Text(96, 200, "Mono", "Courier New", 16, {}, pisItalic);
  d.EndPage();
}

TEST(PdfDocument, EveryCompressionAndEncodingPassesTheChecker) {
  TempDir dir;
  // Covers all 4 × 3 = 12 pairings of compression and encoding values, named m00.pdf to m32.pdf.
  // Each pairing gets a fresh driver and file, so one failing pair cannot affect the next.
  for (int compress = 0; compress < 4; ++compress) {
    for (int encode = 0; encode < 3; ++encode) {
      SCOPED_TRACE("compression " + std::to_string(compress) + " encoding " + std::to_string(encode));
      std::string file = dir.file("m" + std::to_string(compress) + std::to_string(encode) + ".pdf");
      TEngineDriver d;
      d.IProp(wpipCompressStreamMethod, compress);
      d.IProp(wpipEncodeStreamMethod, encode);
      // Base-14 fonts keep font programs out of the file, so the checker sees the page content and
      // dictionaries through the chosen filters.
      d.IProp(wpipFontMode, wpUseBase14Type1Fonts);
      ASSERT_EQ(d.Begin(file), 0);
      WriteSample(d);
      ASSERT_EQ(d.Finish(file), 0);
      TToolResult check = RunTool("qpdf --check " + Quote(file));
      EXPECT_EQ(check.Status, 0) << check.Output;
      // A zero exit from qpdf is not taken as enough; its summary line must also be present.
      EXPECT_NE(check.Output.find("No syntax or stream encoding errors"), std::string::npos) << check.Output;
      TToolResult text = RunTool("pdftotext " + Quote(file) + " -");
      EXPECT_NE(text.Output.find("Hello PDF world"), std::string::npos) << text.Output;
      // An empty list means the engine raised no message callback while writing any of the twelve
      // files.
      EXPECT_TRUE(d.Messages.empty());
    }
  }
}

TEST(PdfDocument, EmptyDocumentHasOnePage) {
  TempDir dir;
  std::string file = dir.file("empty.pdf");
  TEngineDriver d;
  // Begin alone, with no StartPage, must still give a valid one-page file. Its size equals the 816
  // × 1056 px at 96 dpi record that Begin sends: 816 · 72 / 96 = 612 and 1056 · 72 / 96 = 792.
  ASSERT_EQ(d.Begin(file), 0);
  ASSERT_EQ(d.Finish(file), 0);
  TToolResult check = RunTool("qpdf --check " + Quote(file));
  EXPECT_EQ(check.Status, 0) << check.Output;
  TToolResult info = RunTool("pdfinfo " + Quote(file));
  EXPECT_NE(info.Output.find("Pages:           1"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("612 x 792 pts"), std::string::npos) << info.Output;
}

TEST(PdfDocument, TextComesBackWithWindowsAccentsAndTheEuro) {
  TempDir dir;
  std::string file = dir.file("text.pdf");
  TEngineDriver d;
  ASSERT_EQ(d.Begin(file), 0);
  WriteSample(d);
  d.StartPage();
  // Cyrillic through the Russian character set, a Wingdings bullet through ZapfDingbats.
  d.Text(96, 120, "\xCF\xF0\xE8\xE2\xE5\xF2", "Arial", 16, {}, 0, 0, 204);
  d.Text(96, 160, "l", "Wingdings", 16, {}, 0, 0, 2);
  d.Text(96, 200, "\x61\xE1", "Symbol", 16, {}, 0, 0, 2);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  // -enc UTF-8 makes pdftotext emit UTF-8, so the expectations below are UTF-8 byte sequences
  // whatever the tool's default encoding is.
  TToolResult text = RunTool("pdftotext -enc UTF-8 " + Quote(file) + " -");
  EXPECT_NE(text.Output.find("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC caf\xC3\xA9"), std::string::npos) << text.Output;
  EXPECT_NE(text.Output.find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), std::string::npos) << text.Output;
  EXPECT_NE(text.Output.find("\xE2\x97\x8F"), std::string::npos) << text.Output;  // U+25CF
  EXPECT_NE(text.Output.find("\xCE\xB1"), std::string::npos) << text.Output;      // alpha
  // Mixing character sets and symbol fonts on one page must still leave a file qpdf accepts.
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
}

TEST(PdfDocument, InformationFieldsAndPageSize) {
  TempDir dir;
  std::string file = dir.file("info.pdf");
  TEngineDriver d;
  // Information strings go in as UTF-8, and the author's non-ASCII bytes must come back unchanged
  // through pdfinfo.
  d.SProp(wpspAuthor, "Anna M\xC3\xBCller");
  d.SProp(wpspCreationDate, "D:20240131");
  d.SProp(wpspModificationDate, "D:20240201");
  d.SProp(wpspProducer, "Kelvra");
  d.SProp(wpspTitle, "Quarterly (draft)");
  d.SProp(wpspSubject, "Numbers");
  d.SProp(wpspKeywords, "alpha, beta");
  ASSERT_EQ(d.Begin(file), 0);
  // Page sizes convert px to pt by 72 / 96. So 816 × 1056 gives 612 × 792, and 1123 × 794 gives
  // 842.25 × 595.5, which means fractional points must survive into the file.
  d.StartPage(816, 1056, 96);
  d.EndPage();
  d.StartPage(1123, 794, 96);  // A4 landscape
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  // -f 1 -l 2 makes pdfinfo print one size line per page, and -isodates prints the creation field
  // in the ISO form expected below.
  TToolResult info = RunTool("pdfinfo -f 1 -l 2 -isodates " + Quote(file));
  EXPECT_NE(info.Output.find("Title:           Quarterly (draft)"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Author:          Anna M\xC3\xBCller"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Subject:         Numbers"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Keywords:        alpha, beta"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Producer:        Kelvra"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("CreationDate:    2024-01-31"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Page    1 size:  612 x 792 pts"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Page    2 size:  842.25 x 595.5 pts"), std::string::npos) << info.Output;
}

TEST(PdfDocument, FontsAreTheBase14) {
  TempDir dir;
  std::string file = dir.file("fonts.pdf");
  TEngineDriver d;
  d.IProp(wpipFontMode, wpUseBase14Type1Fonts);
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  d.Text(96, 100, "a", "Arial", 16);
  d.Text(96, 130, "b", "Arial", 16, {}, pisBold | pisItalic);
  d.Text(96, 160, "c", "Times New Roman", 16, {}, pisItalic);
  d.Text(96, 190, "d", "Courier New", 16, {}, pisBold);
  d.Text(96, 220, "e", "Symbol", 16, {}, 0, 0, 2);
  d.Text(96, 250, "l", "Wingdings", 16, {}, 0, 0, 2);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  TToolResult fonts = RunTool("pdffonts " + Quote(file));
  // Each standard font name must appear in pdffonts' list. "Helvetica " keeps its trailing space
  // so that only the plain face satisfies it, not the bold or oblique names that share the prefix.
  for (const char* name : {"Helvetica ", "Helvetica-BoldOblique", "Times-Italic", "Courier-Bold", "Symbol",
                           "ZapfDingbats"}) {
    EXPECT_NE(fonts.Output.find(name), std::string::npos) << name << "\n" << fonts.Output;
  }
  // No row may read yes in both the embedded and the subset column.
  EXPECT_EQ(fonts.Output.find(" yes yes "), std::string::npos) << "nothing is embedded\n" << fonts.Output;
}

TEST(PdfDocument, GlyphsSitWhereTheAdvancesPutThem) {
  TempDir dir;
  std::string file = dir.file("place.pdf");
  TEngineDriver d;
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  // "AB CD" with a wide gap before "CD": 20 px per glyph, 200 px for the space.
  d.Text(96, 120, "AB CD", "Arial", 16, {20, 20, 200, 20, 20});
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  // -bbox lists each word with its box in points, which lets the two xMin values below pin the pen
  // positions that the advances leave.
  TToolResult bbox = RunTool("pdftotext -bbox " + Quote(file) + " -");
  // Words at x = 96 px = 72 pt and 96 + 240 px = 252 pt.
  EXPECT_NE(bbox.Output.find("xMin=\"72.000000\""), std::string::npos) << bbox.Output;
  EXPECT_NE(bbox.Output.find("xMin=\"252.000000\""), std::string::npos) << bbox.Output;
}

TEST(PdfDocument, UnwritablePathFailsAndLeavesNothing) {
  TempDir dir;
  fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  TEngineDriver d;
  // A missing parent directory must fail Begin and report through the message callback; the folder
  // case below checks only the return code.
  EXPECT_NE(d.Begin((dir.path() / "missing" / "out.pdf").string()), 0);
  EXPECT_FALSE(d.Messages.empty());
  EXPECT_NE(d.Begin(locked.string()), 0) << "a folder is no output file";
  // Release after two failed begins must leave no temporary file of the kind a successful Begin
  // creates beside the target.
  d.Action(wpacRelease);
  // Only the folder made by the test may remain, and it must stay empty.
  EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"locked"});
  EXPECT_TRUE(DirEntries(locked).empty());
}

TEST(PdfDocument, ReleaseWithoutSaveLeavesNoFile) {
  TempDir dir;
  std::string file = dir.file("gone.pdf");
  {
    TEngineDriver d;
    ASSERT_EQ(d.Begin(file), 0);
    WriteSample(d);
    // While the document is open, the directory holds exactly one entry: the temporary file, not
    // the output name.
    EXPECT_EQ(DirEntries(dir.path()).size(), 1u) << "the temporary file beside the target";
    EXPECT_FALSE(fs::exists(file)) << "nothing under the output name before saving";
    // Ending the document alone creates nothing under the output name.
    d.Action(wpacEndDoc);
    EXPECT_FALSE(fs::exists(file));
    d.Action(wpacRelease);
  }
  // Release without save removed the temporary file as well.
  EXPECT_TRUE(DirEntries(dir.path()).empty());
  {
    // Finalizing an instance with a begun document removes its file too.
    TEngineDriver d;
    ASSERT_EQ(d.Begin(file), 0);
  }
  // The driver's destructor calls WPPDF_Finalize, which must delete the temporary file of the
  // document still open.
  EXPECT_TRUE(DirEntries(dir.path()).empty());
}

TEST(PdfDocument, FixedSourcesGiveByteIdenticalFiles) {
  TempDir dir;
  std::string files[2] = {dir.file("a.pdf"), dir.file("b.pdf")};
  for (const std::string& file : files) {
    TEngineDriver d;
    // The random and clock sources are fixed before Begin, and Flate compression puts the
    // compressor's output under the comparison too.
    d.FixSources();
    d.IProp(wpipCompressStreamMethod, wpCompressFlate);
    ASSERT_EQ(d.Begin(file), 0);
    WriteSample(d);
    ASSERT_EQ(d.Finish(file), 0);
  }
  std::string a = ReadFile(files[0]);
  // Two empty files would compare equal, so the first must hold bytes.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, ReadFile(files[1]));
}

TEST(PdfDocument, InMemoryDocumentCopiesOut) {
  TEngineDriver d;
  // An empty name makes Begin pass a null pointer, which keeps the document in memory instead of
  // writing a file.
  ASSERT_EQ(d.Begin(""), 0);
  WriteSample(d);
  ASSERT_EQ(d.Action(wpacEndDoc), 0);
  // Called with size 0 and no buffer, CopyToMemory returns the byte count needed. The second call,
  // with a buffer of that size, must return the same count.
  int32_t size = d.Action(wpacCopyToMemory, 0, nullptr);
  ASSERT_GT(size, 100);
  std::string bytes(static_cast<size_t>(size), '\0');
  EXPECT_EQ(d.Action(wpacCopyToMemory, size, bytes.data()), size);
  EXPECT_EQ(bytes.substr(0, 8), "%PDF-1.7");
  EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
  TempDir dir;
  // The copied bytes are written out only so that qpdf can check them as a file.
  WriteFile(dir.file("mem.pdf"), bytes);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(dir.file("mem.pdf"))).Status, 0);
}

TEST(PdfDocument, SaveFailureIsReportedAndLeavesNoFile) {
  TempDir dir;
  std::string file = dir.file("ok.pdf");
  TEngineDriver d;
  ASSERT_EQ(d.Begin(file), 0);
  WriteSample(d);
  EXPECT_EQ(d.Action(wpacEndDoc), 0);
  // Saving into a directory that does not exist must fail and report a message. After release, it
  // must leave neither the temporary file nor a partial output.
  EXPECT_NE(d.Action(wpacSave, 0, const_cast<char*>((dir.path() / "no" / "such.pdf").c_str())), 0);
  EXPECT_FALSE(d.Messages.empty());
  d.Action(wpacRelease);
  EXPECT_TRUE(DirEntries(dir.path()).empty());
}

TEST(PdfDocument, TemplatesBecomeFormXObjects) {
  TempDir dir;
  std::string file = dir.file("tpl.pdf");
  TEngineDriver d;
  ASSERT_EQ(d.Begin(file), 0);
  // The template is named through Text1; snprintf bounds the copy by the buffer size and
  // terminates it.
  TWPPDFActionRecord r{};
  r.Width = 400;
  r.Height = 100;
  std::snprintf(r.Text1, sizeof r.Text1, "%s", "logo");
  // Text written between StartTemplate and EndTemplate goes into the 400 × 100 template, not onto
  // a page.
  d.Action(wpacStartTemplate, 0, &r);
  d.Text(10, 50, "Letterhead", "Arial", 16);
  d.Action(wpacEndTemplate);
  d.StartPage();
  TWPPDFActionRecord place{};
  place.X = 96;
  place.Y = 96;
  std::snprintf(place.Text1, sizeof place.Text1, "%s", "logo");
  // The same name in Text1 places the template at 96, 96 on the current page, and the page event
  // is sent before EndPage.
  d.Action(wpacPlaceTemplate, 0, &place);
  d.Action(wpacPageEvent);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file)).Status, 0);
  // The template's text is found on the page only if the placed form XObject is drawn there.
  EXPECT_NE(RunTool("pdftotext " + Quote(file) + " -").Output.find("Letterhead"), std::string::npos);
}

TEST(PdfDocument, EntryPointsSurviveNilArguments) {
  // Each entry point gets a null handle and must return without crashing. Action reports failure
  // with a nonzero code, while the paint call returns 0.
  WPPDF_Finalize(nullptr);
  WPPDF_SetIProp(nullptr, 1, 1);
  WPPDF_SetSProp(nullptr, 1, nullptr);
  WPPDF_InitializePage(nullptr, 0, nullptr);
  EXPECT_NE(WPPDF_Action(nullptr, wpacBeginDoc, 0, nullptr), 0);
  EXPECT_EQ(_WPPDF_WPTEXEC(nullptr, nullptr, nullptr, nullptr, 0, nullptr), 0);
  TEngineDriver d;
  // With a valid handle, the engine must tolerate all of these: a null title, a null page record,
  // a page started before any document, a null paint item and a negative text length.
  WPPDF_SetSProp(d.Handle(), wpspTitle, nullptr);
  WPPDF_InitializePage(d.Handle(), 0, nullptr);
  EXPECT_EQ(d.Action(wpacStartPage), 0) << "actions before a document are ignored";
  _WPPDF_WPTEXEC(d.Handle(), nullptr, nullptr, nullptr, 5, nullptr);
  _WPPDF_WPTEXEC(d.Handle(), &d.Item(), nullptr, "abc", -5, nullptr);
}

}  // namespace
}  // namespace kelvra::test
