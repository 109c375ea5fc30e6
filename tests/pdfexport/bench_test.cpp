// The benchmark harness's command line and output, which scripts rely on.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fake_engine_support.h"

namespace kelvra::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Bench, ConvertsFilesAndReportsEachWithPeakMemory) {
  TempDir dir, out;
  WriteFile(dir.file("a.txt"), "First file.\r\n");
  WriteFile(dir.file("b.text"), "Second file.\r\n");
  const std::string bench = "'" + BinPath("kelvra-bench") + "'";
  std::string output;
  const int status = RunCommand(bench + " --out '" + out.path().string() + "' --compress deflate --fonts embed '" +
                                    dir.file("a.txt") + "' '" + dir.file("missing.txt") + "' '" + dir.file("b.text") +
                                    "'",
                                output);
  EXPECT_EQ(status, 1) << output;  // one file failed
  const std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), 4u) << output;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::regex_replace(dir.file("a.txt"), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "\t[0-9]+\t1\t[0-9]+"))) << lines[0];
  EXPECT_EQ(lines[1].rfind(dir.file("missing.txt") + "\terror\t", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind(dir.file("b.text") + "\t", 0), 0u) << lines[2];
  EXPECT_TRUE(std::regex_match(lines[3], std::regex("peak_rss_kb=[0-9]+"))) << lines[3];
  EXPECT_TRUE(std::filesystem::exists(out.file("a.PDF")));
  EXPECT_TRUE(std::filesystem::exists(out.file("b.PDF")));
  EXPECT_EQ(RunCommand("qpdf --check '" + out.file("b.PDF") + "'", output), 0) << output;

  // Beside the inputs without --out; encrypted with a user password.
  EXPECT_EQ(RunCommand(bench + " --encrypt --user pw --allow print,copy '" + dir.file("a.txt") + "'", output), 0)
      << output;
  EXPECT_EQ(RunCommand("pdfinfo -upw pw '" + dir.file("a.PDF") + "'", output), 0) << output;
  EXPECT_NE(output.find("Encrypted:       yes (print:yes copy:yes change:no"), std::string::npos) << output;

  // The units start once for the whole run.
  EXPECT_EQ(RunCommand(bench + " --report-startups --out '" + out.path().string() + "' '" + dir.file("a.txt") + "' '" +
                           dir.file("b.text") + "'",
                       output),
            0)
      << output;
  EXPECT_NE(output.find("\nunit_startups=1\npeak_rss_kb="), std::string::npos) << output;

  // A command line it does not understand.
  EXPECT_EQ(RunCommand(bench + " --compress zip '" + dir.file("a.txt") + "'", output), 2) << output;
  EXPECT_EQ(RunCommand(bench, output), 2) << output;
}

std::string Bench() { return "'" + BinPath("kelvra-bench") + "'"; }
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// A file whose PDF would replace the file itself, or a PDF written earlier in the run, is not
// converted: an error line says why, the other files are converted, and nothing is lost.
TEST(Bench, NoInputOrEarlierOutputIsOverwritten) {
  TempDir dir, out;
  std::filesystem::create_directory(dir.path() / "d1");
  std::filesystem::create_directory(dir.path() / "d2");
  const std::string self = dir.file("x.PDF"), a = dir.file("a.txt"), aRtf = dir.file("a.rtf");
  const std::string same1 = dir.file("d1/same.rtf"), same2 = dir.file("d2/same.html");
  const std::string inOut = out.file("y.PDF");
  WriteFile(self, "Named like its output.\r\n");
  WriteFile(inOut, "Already in the output folder.\r\n");
  WriteFile(a, "Plain a.\r\n");
  WriteFile(aRtf, "{\\rtf1 Rich a.\\par}");
  WriteFile(same1, "{\\rtf1 First same.\\par}");
  WriteFile(same2, "<p>Second same.</p>");
  auto text = [](const std::string& pdf) {
    std::string t;
    EXPECT_EQ(RunCommand("pdftotext " + Quoted(pdf) + " -", t), 0) << pdf;
    return t;
  };

  // Beside the inputs.
  std::string output;
  EXPECT_EQ(RunCommand(Bench() + " " + Quoted(self) + " " + Quoted(a) + " " + Quoted(aRtf), output), 1) << output;
  std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), 4u) << output;
  EXPECT_EQ(lines[0], self + "\terror\tnot converted: its PDF file " + self + " is the file itself");
  EXPECT_EQ(lines[1].rfind(a + "\t", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("\t1\t"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], aRtf + "\terror\tnot converted: its PDF file " + dir.file("a.PDF") +
                          " was already written for " + a + " in this run");
  EXPECT_EQ(ReadFile(self), "Named like its output.\r\n");
  EXPECT_NE(text(dir.file("a.PDF")).find("Plain a."), std::string::npos);

  // Into one folder.
  EXPECT_EQ(RunCommand(Bench() + " --out " + Quoted(out.path().string()) + " " + Quoted(same1) + " " +
                           Quoted(same2) + " " + Quoted(inOut),
                       output),
            1)
      << output;
  lines = Lines(output);
  ASSERT_EQ(lines.size(), 4u) << output;
  EXPECT_EQ(lines[0].rfind(same1 + "\t", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], same2 + "\terror\tnot converted: its PDF file " + out.file("same.PDF") +
                          " was already written for " + same1 + " in this run");
  EXPECT_EQ(lines[2], inOut + "\terror\tnot converted: its PDF file " + inOut + " is the file itself");
  EXPECT_NE(text(out.file("same.PDF")).find("First same."), std::string::npos);
  EXPECT_EQ(ReadFile(inOut), "Already in the output folder.\r\n");

  // Another file of the run, listed before or after the one whose PDF it would be.
  const std::string x = dir.file("x.txt");
  WriteFile(x, "Would replace x.PDF.\r\n");
  EXPECT_EQ(RunCommand(Bench() + " " + Quoted(x) + " " + Quoted(self), output), 1) << output;
  lines = Lines(output);
  ASSERT_EQ(lines.size(), 3u) << output;
  EXPECT_EQ(lines[0], x + "\terror\tnot converted: its PDF file " + self + " is " + self + ", an input of this run");
  EXPECT_EQ(lines[1].rfind(self + "\terror\t", 0), 0u) << lines[1];
  EXPECT_EQ(ReadFile(self), "Named like its output.\r\n");

  // The same file named twice only rewrites its own PDF: nothing is lost, both count.
  EXPECT_EQ(RunCommand(Bench() + " " + Quoted(a) + " " + Quoted(a), output), 0) << output;
  lines = Lines(output);
  ASSERT_EQ(lines.size(), 3u) << output;
  for (int i = 0; i < 2; ++i) EXPECT_NE(lines[static_cast<size_t>(i)].find("\t1\t"), std::string::npos) << lines[i];
}

