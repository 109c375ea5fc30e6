#include "platform/shell_open.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

extern char** environ;

namespace kelvra {
namespace {

constexpr const char* kOpener = "xdg-open";

// The opener's full path from PATH, looked up before forking: the child only execs.
std::string FindOnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    if (colon == std::string_view::npos) colon = dirs.size();
    std::string candidate(colon > start ? dirs.substr(start, colon - start) : std::string_view("."));
    candidate.append(1, '/').append(program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = colon + 1;
  }
  return {};
}

}  // namespace

bool ShellOpenFile(const std::string& fileName) {
  if (fileName.empty()) return false;
  const std::string opener = FindOnPath(kOpener);
  if (opener.empty()) return false;
  // An absolute path: the opener cannot take a name starting with "-" for an option, and a
  // relative name means nothing to the program it hands the file to.
  std::error_code ec;
  const std::string path = std::filesystem::absolute(fileName, ec).string();
  if (ec) return false;
  std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(path.c_str()), nullptr};
  // Twice forked: the middle child ends at once and is reaped here, so the opener belongs to
  // init and this process waits for nothing. Between fork and exec only async-signal-safe
  // calls are made.
  const pid_t middle = ::fork();
  if (middle < 0) return false;
  if (middle == 0) {
    const pid_t opened = ::fork();
    if (opened == 0) {
      ::execve(argv[0], argv.data(), environ);
      ::_exit(127);
    }
    ::_exit(opened < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kelvra
