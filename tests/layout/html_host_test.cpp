// HTML pages through the converter's host: loaded with the host's style collection, laid out
// and paginated, one document after the other as a conversion run loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "layout/rich_text_host.h"
#include "model/header_footers.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "platform/win_math.h"
#include "readers/reader_classes.h"
#include "readers/style_collection.h"
#include "test_support.h"

namespace kelvra::test {
namespace {

// What the page printer passed for one page: the text of each line it painted and the top of each
// positioned object.
struct TPaintedPage {
  std::vector<std::string> Lines;
  std::vector<int32_t> ObjectTops;
};
TPaintedPage* gPage = nullptr;

uint8_t RecordPage(TWPRTFText*, TPaintItem& item, TRect& rect, const char*, int32_t, const int32_t*) {
  if (item.Kind == pikLineStart)
    gPage->Lines.emplace_back(reinterpret_cast<const char*>(item.LineText), item.Line->Len);
  else if (item.Kind == pikObject && item.TabOrPositioned)
    gPage->ObjectTops.push_back(rect.Top);
  return 0;
}

class HtmlHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartReaderUnits(); }
  void SetUp() override {
    ConfigureConverterHost(rich, &styles);
    rich.Clear();
  }
  void TearDown() override { ReleaseReferencePrinter(); }

  TWPRTFTextInput& engine() { return *rich.GetEngine(); }
  std::string Text() {
    std::string text;
    for (PTParagraph p = engine().FirstPar; p; p = p->Next) {
      for (PTLine line = p->FirstLine; line; line = line->Next) text.append(LineText(line));
      text += '\n';
    }
    return text;
  }

  TempDir dir;
  TWPStyleCollection styles;
  TWPRichText rich;
};

TEST_F(HtmlHostTest, EachDocumentIsReadWithTheStylesTheRunBeganWith) {
  // A style the collection holds before the run, compiled against each document's own tables.
  styles.LoadStylesFromString("p.Kept {font-size:20pt; font-family:\"Courier New\"; color:#20a040}");
  rich.KeepStylesForEachDocument();
  const std::string first = dir.file("first.htm");
  WriteFile(first,
            "<html><head><style><!-- p.MsoNormal {font-size:12.0pt; font-family:\"Times New Roman\"} --></style>"
            "</head><body><p class=MsoNormal>One</p></body></html>");
  const std::string second = dir.file("second.html");
  WriteFile(second, "<p><font name=Zeta color=#111111>z</font></p><p class=MsoNormal>Two</p><p class=Kept>Kept</p><p>Plain</p>");

  rich.LoadFromFile(first);
  EXPECT_EQ(engine().LoadStatus, 0);
  EXPECT_NE(styles.Find("p.MsoNormal"), nullptr);
  rich.Clear();
  rich.LoadFromFile(second);
  EXPECT_EQ(engine().LoadStatus, 0);
  EXPECT_EQ(styles.Find("p.MsoNormal"), nullptr) << "the first page's style block went with it";
  auto attrOf = [&](const std::string& text) {
    for (PTParagraph p = engine().FirstPar; p; p = p->Next)
      if (LineText(p->FirstLine) == text) return p->FirstLine->Attrs[0];
    ADD_FAILURE() << "no paragraph " << text;
    return TAttr{};
  };
  const TAttr two = attrOf("Two"), plain = attrOf("Plain");
  EXPECT_EQ(two.Size, plain.Size);
  EXPECT_EQ(two.Font, plain.Font);
  const TAttr kept = attrOf("Kept");
  EXPECT_EQ(kept.Size, 20);
  EXPECT_EQ(engine().Header->FontTable[kept.Font], "Courier New");
  EXPECT_EQ(engine().IndexToColor(kept.Color), 0x40A020);
}

