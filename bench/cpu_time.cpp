// Runs a command and writes the processor time it took, user and system
// together, in seconds. Unlike the time on the wall, this one does not grow
// while the command waits for a processor that other work holds, so that
// two runs of different sizes compare alike on a busy machine.
//
// usage: cpu_time FILE COMMAND [ARGUMENT...]
// The seconds go to FILE; the command has this program's streams. The exit
// status is the command's, or 128 + the number of the signal that ended it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fputs("usage: cpu_time FILE COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    ::execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return 2;
    }
  }
  double seconds =
      static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) /
          1e6;
  std::FILE *out = std::fopen(argv[1], "w");
  if (!out || std::fprintf(out, "%.6f\n", seconds) < 0 ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
