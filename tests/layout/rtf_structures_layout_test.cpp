// RTF tables, headers and footers through the host's load and reformat: rows lay out as cells
// side by side, header and footer texts are formatted and reserve their space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "layout/rich_text_host.h"
#include "model/header_footers.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "readers/reader_classes.h"
#include "readers/rtf/rtf_corpus.h"
#include "test_support.h"

namespace kelvra {
namespace {

// Each test gets a host wired to the converter and emptied, with the reader units started once for
// the whole suite; the global reference printer is released after every test so the next one
// starts without it.
class RtfStructuresLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartReaderUnits(); }
  void SetUp() override {
    ConfigureConverterHost(rich, nullptr);
    // Clear comes after the host is configured, so no document content from an earlier test or
    // from configuration survives into the test.
    rich.Clear();
  }
  void TearDown() override { ReleaseReferencePrinter(); }
  // Writes the RTF source to a file in the test's temporary directory and goes through LoadFile,
  // so inline sources take the same file-loading path as the corpus files.
  void Load(const std::string& rtf) {
    const std::string file = dir.file("doc.rtf");
    test::WriteFile(file, rtf);
    LoadFile(file);
  }
  // Reformatting after the load is what gives lines their Y and Page values and header and footer
  // texts their TextHeight; without it the layout checks would read unset positions.
  void LoadFile(const std::string& file) {
    rich.Clear();
    rich.LoadFromFile(file);
    rich.ReformatDocument();
  }
  // Dereferences the host's engine without a null check, so it is only usable while the fixture's
  // host exists.
  TWPRTFTextInput& engine() { return *rich.GetEngine(); }

  test::TempDir dir;
  TWPRichText rich;
};

// Joins the text of all the paragraph's lines and cuts it to 30 characters for failure messages;
// lines "one " and "two" give "one two".
std::string Text(PTParagraph p) {
  std::string out;
  for (PTLine l = p->FirstLine; l; l = l->Next) out.append(reinterpret_cast<const char*>(l->Text), l->Len);
  return out.substr(0, 30);
}

// Every row of cells: the cells start on one line and stand left to right without overlapping.
void ExpectRowsSideBySide(TWPRTFTextInput& e, int& rows) {
  rows = 0;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) {
    // A row is counted only at its first cell, and only if that cell has a follower; a single-cell
    // row is neither counted nor checked.
    if (!(p->Flags & pfTableCell) || (p->Flags & pfCellNotFirst) || !(p->Flags & pfCellHasNext)) continue;
    ++rows;
    // Starting one unit left of the first cell's own left edge lets the first cell pass the
    // no-overlap check, so only later cells are compared with a real neighbour.
    int32_t right = e.GetLeftEdge(p, true) - 1;
    for (PTParagraph c = p; c; c = c->Next) {
      ASSERT_NE(c->FirstLine, nullptr);
      EXPECT_EQ(c->FirstLine->Y, p->FirstLine->Y);
      EXPECT_EQ(c->FirstLine->Page, p->FirstLine->Page);
      EXPECT_GE(e.GetLeftEdge(c, true), right) << Text(p) << "/" << Text(c) << " L" << int(c->CellInfo ? c->CellInfo->CellLeft : -1) << " W" << int(c->CellInfo ? c->CellInfo->CellWidth : -1) << " T" << (c->CellInfo ? c->CellInfo->TableId : 0) << " f" << std::hex << c->Flags;
      EXPECT_GT(e.GetRightEdge(c, true), e.GetLeftEdge(c, true));
      right = e.GetRightEdge(c, true);
      // The walk ends at the row's last cell, the one without a following cell, so paragraphs
      // after the row are not checked.
      if (!(c->Flags & pfCellHasNext)) break;
    }
  }
}

