// The order of a run changes no page: every corpus file is converted in one run of the benchmark
// harness in sorted order, again in reverse order, and each file on its own, and every page
// renders to the same pixels (pdftoppm at 36 dpi). Nothing passes from one document to the next,
// not even what an HTML page's style block loads into the host's style collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_engine_support.h"
#include "test_support.h"

namespace kelvra::test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

struct TCorpusFile {
  std::string Path;
  std::string Pdf;  // the output's file name
};

std::vector<TCorpusFile> CorpusFiles() {
  std::vector<TCorpusFile> files;
  for (const char* folder : {"rtf", "html"}) {
    if (!fs::is_directory(CorpusPath(folder))) continue;
    for (const auto& entry : fs::directory_iterator(CorpusPath(folder))) {
      if (!entry.is_regular_file()) continue;
      TCorpusFile f;
      f.Path = entry.path().string();
      f.Pdf = entry.path().stem().string() + ".PDF";
      files.push_back(f);
    }
  }
  std::sort(files.begin(), files.end(), [](const TCorpusFile& a, const TCorpusFile& b) { return a.Path < b.Path; });
  return files;
}

// Converts the files in one run of the harness into out. A file the harness reports as failed
// still counts: its run goes on, and the test compares whatever PDFs exist.
void Convert(const std::vector<const TCorpusFile*>& files, const fs::path& out) {
  fs::create_directories(out);
  std::string command = Quoted(BinPath("kelvra-bench")) + " --out " + Quoted(out.string());
  for (const TCorpusFile* f : files) command += " " + Quoted(f->Path);
  std::string output;
  EXPECT_NE(RunCommand(command, output), 2) << output;
}

// The pages of a PDF as images at 36 dpi, in page order; empty when there is no PDF.
std::vector<std::string> Pages(const fs::path& pdf, const fs::path& scratch) {
  if (!fs::exists(pdf)) return {};
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::string output;
  EXPECT_EQ(RunCommand("pdftoppm -r 36 " + Quoted(pdf.string()) + " " + Quoted((scratch / "p").string()), output), 0)
      << pdf << ": " << output;
  std::vector<fs::path> images;
  for (const auto& entry : fs::directory_iterator(scratch)) images.push_back(entry.path());
  std::sort(images.begin(), images.end());
  std::vector<std::string> pages;
  for (const fs::path& image : images) pages.push_back(ReadFile(image.string()));
  return pages;
}

// Runs task(0) .. task(count - 1) on a few threads: the harness and the renderer are separate
// processes, and one after the other they would take minutes.
void InParallel(size_t count, const std::function<void(size_t)>& task) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < count;) task(i);
    });
  for (std::thread& t : workers) t.join();
}

// Page by page, pixel for pixel.
void ExpectSamePages(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                     const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what << ": page count";
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_TRUE(actual[i] == expected[i]) << what << ": page " << i + 1;
}

TEST(CorpusOrder, EveryPageRendersAsTheFileDoesAlone) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a whole-corpus run is for the normal build";
#endif
  if (!CorpusAvailable()) GTEST_SKIP() << "no corpus";
  const std::vector<TCorpusFile> files = CorpusFiles();
  ASSERT_GT(files.size(), 10u);
  TempDir dir;

  std::vector<const TCorpusFile*> sorted;
  for (const TCorpusFile& f : files) sorted.push_back(&f);
  const std::vector<const TCorpusFile*> reversed(sorted.rbegin(), sorted.rend());
  const std::vector<std::pair<std::string, const std::vector<const TCorpusFile*>*>> runs{{"sorted", &sorted},
                                                                                         {"reversed", &reversed}};
  InParallel(files.size() + runs.size(), [&](size_t i) {
    if (i < runs.size())
      Convert(*runs[i].second, dir.path() / runs[i].first);
    else
      Convert({&files[i - runs.size()]}, dir.path() / "alone" / std::to_string(i));
  });

  struct TCheck {
    std::string What;
    fs::path Actual, Expected;
  };
  std::vector<TCheck> checks;
  for (const auto& [order, run] : runs) {
    for (const TCorpusFile* f : *run) {
      const fs::path alone = dir.path() / "alone" / std::to_string(f - files.data() + runs.size()) / f->Pdf;
      checks.push_back({fs::path(f->Path).filename().string() + " in " + order + " order",
                        dir.path() / order / f->Pdf, alone});
    }
  }

  // Every PDF rendered once.
  std::vector<fs::path> pdfs;
  for (const TCheck& c : checks) pdfs.insert(pdfs.end(), {c.Actual, c.Expected});
  std::sort(pdfs.begin(), pdfs.end());
  pdfs.erase(std::unique(pdfs.begin(), pdfs.end()), pdfs.end());
  std::vector<std::vector<std::string>> pages(pdfs.size());
  InParallel(pdfs.size(), [&](size_t i) { pages[i] = Pages(pdfs[i], dir.path() / "pages" / std::to_string(i)); });
  auto pagesOf = [&](const fs::path& pdf) -> const std::vector<std::string>& {
    return pages[static_cast<size_t>(std::lower_bound(pdfs.begin(), pdfs.end(), pdf) - pdfs.begin())];
  };
  for (const TCheck& c : checks) ExpectSamePages(pagesOf(c.Actual), pagesOf(c.Expected), c.What);
}

}  // namespace
}  // namespace kelvra::test