// A file counts as converted only when its PDF file is there: a library that writes nothing
// (the recording stand-in) gives an error line, also where a PDF from before the run exists.
TEST(Bench, LibraryThatWritesNoFileIsAFailure) {
  TempDir dir;
  WriteFile(dir.file("a.txt"), "Some text.\r\n");
  WriteFile(dir.file("b.txt"), "Other text.\r\n");
  WriteFile(dir.file("b.PDF"), "%PDF from before the run");
  std::string output;
  EXPECT_EQ(RunCommand(Bench() + " --engine " + Quoted(BinPath("kelvra_fake_pdfengine.so")) + " " +
                           Quoted(dir.file("a.txt")) + " " + Quoted(dir.file("b.txt")),
                       output),
            1)
      << output;
  const std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), 3u) << output;
  EXPECT_EQ(lines[0], dir.file("a.txt") + "\terror\tno PDF file was written: " + dir.file("a.PDF"));
  EXPECT_EQ(lines[1], dir.file("b.txt") + "\terror\tno PDF file was written: " + dir.file("b.PDF"));
}

// The system's failures while writing reach the line with the file and the system's reason: a
// file size limit makes the output layer's writes fail (the harness ignores the signal the
// limit sends, so that the write fails instead of the process).
TEST(Bench, WriteFailureNamesTheFileAndTheReason) {
  TempDir dir, out;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "A line of text that fills the pages of the document.\r\n";
  WriteFile(dir.file("long.txt"), text);
  std::string output;
  EXPECT_EQ(RunCommand("ulimit -f 4; " + Bench() + " --out " + Quoted(out.path().string()) + " " +
                           Quoted(dir.file("long.txt")),
                       output),
            1)
      << output;
  const std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), 2u) << output;
  // The page or the document cannot be ended, whichever writes first past the limit.
  EXPECT_EQ(lines[0].rfind(dir.file("long.txt") + "\terror\tError in End", 0), 0u) << lines[0];
  const std::string tail = "! " + out.file("long.PDF") + ": File too large";
  EXPECT_TRUE(lines[0].ends_with(tail)) << lines[0];
  EXPECT_TRUE(std::filesystem::is_empty(out.path())) << "a half-written file was left";
}

// Running out of memory while a document is read fails the file; an empty PDF would pass for
// the document's content. The limit is the address space of the harness's process.
TEST(Bench, OutOfMemoryWhileReadingIsAFailure) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
  TempDir dir;
  const std::string line = std::string(150, 'x') + "\r\n";
  std::string text;
  text.reserve(12'000'000);
  while (text.size() < 12'000'000) text += line;
  WriteFile(dir.file("huge.txt"), text);
  text.clear();
  std::string output;
  EXPECT_EQ(RunCommand("ulimit -v 200000; " + Bench() + " " + Quoted(dir.file("huge.txt")), output), 1) << output;
  const std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), 2u) << output;
  EXPECT_EQ(lines[0], dir.file("huge.txt") + "\terror\tCannot allocate memory");
  EXPECT_FALSE(std::filesystem::exists(dir.file("huge.PDF")));
