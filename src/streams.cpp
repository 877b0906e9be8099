#include "streams.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quorvex {

namespace {

const char *name = "quorvex";

void open_closed_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    // The lower descriptors are open by now, so /dev/null lands on `fd`.
    int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null < 0)
      std::exit(1); // there may be nowhere to say why
    if (null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

[[noreturn]] void write_failed(int err);

// Set while the message of a failed write is written, which must not
// flush standard output again.
bool reporting = false;

// The write function of the stream that stands in for standard error. A
// diagnostic is a point where output is flushed like any other: when that
// flush fails, the run ends there, with the write error in place of the
// diagnostic, and does not go on computing for output that is lost.
ssize_t write_after_output(void *, const char *data, std::size_t size) {
  if (!reporting && (std::fflush(stdout) != 0 || std::ferror(stdout)))
    write_failed(errno);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(STDERR_FILENO, data + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

// Every diagnostic goes through standard error, including those of getopt
// and perror, which no flush at the call sites could reach: a stream whose
// writes flush standard output first takes its place. It is unbuffered, as
// standard error is.
void order_standard_error() {
  cookie_io_functions_t io{nullptr, write_after_output, nullptr, nullptr};
  std::FILE *ordered = fopencookie(nullptr, "w", io);
  if (!ordered)
    return; // the plain stream still works, only in its own order
  std::setvbuf(ordered, nullptr, _IONBF, 0);
  stderr = ordered;
}

// Output is checked right after each write to it, so `errno` still tells
// why the write failed.
// The message goes straight to the descriptor: this may run inside a write
// to the stream of standard error, which must not be entered again.
[[noreturn]] void write_failed(int err) {
  reporting = true;
  char message[512];
  int length = std::snprintf(message, sizeof message, "%s: write error: %s\n",
                             name, std::strerror(err ? err : EIO));
  if (length > static_cast<int>(sizeof message) - 1) {
    length = static_cast<int>(sizeof message) - 1;
    message[length - 1] = '\n';
  }
  write_after_output(nullptr, message, static_cast<std::size_t>(length));
  std::exit(1);
}

} // namespace

const char *program_name() { return name; }

void setup_standard_streams(const char *program) {
  name = program;
  open_closed_descriptors();
  order_standard_error();
}

bool input_waiting(std::FILE *in) {
#ifdef __GLIBC__
  // What stdio has read ahead but not handed out yet.
  if (in->_IO_read_ptr < in->_IO_read_end)
    return true;
#endif
  pollfd p{::fileno(in), POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

void flush_prompt(std::FILE *in) {
  if (!input_waiting(in))
    flush_output();
  else
    check_output();
}

void flush_output() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    write_failed(errno);
}

void output_failed() { write_failed(errno); }

void leave(int status) {
  flush_output();
  std::exit(status);
}

} // namespace quorvex
