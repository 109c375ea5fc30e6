// Converting many files in one run of the benchmark harness, as the PDF tests do so that each
// fixture is converted once for all the rows that read it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fake_engine_support.h"
#include "test_support.h"

namespace kelvra::test {

// The harness's command line for files, writing into out.
inline std::string BenchCommand(const std::vector<std::string>& files, const std::string& out) {
  std::string command = "'" + BinPath("kelvra-bench") + "' --out '" + out + "'";
  for (const std::string& f : files) command += " '" + f + "'";
  return command;
}

// Converts the files in one run into out, which is made if missing; the test fails where the
// harness does.
inline void ConvertRun(const std::vector<std::string>& files, const std::filesystem::path& out) {
  std::filesystem::create_directories(out);
  std::string output;
  ASSERT_EQ(RunCommand(BenchCommand(files, out.string()), output), 0) << output;
}

// One run over a set of files, its PDFs in a folder of its own.
struct TBenchRun {
  TempDir Dir;
  std::string Output;  // what the harness printed: a line per file, warnings before it
  int Status = 0;

  std::string Pdf(const std::string& name) const { return (Dir.path() / (name + ".PDF")).string(); }

  // The output of a reader of PDF files; text extractors write to standard output ("-").
  std::string Run(const std::string& command, const std::string& name) const {
    const bool extractsText = command.rfind("pdftotext", 0) == 0;
    std::string out;
    RunCommand(command + " '" + Pdf(name) + "'" + (extractsText ? " -" : "") + " 2>&1", out);
    return out;
  }

  // What `qpdf --check` says of the first of names whose PDF it rejects; empty when all pass.
  template <typename Names>
  std::string FirstRejected(const Names& names) const {
    for (const auto& name : names) {
      std::string check;
      if (RunCommand("qpdf --check '" + Pdf(name) + "' 2>&1", check) != 0) return std::string(name) + "\n" + check;
    }
    return {};
  }
};

// The warning the harness printed for a file (its name, or its path as given): what follows
// "FILE<TAB>warning<TAB>", or empty.
inline std::string WarningOf(const std::string& output, const std::string& file) {
  const std::string key = file + "\twarning\t";
  for (size_t at = output.find(key); at != std::string::npos; at = output.find(key, at + 1)) {
    if (at != 0 && output[at - 1] != '\n' && output[at - 1] != '/') continue;
    const size_t from = at + key.size();
    return output.substr(from, output.find('\n', from) - from);
  }
  return "";
}

// The peak memory the harness reported (peak_rss_kb), in KB; -1 without one.
inline long PeakRssKb(const std::string& output) {
  std::smatch m;
  return std::regex_search(output, m, std::regex("peak_rss_kb=([0-9]+)")) ? std::stol(m[1]) : -1;
}

inline std::unique_ptr<TBenchRun> RunBench(const std::vector<std::string>& files) {
  auto run = std::make_unique<TBenchRun>();
  run->Status = RunCommand(BenchCommand(files, run->Dir.path().string()) + " 2>&1", run->Output);
  return run;
}

// The least processor time each command takes over rounds runs of them taken in turn: a machine
// busy for a while slows the runs of that while alike, and the least of each is what it costs.
// A run that fails fails the test.
inline std::vector<double> LeastProcessorTimes(const std::vector<std::string>& commands, int rounds) {
  std::vector<double> least(commands.size(), 1e9);
  for (int round = 0; round < rounds; ++round)
    for (size_t i = 0; i < commands.size(); ++i) {
      std::string output;
      const double before = ChildCpuSeconds();
      EXPECT_EQ(RunCommand(commands[i], output), 0) << commands[i] << "\n" << output;
      least[i] = std::min(least[i], ChildCpuSeconds() - before);
    }
  return least;
}

// The paths of fixtures named without their extension.
template <typename Names>
std::vector<std::string> FixturePaths(const Names& names, const std::string& extension) {
  std::vector<std::string> paths;
  for (const auto& name : names) paths.push_back(FixturePath(std::string(name) + extension));
  return paths;
}

}  // namespace kelvra::test
