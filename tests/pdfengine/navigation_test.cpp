// Links, named destinations, outlines, viewer settings, automatic links and encryption, read
// back by real PDF readers.
#include <gtest/gtest.h>

#include "engine_driver.h"

namespace kelvra::test {
namespace {

TWPPDFActionRecord Record(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& text1,
                          const std::string& text2) {
  TWPPDFActionRecord r{};
  r.X = x;
  r.Y = y;
  r.Width = w;
  r.Height = h;
  std::snprintf(r.Text1, sizeof r.Text1, "%s", text1.c_str());
  std::snprintf(r.Text2, sizeof r.Text2, "%s", text2.c_str());
  return r;
}

int32_t Outline(TEngineDriver& d, int32_t kind, int32_t levelOrParent, const std::string& title = "",
                int32_t x = 0, int32_t y = 0) {
  TWPPDFActionRecord r = Record(x, y, 0, 0, title, "");
  r.OutlineKind = kind;
  r.OutlineLevel = levelOrParent;
  return d.Action(wpacOutline, 0, &r);
}


TEST(PdfNavigation, LinksGoToTheirUrisAndDestinations) {
  TempDir dir;
  std::string file = dir.file("links.pdf");
  TEngineDriver d;
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  d.Text(96, 120, "Kelvra site", "Arial", 16);
  TWPPDFActionRecord uri = Record(96, 104, 120, 20, "", "http://example.com/caf\xE9 menu");
  d.Action(wpacLinkArea, 0, &uri);
  // A text starting with '#' makes a link to a named destination, and it is checked as /Dest
  // (chapter2). The destination is only declared on page 2 after this link, so Finish must resolve
  // it by name rather than at link time.
  TWPPDFActionRecord local = Record(96, 204, 120, 20, "", "#chapter2");
  d.Action(wpacLinkArea, 0, &local);
  d.EndPage();
  d.StartPage();
  // Zero width and height: a destination is a point on the page, not an area.
  TWPPDFActionRecord dest = Record(96, 300, 0, 0, "", "chapter2");
  d.Action(wpacNamedDestination, 0, &dest);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  ExpectClean(file);
  TToolResult urls = RunTool("pdfinfo -url " + Quote(file));
  EXPECT_NE(urls.Output.find("http://example.com/caf%E9%20menu"), std::string::npos) << urls.Output;
  TToolResult annots = RunTool("mutool show " + Quote(file) + " 'pages/1/Annots/*'");
  // A zero border means the link area draws no frame around the text. The rectangle below is the
  // pixel one scaled by 72/96: 96 px becomes 72 pt and 216 px becomes 162 pt. Measured up from 792
  // pt, 104 px becomes 792 - 78 = 714 pt and 124 px becomes 792 - 93 = 699 pt.
  EXPECT_NE(annots.Output.find("/Border [ 0 0 0 ]"), std::string::npos) << annots.Output;
  EXPECT_NE(annots.Output.find("/Dest (chapter2)"), std::string::npos) << annots.Output;
  // The link rectangle: 96-216 px across, 104-124 px down on a 1056 px page, in points.
  EXPECT_NE(annots.Output.find("/Rect [ 72 699 162 714 ]"), std::string::npos) << annots.Output;
}

TEST(PdfNavigation, NamedDestinationsAreUniqueAndSorted) {
  TempDir dir;
  std::string file = dir.file("dests.pdf");
  TEngineDriver d;
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  for (const char* name : {"zeta", "Alpha", "beta", "zeta"}) {
    TWPPDFActionRecord r = Record(96, 96, 0, 0, "", name);
    d.Action(wpacNamedDestination, 0, &r);
  }
  d.EndPage();
  d.StartPage();
  TWPPDFActionRecord again = Record(0, 0, 0, 0, "", "Alpha");
  d.Action(wpacNamedDestination, 0, &again);  // the first wins
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  ExpectClean(file);
  // The "Alpha" line expected below comes from 96 px scaled to 72 pt across, and from 792 - 72 =
  // 720 pt up.
  TToolResult dests = RunTool("pdfinfo -dests " + Quote(file));
  size_t a = dests.Output.find("\"Alpha\""), b = dests.Output.find("\"beta\""), z = dests.Output.find("\"zeta\"");
  ASSERT_NE(a, std::string::npos) << dests.Output;
  ASSERT_NE(b, std::string::npos) << dests.Output;
  ASSERT_NE(z, std::string::npos) << dests.Output;
  // pdfinfo lists destinations in name-tree order, so the positions of the three names in its
  // output show how they were sorted.
  EXPECT_LT(a, b);
  EXPECT_LT(b, z);
  EXPECT_EQ(dests.Output.find("\"zeta\"", z + 1), std::string::npos) << "names are unique";
  // "Alpha" stays on page 1 at 72 pt from the left, 720 pt up.
  EXPECT_NE(dests.Output.find("   1 [ XYZ   72  720 null      ] \"Alpha\""), std::string::npos) << dests.Output;
}

TEST(PdfNavigation, ManyDestinationsMakeANameTreeWithLimits) {
  TempDir dir;
  std::string file = dir.file("many.pdf");
  TEngineDriver d;
  // With 300 names the tree no longer fits one leaf. Only the first and last names are checked;
  // that they can be read shows the intermediate nodes' limits route lookups correctly.
  d.IProp(wpipCompressStreamMethod, wpCompressFlate);
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%03d", i);
    // Each destination gets a distinct y, 0 to 299, so no two entries are identical apart from
    // their names.
    TWPPDFActionRecord r = Record(10, i, 0, 0, "", name);
    d.Action(wpacNamedDestination, 0, &r);
  }
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  ExpectClean(file);
  TToolResult dests = RunTool("pdfinfo -dests " + Quote(file));
  EXPECT_NE(dests.Output.find("\"n000\""), std::string::npos);
  EXPECT_NE(dests.Output.find("\"n299\""), std::string::npos);
}

TEST(PdfNavigation, OutlineTreeWithTitlesAndLevels) {
  TempDir dir;
  std::string file = dir.file("outline.pdf");
  TEngineDriver d;
  d.IProp(wpipPageMode, wpUseOutlines);
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  // Outline returns the entry's number. Numbers start at 1 and rise by one per call, whatever the
  // kind.
  int32_t top = Outline(d, wpokTop, 0, "Introduction", 96, 96);
  EXPECT_EQ(top, 1);
  // A child names its parent by the number returned for it. The expected y 150 is 200 px × 0.75.
  EXPECT_EQ(Outline(d, wpokChild, top, "Caf\xE9 notes", 96, 200), 2);
  // Level entries are completed by the line-start item that follows.
  EXPECT_EQ(Outline(d, wpokAtLevel, 0), 3);
  // The entry takes the top of the line rectangle, not its baseline. 300 px becomes 225 pt, while
  // the baseline 320 would give 240.
  d.LineStart({96, 300, 700, 330}, 320, static_cast<int32_t>(0xFF000005), "Chapter\t1");
  // Levels 0, -1 and -2 give depths 1, 2 and 3 in the expected tree. The later 0 returns to depth
  // 1, closing the deeper entries.
  EXPECT_EQ(Outline(d, wpokAtLevel, -1), 4);
  d.LineStart({96, 400, 700, 430}, 420, static_cast<int32_t>(0xFF000005), "Section 1.1");
  d.EndPage();
  d.StartPage();
  // An entry on a new page still nests under "Section 1.1" from page 1: the tree spans pages.
  EXPECT_EQ(Outline(d, wpokAtLevel, -2), 5);
  d.LineStart({96, 100, 700, 130}, 120, static_cast<int32_t>(0xFF000005), "Detail");
  EXPECT_EQ(Outline(d, wpokAtLevel, 0), 6);
  d.LineStart({96, 500, 700, 530}, 520, static_cast<int32_t>(0xFF000005), "Chapter 2");
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  ExpectClean(file);
  TToolResult outline = RunTool("mutool show " + Quote(file) + " outline");
  // mutool marks open entries with children "-", gives depth by tabs and y from the top.
  EXPECT_EQ(outline.Output,
            "-\t\"Introduction\"\t#page=1&zoom=nan,72,72\n"
            "|\t\t\"Caf\xC3\xA9 notes\"\t#page=1&zoom=nan,72,150\n"
            "-\t\"Chapter 1\"\t#page=1&zoom=nan,72,225\n"  // a tab parts the words
            "-\t\t\"Section 1.1\"\t#page=1&zoom=nan,72,300\n"
            "|\t\t\t\"Detail\"\t#page=2&zoom=nan,72,75\n"
            "|\t\"Chapter 2\"\t#page=2&zoom=nan,72,375\n")
      << outline.Output;
  TToolResult catalog = RunTool("mutool show " + Quote(file) + " trailer/Root");
  // The page mode set through wpipPageMode before Begin is written into the catalog.
  EXPECT_NE(catalog.Output.find("/PageMode /UseOutlines"), std::string::npos) << catalog.Output;
  TToolResult root = RunTool("mutool show " + Quote(file) + " trailer/Root/Outlines/Count");
  // All six entries are open, so the root counts every one of them.
  EXPECT_EQ(root.Output, "6\n");
}

// A level entry's title is its paragraph's text: the number text, then every line of the
// paragraph (a header's line between them is not), each byte in the character set of its run.
TEST(PdfNavigation, LevelEntryTitleIsTheParagraphsTextInItsCharacterSets) {
  TempDir dir;
  std::string file = dir.file("titles.pdf");
  TEngineDriver d;
  ASSERT_EQ(d.Begin(file), 0);
  int heading = 0, header = 0;
  const int32_t window = static_cast<int32_t>(0xFF000005);
  d.StartPage();
  // The level entry is made before any line exists. Its title is filled from the paragraph lines
  // that follow.
  ASSERT_EQ(Outline(d, wpokAtLevel, 0), 1);
  // The paragraph pointer is only compared for identity. The two ints give two distinct addresses,
  // one for the heading and one for the header.
  d.Item().Paragraph = reinterpret_cast<TParagraph*>(&heading);
  const char first[] = "\t\xCF\xF0\xE8\xE2\xE5\xF2 ";
  d.LineStart({96, 300, 700, 330}, 320, window, first);
  // The number text "1." is drawn as its own box before the run, and it leads the title.
  d.TextBox(96, 320, "1.");
  d.Item().FirstChar = 1;
  // The run's bytes are read in character set 204. The expected title holds them converted to
  // UTF-8, the same conversion as the page-2 line.
  d.Text(130, 320, "\xCF\xF0\xE8\xE2\xE5\xF2 ", "Arial", 16, {}, 0, 0, 204);
  d.EndPage();
  d.StartPage();
  d.Item().Paragraph = reinterpret_cast<TParagraph*>(&header);
  d.LineStart({96, 20, 700, 50}, 40, window, "Running header");
  d.Item().FirstChar = 0;
  d.Text(96, 40, "Running header", "Arial");
  // The same paragraph pointer continues the heading on page 2. Its line is appended to the title,
  // while the header line in between is left out.
  d.Item().Paragraph = reinterpret_cast<TParagraph*>(&heading);
  d.LineStart({96, 100, 700, 130}, 120, window, "\xEC\xE8\xF0");
  d.Text(96, 120, "\xEC\xE8\xF0", "Arial", 16, {}, 0, 0, 204);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  ExpectClean(file);
  EXPECT_EQ(RunTool("mutool show " + Quote(file) + " outline").Output,
            "|\t\"1.\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80\"\t#page=1&zoom=nan,72,225\n");
}

TEST(PdfNavigation, ViewerModes) {
  // Each zoom pairs with the page mode of the same index. The loop passes i itself as the page
  // mode, so the modes array must follow the order of the page-mode values 0 to 3.
  const std::pair<int, const char*> zooms[] = {
      {pwZoomDefault, "/XYZ null null 0"}, {pwZoomFitPage, "/Fit"}, {pwZoomFitVertical, "/FitV null"},
      {pwZoomFitHorizontal, "/FitH null"}};
  const char* modes[] = {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen"};
  TempDir dir;
  for (int i = 0; i < 4; ++i) {
    std::string file = dir.file("mode" + std::to_string(i) + ".pdf");
    TEngineDriver d;
    d.IProp(wpipPageMode, i);
    d.IProp(wpipZoomMode, zooms[i].first);
    // An empty document is enough: only the catalog's /PageMode and /OpenAction are inspected.
    ASSERT_EQ(d.Begin(file), 0);
    ASSERT_EQ(d.Finish(file), 0);
    ExpectClean(file);
    TToolResult catalog = RunTool("mutool show -g " + Quote(file) + " trailer/Root");
    EXPECT_NE(catalog.Output.find(std::string("/PageMode") + modes[i]), std::string::npos) << catalog.Output;
    EXPECT_NE(catalog.Output.find(zooms[i].second), std::string::npos) << catalog.Output;
  }
}

TEST(PdfNavigation, AutomaticLinksForWebAndMailAddresses) {
  TempDir dir;
  std::string file = dir.file("auto.pdf");
  TEngineDriver d;
  // With this option, text that looks like a web or mail address gets a link without any
  // wpacLinkArea action.
  d.IProp(wpipOptions, wpCreateAutoLinks);
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  d.Text(96, 120, "See www.example.com or write to bob@example.org.", "Arial", 16);
  d.Text(96, 160, "No address here: 3.5 @ home", "Arial", 16);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  ExpectClean(file);
  TToolResult urls = RunTool("pdfinfo -url " + Quote(file));
  EXPECT_NE(urls.Output.find("http://www.example.com"), std::string::npos) << urls.Output;
  EXPECT_NE(urls.Output.find("mailto:bob@example.org"), std::string::npos) << urls.Output;
  // The sentence's closing period must not end up in the mail address.
  EXPECT_EQ(urls.Output.find("mailto:bob@example.org."), std::string::npos) << urls.Output;
  // A lone "@" between spaces is not a mail address, so the second line makes no link.
  EXPECT_EQ(urls.Output.find("home"), std::string::npos) << urls.Output;
}

TEST(PdfEncryption, PasswordsPermissionsAndRevision6) {
  TempDir dir;
  std::string file = dir.file("secret.pdf");
  TEngineDriver d;
  d.IProp(wpipEncryption, wpEncryptFile | wpEnablePrinting | wpEnableCopying);
  d.IProp(wpipSecurity, wpp40bit);  // any value gets AES-256
  d.IProp(wpipCompressStreamMethod, wpCompressFlate);
  d.IProp(wpipEncodeStreamMethod, wpASCII85Encode);
  d.SProp(wpspTitle, "Secret plans");
  d.SProp(wpspUserPassword, "us\xC3\xA9r");
  d.SProp(wpspOwnerPassword, "owner-pw");
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage();
  d.Text(96, 120, "Confidential text", "Arial", 16);
  TWPPDFActionRecord uri = Record(96, 104, 120, 20, "", "http://example.com/");
  d.Action(wpacLinkArea, 0, &uri);
  TWPPDFActionRecord dest = Record(96, 300, 0, 0, "", "here");
  d.Action(wpacNamedDestination, 0, &dest);
  Outline(d, wpokTop, 0, "Heading", 96, 96);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  // No diagnostic message the driver collected may contain the owner password.
  for (const std::string& m : d.Messages) EXPECT_EQ(m.find("owner-pw"), std::string::npos);

  // Revision 6 encryption goes with a PDF 2.0 header.
  EXPECT_NE(ReadFile(file).find("%PDF-2.0"), std::string::npos);
  // The page text must not appear anywhere in the raw bytes, which is what shows the content
  // stream is encrypted.
  EXPECT_EQ(ReadFile(file).find("Confidential"), std::string::npos);
  EXPECT_NE(RunTool("pdfinfo " + Quote(file)).Status, 0) << "refused without a password";
  TToolResult asUser = RunTool("pdfinfo -upw " + Quote("us\xC3\xA9r") + " " + Quote(file));
  EXPECT_EQ(asUser.Status, 0) << asUser.Output;
  EXPECT_NE(asUser.Output.find("Title:           Secret plans"), std::string::npos) << asUser.Output;
  TToolResult asOwner = RunTool("pdfinfo -opw owner-pw " + Quote(file));
  EXPECT_EQ(asOwner.Status, 0) << asOwner.Output;
  TToolResult text = RunTool("pdftotext -upw " + Quote("us\xC3\xA9r") + " " + Quote(file) + " -");
  EXPECT_NE(text.Output.find("Confidential text"), std::string::npos) << text.Output;
  // ExpectClean is also run with each password, so the file checks clean when opened as the owner
  // and as the user.
  ExpectClean(file, "owner-pw");
  ExpectClean(file, "us\xC3\xA9r");

  TToolResult enc = RunTool("qpdf --show-encryption --password=owner-pw " + Quote(file));
  EXPECT_NE(enc.Output.find("R = 6"), std::string::npos) << enc.Output;
  // Only printing and copying were enabled. Modifying and form filling stay denied.
  EXPECT_NE(enc.Output.find("print low resolution: allowed"), std::string::npos) << enc.Output;
  EXPECT_NE(enc.Output.find("extract for any purpose: allowed"), std::string::npos) << enc.Output;
  EXPECT_NE(enc.Output.find("modify other: not allowed"), std::string::npos) << enc.Output;
  EXPECT_NE(enc.Output.find("modify forms: not allowed"), std::string::npos) << enc.Output;
  EXPECT_NE(enc.Output.find("stream encryption method: AESv3"), std::string::npos) << enc.Output;
  TToolResult dests = RunTool("pdfinfo -dests -upw " + Quote("us\xC3\xA9r") + " " + Quote(file));
  EXPECT_NE(dests.Output.find("\"here\""), std::string::npos) << dests.Output;
  TToolResult outline = RunTool("mutool show -p owner-pw " + Quote(file) + " outline");
  EXPECT_NE(outline.Output.find("\"Heading\""), std::string::npos) << outline.Output;
}

TEST(PdfEncryption, EmptyOwnerPasswordIsReplacedByARandomOne) {
  TempDir dir;
  std::string file = dir.file("noowner.pdf");
  TEngineDriver d;
  d.IProp(wpipEncryption, wpEncryptFile | wpEnableChanging | wpEnableForms);
  d.SProp(wpspUserPassword, "");
  d.SProp(wpspOwnerPassword, "");
  ASSERT_EQ(d.Begin(file), 0);
  ASSERT_EQ(d.Finish(file), 0);
  // An empty user password opens the file; the owner password is no longer empty.
  TToolResult enc = RunTool("qpdf --show-encryption " + Quote(file));
  EXPECT_NE(enc.Output.find("R = 6"), std::string::npos) << enc.Output;
  EXPECT_NE(enc.Output.find("print low resolution: not allowed"), std::string::npos) << enc.Output;
  EXPECT_NE(enc.Output.find("modify forms: allowed"), std::string::npos) << enc.Output;
  EXPECT_NE(enc.Output.find("extract for any purpose: not allowed"), std::string::npos) << enc.Output;
  // The empty password opens the file as its user, never as its owner.
  EXPECT_NE(enc.Output.find("Supplied password is user password"), std::string::npos) << enc.Output;
  ExpectClean(file);
}

TEST(PdfEncryption, EveryFilterCombinationStaysClean) {
  TempDir dir;
  // 4 compression methods × 3 encodings give 12 encrypted files, each named after its pair of
  // indices.
  for (int compress = 0; compress < 4; ++compress) {
    for (int encode = 0; encode < 3; ++encode) {
      std::string file = dir.file("e" + std::to_string(compress) + std::to_string(encode) + ".pdf");
      TEngineDriver d;
      d.IProp(wpipEncryption, wpEncryptFile);
      d.IProp(wpipCompressStreamMethod, compress);
      d.IProp(wpipEncodeStreamMethod, encode);
      d.SProp(wpspOwnerPassword, "o");
      ASSERT_EQ(d.Begin(file), 0);
      d.StartPage();
      d.Text(96, 120, "Encrypted run", "Arial", 16);
      d.EndPage();
      ASSERT_EQ(d.Finish(file), 0);
      ExpectClean(file);
      EXPECT_NE(RunTool("pdftotext " + Quote(file) + " -").Output.find("Encrypted run"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kelvra::test
