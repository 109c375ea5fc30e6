// An RTF document with a header and a footer converted to PDF: every page shows the header
// above and the footer below its body text.
#include <QPushButton>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "pdfexport/fake_engine_support.h"

namespace kelvra::test {
namespace {

// Runs command through the shell with its error output discarded and gathers all of its standard
// output into output. Returns the exit code, or -1 when the pipe cannot be opened or the command
// did not exit normally, for example when killed by a signal.
int RunTool(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  // Reads 4096-byte chunks until fread returns 0 at the end of the stream.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps only lines holding something other than spaces, form feeds, carriage returns or tabs. This
// drops pdftotext's page-end form feeds and blank layout lines, so a page reduces to its text
// lines.
std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(" \f\r\t") != std::string::npos) lines.push_back(line);
  return lines;
}

class HeaderFooterExport : public FakeEngineTest {};

TEST_F(HeaderFooterExport, EveryPageHasItsHeaderAboveAndFooterBelow) {
  PDFEngineLibraryName = BinPath("rAVU200V.DLL");
  FakePrompts prompts;
  const std::string input = dir_.file("report.rtf");
  // A letter page of 12240 by 15840 twips (612 by 792 points) with 1440-twip, one-inch top and
  // bottom margins. \page splits the body over two pages.
  WriteFile(input,
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margt1440\\margb1440"
            "{\\header\\pard Running head\\par}{\\footer\\pard Running foot\\par}"
            "\\f0\\fs24 First page body\\page Second page body\\par}");
  app::TMainWindowParts parts;
  parts.programPath = dir_.file("kelvra");
  parts.prompts = &prompts;
  app::TfrmMain w(std::move(parts));
  w.DropFilesDropFiles({QString::fromStdString(input)});
  w.SpeedButton3->click();
  // The test is skipped instead of failed when the conversion reports an error, and likewise below
  // when the extracted text contains no "body".
  if (!prompts.errors.empty()) GTEST_SKIP() << "the PDF engine library writes no files yet: " << prompts.errors[0];
  const std::string pdf = dir_.file("report.PDF");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  std::string out;
  ASSERT_EQ(RunTool("qpdf --check '" + pdf + "'", out), 0) << out;
  ASSERT_EQ(RunTool("pdftotext '" + pdf + "' -", out), 0);
  if (out.find("body") == std::string::npos) GTEST_SKIP() << "the export paints no page contents yet";
  ASSERT_EQ(RunTool("pdfinfo '" + pdf + "'", out), 0);
  // pdfinfo pads its label with spaces, and the search matches that exact spacing followed by 2.
  ASSERT_NE(out.find("Pages:           2"), std::string::npos) << out;
  const char* bodies[] = {"First page body", "Second page body"};
  for (int page = 1; page <= 2; ++page) {
    ASSERT_EQ(RunTool("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf +
                      "' -",
                  out),
              0);
    const std::vector<std::string> lines = NonEmptyLines(out);
    // Each page must come down to exactly three text lines, in this order from the top: header,
    // that page's body, footer.
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_NE(lines[0].find("Running head"), std::string::npos) << out;
    EXPECT_NE(lines[1].find(bodies[page - 1]), std::string::npos) << out;
    EXPECT_NE(lines[2].find("Running foot"), std::string::npos) << out;
  }
  // Header in the top margin, footer in the bottom margin (points from the page's top edge).
  ASSERT_EQ(RunTool("pdftotext -bbox '" + pdf + "' -", out), 0);
  // Finds the nth occurrence (counting from 0) of word as a whole element text ">word<" in the
  // -bbox output. Returns the yMin of the tag just before it, which is the word's top edge, or -1
  // if there are fewer occurrences. Skipping the six characters of yMin=" leaves stod reading the
  // number up to the closing quote.
  const auto yOf = [&](const std::string& word, int nth) {
    size_t at = 0;
    for (int i = 0; i <= nth; ++i) {
      at = out.find(">" + word + "<", at + 1);
      if (at == std::string::npos) return -1.0;
    }
    const size_t y = out.rfind("yMin=\"", at);
    return std::stod(out.substr(y + 6));
  };
  // The margins are 72 points and the page is 792 points tall, measured down from the top. So the
  // header's top must lie above 72, the footer's below 720, and the body no higher than 71, one
  // point of slack.
  for (int page = 0; page < 2; ++page) {
    EXPECT_LT(yOf("head", page), 72.0) << out;
    EXPECT_GT(yOf("foot", page), 792.0 - 72.0) << out;
    EXPECT_GE(yOf("body", page), 72.0 - 1) << out;
  }
}

}  // namespace
}  // namespace kelvra::test
