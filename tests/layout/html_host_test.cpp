// HTML pages through the converter's host: loaded with the host's style collection, laid out
// and paginated, one document after the other as a conversion run loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "layout/rich_text_host.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "readers/reader_classes.h"
#include "readers/style_collection.h"
#include "test_support.h"

namespace kelvra::test {
namespace {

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
