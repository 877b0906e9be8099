// What the end-to-end tests share: the words that QUORVEX_RUNNER puts in
// front of every command, how a child's end is told, and directories of
// their own for tests that write files.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> runner_words() {
  std::vector<std::string> words;
  if (const char *runner = std::getenv("QUORVEX_RUNNER")) {
    std::istringstream in(runner);
    std::string word;
    while (in >> word)
      words.push_back(word);
  }
  return words;
}

// The exit status, or 128 + the number of the signal that ended the child.
int status_of(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return -1;
}

int wait_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status_of(status);
}

// Writes `data` to `fd`; returns how much was written before the reader
// went away (the program stopped reading; what it did is what is checked).
std::size_t write_fully(int fd, const std::string &data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// A new directory below the temporary one, named after `prefix`; empty,
// with errno set, when it cannot be made.
std::string make_temporary_directory(const std::string &prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  return ::mkdtemp(&pattern[0]) ? pattern : "";
}

// Removes a directory made by make_temporary_directory, with all it holds.
void remove_directory(const std::string &path) {
  std::error_code ignored;
  if (!path.empty())
    std::filesystem::remove_all(path, ignored);
}

} // namespace
