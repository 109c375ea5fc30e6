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

}  // namespace
}  // namespace kelvra::test
