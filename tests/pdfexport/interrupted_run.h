#pragma once
// A conversion run in a child process that the test ends with a signal while it writes a PDF:
// the child is started with the ending signals at their default actions (a test runner started
// in the background may pass them on ignored), the test waits for the temporary file of the
// export in progress and sends the signal.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kelvra::test {

// The signals that end a run after its temporary files are removed.
inline constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM, SIGUSR1,
                                         SIGUSR2, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF};

// Starts argv[0] with the arguments and the environment plus `extraEnv` ("NAME=value"), its
// output into `outputFile`; returns its process id, or -1.
inline pid_t SpawnWithDefaultSignals(const std::vector<std::string>& args, const std::string& outputFile,
                                     const std::vector<std::string>& extraEnv = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp(extraEnv.size());
  for (size_t i = 0; i < extraEnv.size(); ++i) envp[i] = const_cast<char*>(extraEnv[i].c_str());
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);

  // QUIT and XCPU end a process with a core dump: the children the tests end leave none.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigemptyset(&none);
  for (int s : kEndingSignals) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &files, &attr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  return pid;
}

// The names of the files in dir that start with prefix and end in ".tmp".
inline std::vector<std::string> TemporaryFiles(const std::filesystem::path& dir, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

// Waits until a file of dir that starts with prefix and ends in ".tmp", other than `other`,
// exists; false when the child ended first or after a minute.
inline bool WaitForTemporaryFile(pid_t child, const std::filesystem::path& dir, const std::string& prefix,
                                 const std::string& other) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : TemporaryFiles(dir, prefix))
      if (name != other) return true;
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The child's status as a shell reports it: its exit status, or 128 + the signal that ended it.
inline int ShellStatus(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// A plain-text document of about forty pages: read in a moment, and with thumbnails its export
// takes long enough (well over a second) for the test to catch it in progress.
inline std::string LongText() {
  std::string text;
  for (int i = 0; i < 1000; ++i)
    text += "A line of text that fills the pages of the document, long enough to wrap on the page.\r\n";
  return text;
}

}  // namespace kelvra::test