// Floats still waiting when the text ends stand on pages added after its last one: those pages
// count as pages for every query, the page printer paints them, their floats at the top of the
// body, and chooses their header and footer by their own index, the last one's as the last page's.
// The next document of a run counts its own pages only.
TEST_F(HtmlHostTest, FloatsLeftAtTheTextsEndGetPagesOfTheirOwn) {
  const std::string file = dir.file("floats.html");
  std::string html = "<html><body><p>";
  for (int i = 0; i < 3; ++i)
    html += "<img src=\"" + FixturePath("red.bmp") + "\" align=\"left\" width=\"400\" height=\"700\">";
  WriteFile(file, html + "ALPHA</p></body></html>");
  rich.LoadFromFile(file);
  ASSERT_EQ(engine().LoadStatus, 0);
  const auto addItem = [&](TWPPagePropertyKind kind, TWPPagePropertyRange range, char text) {
    TWPSpecialTextProperty& item = engine().HeaderFooters->Add();
    item.Kind = kind;
    item.Range = range;
    engine().InsertParagraph(item.Paragraphs, 8);
    item.Paragraphs->FirstLine->Text[0] = static_cast<uint8_t>(text);
    item.Paragraphs->FirstLine->Len = 1;
  };
  addItem(wpIsHeader, wpraOnFirstPage, '1');
  addItem(wpIsHeader, wpraOnOddPages, 'O');
  addItem(wpIsHeader, wpraOnEvenPages, 'E');
  addItem(wpIsFooter, wpraOnLastPage, 'L');
  addItem(wpIsFooter, wpraNotOnFirstAndLastPages, 'M');
  rich.ReformatDocument();

  TWPRTFTextInput& e = engine();
  EXPECT_EQ(e.PageCount, 3);
  EXPECT_EQ(e.GetPageCount(), 3);
  EXPECT_FALSE(e.IsLastPage(1));
  EXPECT_TRUE(e.IsLastPage(2));
  // A page of floats starts where the text ends and holds none of it.
  int32_t lines = 0, chars = 1;
  for (PTParagraph p = e.FirstPar; p; p = p->Next, ++chars)
    for (PTLine l = p->FirstLine; l; l = l->Next, ++lines) chars += l->Len;
  --chars;  // the last paragraph's end is counted once the walk passes it
  for (int32_t page : {1, 2}) {
    PTParagraph par = e.FirstPar;
    PTLine line = e.FirstPar->FirstLine;
    int32_t position = -1;
    EXPECT_EQ(e.GetPageStart(page, par, line, position), lines) << page;
    EXPECT_EQ(line, nullptr) << page;
    EXPECT_EQ(position, chars) << page;
  }

  e.DrawCallback = &RecordPage;
  const TTextHeader& h = rich.Header();
  const TRect sheet{0, 0, MulDiv(h.PageWidth(), 96, 1440), MulDiv(h.PageHeight(), 96, 1440)};
  const std::vector<std::vector<std::string>> expected = {{"1", "ALPHA"}, {"E", "M"}, {"O", "L"}};
  std::vector<TPaintedPage> pages(4);
  for (int32_t page = 0; page < 4; ++page) {
    gPage = &pages[static_cast<size_t>(page)];
    EXPECT_EQ(rich.PrintParameter().PaintPageToCanvas(nullptr, sheet, page, pmExport, 100), page < 3) << page;
  }
  gPage = nullptr;
  e.DrawCallback = nullptr;
  for (size_t page = 0; page < 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    // The lines' texts without the codes of the objects they hold.
    std::vector<std::string> seen;
    for (std::string text : pages[page].Lines) {
      std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 32; });
      if (!text.empty()) seen.push_back(text);
    }
    EXPECT_EQ(seen, expected[page]);
    EXPECT_EQ(pages[page].ObjectTops.size(), 1u);
  }
  EXPECT_EQ(pages[1].ObjectTops, pages[2].ObjectTops) << "each float at the top of its page's body";
  EXPECT_TRUE(pages[3].Lines.empty() && pages[3].ObjectTops.empty()) << "no page after the last";

  rich.Clear();
  WriteFile(file, "<html><body><p>OMEGA</p></body></html>");
  rich.LoadFromFile(file);
  rich.ReformatDocument();
  EXPECT_EQ(engine().GetPageCount(), 1);
  EXPECT_TRUE(engine().IsLastPage(0));
}

TEST_F(HtmlHostTest, CorpusPagesLoadAndPaginate) {
  if (!CorpusAvailable() || !std::filesystem::is_directory(CorpusPath("html"))) GTEST_SKIP() << "no corpus";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusPath("html")))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  // One run over all pages with one host and one collection, as the converter does.
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    rich.LoadFromFile(path.string());
    EXPECT_EQ(engine().LoadStatus, 0);
    rich.ReformatDocument();
    EXPECT_GE(engine().PageCount, 1);
    EXPECT_NE(Text().find_first_not_of(" \n\xA0"), std::string::npos) << "the page's text is there";
    rich.Clear();
  }
}

}  // namespace
}  // namespace kelvra::test