TEST_F(RtfStructuresLayout, RowOfThreeCellsAndHeaderFooter) {
  // The header has one paragraph and the footer two ("Foot" and "two"), which is why the footer
  // must come out taller; the three cells end at 3000, 6000 and 9000 twips.
  Load("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\header\\pard Head line\\par}{\\footer\\pard Foot\\par two}"
       "\\trowd\\trleft-108\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl one\\cell two\\cell three\\cell\\row"
       "\\pard after}");
  int rows = 0;
  ExpectRowsSideBySide(engine(), rows);
  EXPECT_EQ(rows, 1);
  TWPSpecialTextProperty* header = engine().FindHeaderFooter(wpraOnAllPages, wpIsHeader);
  TWPSpecialTextProperty* footer = engine().FindHeaderFooter(wpraOnAllPages, wpIsFooter);
  ASSERT_NE(header, nullptr);
  ASSERT_NE(footer, nullptr);
  // Formatted with the document: their heights are known, the footer's two lines taller.
  EXPECT_GT(header->TextHeight, 0);
  EXPECT_GT(footer->TextHeight, header->TextHeight);
  EXPECT_EQ(engine().GetPageCount(), 1);
}

// Global because the draw callback is a plain function with no user-data argument; each test that
// uses it points it at a local vector and resets it to null afterwards.
std::vector<std::pair<std::string, uint8_t>>* gLines = nullptr;

// Keeps only line-start paint items that carry a line, storing the line's text and whether it was
// painted as part of a header or footer.
uint8_t RecordLine(TWPRTFText*, TPaintItem& item, TRect&, const char*, int32_t, const int32_t*) {
  if (item.Kind == pikLineStart && item.Line)
    gLines->push_back({std::string(reinterpret_cast<const char*>(item.LineText), item.Line->Len), item.InHeaderFooter});
  return 0;
}

TEST_F(RtfStructuresLayout, ExportPaintsEachPagesHeaderAndFooter) {
  // With the title-page flag, the first page takes the headerf text and has no footer because none
  // is given, while pages two and three take the running header and footer.
  Load("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\titlepg{\\headerf Title head}{\\header Running head}"
       "{\\footer Running foot}One\\page Two\\page Three}");
  ASSERT_EQ(engine().GetPageCount(), 3);
  std::vector<std::pair<std::string, uint8_t>> lines;
  gLines = &lines;
  engine().DrawCallback = &RecordLine;
  const std::vector<std::vector<std::pair<std::string, uint8_t>>> expected = {
      // The title page has a footer of its own, which the document leaves empty.
      {{"Title head", 1}, {"One", 0}},
      {{"Running head", 1}, {"Two", 0}, {"Running foot", 1}},
      {{"Running head", 1}, {"Three", 0}, {"Running foot", 1}},
  };
  for (int page = 0; page < 3; ++page) {
    lines.clear();
    // Each page is painted in export mode onto an 816 by 1056 rectangle, the size of a Letter
    // sheet at 96 dpi, so the callback sees that page's lines in paint order.
    ASSERT_TRUE(rich.PrintParameter().PaintPageToCanvas(nullptr, TRect{0, 0, 816, 1056}, page, pmExport, 100));
    EXPECT_EQ(lines, expected[static_cast<size_t>(page)]) << page;
  }
  // Cleared before the test ends so no later paint calls into the recording function while gLines
  // points at a destroyed vector.
  engine().DrawCallback = nullptr;
  gLines = nullptr;
}

TEST_F(RtfStructuresLayout, CorpusTablesLayOutAsRows) {
  const auto files = test::RtfCorpusFiles();
  // The corpus is optional: the test skips when there is none, skips each listed file that is
  // absent, and skips at the end if no table file was found.
  if (files.empty()) GTEST_SKIP() << "no RTF corpus beside the checkout";
  int total = 0;
  for (const char* name : {"tika-testRTFVarious.rtf", "kota7-table-word.rtf", "tika-testRTFVarious.rtf", "tika-testRTFTIKA_2899.rtf",
                           "striprtf-Speiseplan_KW_32-33_Eybl.rtf", "kota7-table-libre.rtf"}) {
    const auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.filename() == name; });
    if (it == files.end()) continue;
    LoadFile(it->string());
    int rows = 0;
    ExpectRowsSideBySide(engine(), rows);
    EXPECT_GT(rows, 0) << name;
    // A table that loads with a nonzero status fails even if its rows lay out correctly.
    EXPECT_EQ(engine().LoadStatus, 0) << name;
    total += rows;
  }
  if (total == 0) GTEST_SKIP() << "none of the table files is in the corpus";
}

}  // namespace
}  // namespace kelvra