#endif
}

// Malformed RTF ends the read early, and input cut off inside something left open (RTF groups,
// an HTML script) reads to its end with the rest of it missing: the part read is still
// converted, and the harness says why the rest is missing before the file's result line.
TEST(Bench, TruncatedInputGivesItsPartialPdfAndAWarning) {
  const struct {
    const char* fixture;
    const char* reason;
    const char* kept;
    const char* dropped;
  } cases[] = {
      {"rtf-nul-truncation.rtf", "a zero byte", "Hello before", "after NUL"},
      {"rtf-broken-hex-truncation.rtf", "a broken hexadecimal escape", "Hello before", "broken hex"},
      {"rtf-depth-4000-truncation.rtf", "nested too deep", "Hello before", "After the deep part"},
      {"rtf-extra-brace-truncation.rtf", "a closing brace too many", "text", "rest of the document"},
      {"rel-rtf-ends-inside-open-group.rtf", "the file ends inside 2 open groups", "Second paragraph", nullptr},
      {"rel-html-unterminated-script.html", "the page ends inside an unclosed <script>", "ALPHA", "BRAVO"},
  };
  TempDir out;
  std::string command = Bench() + " --out " + Quoted(out.path().string());
  for (const auto& c : cases) command += " '" + FixturePath(c.fixture) + "'";
  std::string output;
  ASSERT_EQ(RunCommand(command, output), 0) << output;
  const std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), 2 * std::size(cases) + 1) << output;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string input = FixturePath(c.fixture);
    EXPECT_EQ(lines[2 * i].rfind(input + "\twarning\t", 0), 0u) << lines[2 * i];
    EXPECT_NE(lines[2 * i].find(c.reason), std::string::npos) << lines[2 * i];
    EXPECT_TRUE(std::regex_match(lines[2 * i + 1].substr(input.size()), std::regex("\t[0-9]+\t1\t[0-9]+")))
        << lines[2 * i + 1];
    const std::string pdf = out.file(std::filesystem::path(c.fixture).stem().string() + ".PDF");
    std::string text;
    ASSERT_EQ(RunCommand("pdftotext '" + pdf + "' -", text), 0) << text;
    EXPECT_NE(text.find(c.kept), std::string::npos) << c.fixture << ": " << text;
    if (c.dropped) {
      EXPECT_EQ(text.find(c.dropped), std::string::npos) << c.fixture << ": " << text;
    }
  }
}

// Hostile page geometry reaches layout only clamped: each document's text on one page, inside
// it (under the sanitizers, no report either).
TEST(Bench, HostilePageGeometryGivesTheTextOnOnePage) {
  const struct {
    const char* fixture;
    const char* text;
  } cases[] = {
      {"neg-margins-text-lost.rtf", "Hello world text\nsecond paragraph"},
      {"paperh-negative-duplicates.rtf", "Hello world text\nsecond paragraph"},
      {"ub-margr-overflow.rtf", "x"},
      {"ub-margt-overflow.rtf", "x"},
  };
  TempDir out;
  std::string command = Bench() + " --out " + Quoted(out.path().string());
  for (const auto& c : cases) command += " " + Quoted(FixturePath(c.fixture));
  std::string output;
  ASSERT_EQ(RunCommand(command, output), 0) << output;
  for (const auto& c : cases) {
    const std::string pdf = out.file(std::filesystem::path(c.fixture).stem().string() + ".PDF");
    std::string info, text;
    ASSERT_EQ(RunCommand("pdfinfo " + Quoted(pdf), info), 0) << info;
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << c.fixture << "\n" << info;
    // pdftotext reads only what lies on the page.
    ASSERT_EQ(RunCommand("pdftotext -layout -nopgbrk " + Quoted(pdf) + " - | sed 's/^ *//'", text), 0) << text;
    EXPECT_NE(text.find(c.text), std::string::npos) << c.fixture << ": " << text;
  }
}

// "\\shading20000\\cbpat2" is full shading in the pattern colour (blue here), not black.
TEST(Bench, ShadingAboveAHundredPercentGivesTheFullColour) {
  TempDir out;
  std::string output;
  ASSERT_EQ(RunCommand(Bench() + " --out " + Quoted(out.path().string()) + " " +
                           Quoted(FixturePath("shading-over-100.rtf")),
                       output),
            0)
      << output;
  std::string trace;
  ASSERT_EQ(RunCommand("mutool trace " + Quoted(out.file("shading-over-100.PDF")) + " | grep '<fill_path'", trace), 0)
      << trace;
  const std::vector<std::string> fills = Lines(trace);
  ASSERT_EQ(fills.size(), 2u) << trace;
  EXPECT_NE(fills[0].find("color=\".498 .498 1\""), std::string::npos) << fills[0];  // half blue
  EXPECT_NE(fills[1].find("color=\"0 0 1\""), std::string::npos) << fills[1];        // full blue
}

}  // namespace
}  // namespace kelvra::test
