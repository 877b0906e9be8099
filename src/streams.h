// The standard streams of a run: descriptors that were closed at start,
// the order of output and diagnostics, when output is flushed, and how a
// failed write ends the run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace quorvex {

/// Prepares the standard streams of a run, before anything else happens:
/// opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
/// that no file the run opens later takes the place of a standard stream,
/// and makes every later write to standard error flush standard output
/// first, so that a log that merges both keeps each message next to the
/// output it belongs to. `program` names the program in messages.
void setup_standard_streams(const char *program);

/// The program's name as messages give it: as invoked, once the standard
/// streams are set up, and "quorvex" before.
const char *program_name();

/// True when a line can be read from `in` without waiting: its buffer holds
/// input, or its descriptor is readable (which a regular file always is).
bool input_waiting(std::FILE *in);

/// Flushes a prompt to standard output unless its answer is already waiting
/// on `in`: the bytes written are the same, but a run whose answers come
/// from a file or a full pipe spares one write per prompt. Either way a
/// failed write to standard output ends the run.
void flush_prompt(std::FILE *in);

/// Flushes standard output and ends the run if it or any earlier write to it
/// failed.
void flush_output();

/// Ends the run with one message and status 1: a write to standard output
/// has failed, and `errno` still tells why.
[[noreturn]] void output_failed();

/// Ends the run, with one message and status 1, if a write to standard
/// output has failed; a reader that went away must not leave the rest of
/// the input to be computed for nobody. Inline and without the stream's
/// lock, since the driver asks after every result line.
inline void check_output() {
  if (ferror_unlocked(stdout))
    output_failed();
}

/// Writes `text` to `to` without the stream's lock: the program has one
/// thread. A text that fits in what is left of the stream's buffer is
/// copied there, as putc puts a byte, which spares fwrite's call for nearly
/// every result line; a stream that is line buffered or unbuffered leaves
/// no room there, so that each of its writes goes through fwrite.
inline void write_text(std::string_view text, std::FILE *to) {
#ifdef __GLIBC__
  if (to->_IO_write_end - to->_IO_write_ptr >=
      static_cast<std::ptrdiff_t>(text.size())) {
    std::memcpy(to->_IO_write_ptr, text.data(), text.size());
    to->_IO_write_ptr += text.size();
    return;
  }
#endif
  fwrite_unlocked(text.data(), 1, text.size(), to);
}

/// Ends the program with `status`, or with 1 after a message when standard
/// output could not be written: output that was lost must not pass for
/// success.
[[noreturn]] void leave(int status);

} // namespace quorvex
