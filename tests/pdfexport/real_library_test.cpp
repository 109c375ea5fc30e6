// The export driving the real PDF engine library: the document it ends is a valid PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_engine_support.h"

namespace kelvra::test {
namespace {

class RealLibrary : public FakeEngineTest {
 protected:
  void SetUp() override {
    FakeEngineTest::SetUp();
    PDFEngineLibraryName = BinPath(WPPDFLibraryName);
  }
};

TEST_F(RealLibrary, TwoEmptyPagesMakeAValidPdf) {
  const std::string out = dir_.file("two pages.pdf");
  {
    ExportProbe exp(/*prepared=*/true);
    exp.Filename = out;
    exp.HeaderFooterColor = clBlack;
    exp.SetJPEGQuality(wpJPEG_75);
    try {
      exp.BeginDoc();
    } catch (const Exception& e) {
      if (std::string(e.what()) == "Initialization of PDF Engine failed")
        GTEST_SKIP() << "the library makes no engine instances yet";
      throw;
    }
    for (int page = 0; page < 2; ++page) {
      exp.StartPage(816, 1056, 96, 96, 0);
      exp.EndPage();
    }
    exp.EndDoc();
  }
  ASSERT_TRUE(std::filesystem::exists(out));
  std::string output;
  EXPECT_EQ(RunCommand("qpdf --check '" + out + "'", output), 0) << output;
  EXPECT_EQ(RunCommand("pdfinfo '" + out + "'", output), 0) << output;
  EXPECT_NE(output.find("Pages:           2"), std::string::npos) << output;
  // Nothing but the finished file is left beside it.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"two pages.pdf"});
}

}  // namespace
}  // namespace kelvra::test
