#pragma once
// Where the shared RTF corpus is: beside the checkout, or where KELVRA_CORPUS_DIR points (a
// worktree that has no shared folder beside it). Empty when neither exists: the tests skip.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "test_support.h"

namespace kelvra::test {

inline std::filesystem::path RtfCorpusDir() {
  if (CorpusAvailable() && std::filesystem::is_directory(CorpusPath("rtf"))) return CorpusPath("rtf");
  if (const char* env = std::getenv("KELVRA_CORPUS_DIR")) {
    std::filesystem::path dir = std::filesystem::path(env) / "rtf";
    if (std::filesystem::is_directory(dir)) return dir;
  }
  return {};
}

inline std::vector<std::filesystem::path> RtfCorpusFiles() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = RtfCorpusDir();
  if (dir.empty()) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".rtf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace kelvra::test
