#pragma once
// Small helpers the test programs share. Tests of several developers and CI may run at the same
// time on one machine: every file a test writes goes into its own fresh temporary folder.
#include <sys/resource.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvra::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvra-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The processor time this process has used, in seconds. Tests that compare the cost of two runs
// measure it rather than the clock: a machine busy with other work stretches the time on the
// clock of whichever run waits for a processor, not the processor time each run takes.
inline double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The processor time (user and system) of the child processes this process has waited for, in
// seconds: the difference over one run of a program is what that run cost.
inline double ChildCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline std::string FixturePath(const std::string& name) { return std::string(KELVRA_FIXTURES_DIR) + "/" + name; }
inline std::string CorpusPath(const std::string& rel) { return std::string(KELVRA_CORPUS_DIR) + "/" + rel; }
inline bool CorpusAvailable() { return std::filesystem::is_directory(KELVRA_CORPUS_DIR); }
// The shared review fixtures lie beside the corpus; tests that read them skip where they are absent.
inline std::string ReviewPath(const std::string& rel) { return std::string(KELVRA_CORPUS_DIR) + "/../review/" + rel; }

}  // namespace kelvra::test
