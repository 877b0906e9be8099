// Lines typed at a terminal: the prompt, line editing and history when the
// program is built with libedit, and what Ctrl-C and Ctrl-D do there. Any
// other input is read exactly as io.h reads it.
#pragma once

#include <cstdio>
#include <string>

namespace quorvex {

/// How a prompted read ended.
enum Read : int { READ_LINE, READ_END, READ_INTERRUPTED };

/// What Ctrl-C at a prompt of the terminal does.
enum Interrupt : int {
  INTERRUPT_ENDS_RUN,      // the signal takes its course, as anywhere else
  INTERRUPT_ABANDONS_LINE, // the read returns READ_INTERRUPTED
};

/// Takes standard input as a terminal from now on when both it and standard
/// output are terminals: prompts are then edited lines, with the history of
/// history_file(). Returns whether it does; otherwise nothing changes.
bool start_terminal(Interrupt interrupt);

/// Writes the `size` bytes of `prompt` to `out` and reads one line of `in`
/// into `line`, without its newline. At the terminal (standard input, with
/// the prompt on standard output) the line is edited and remembered, and
/// once Ctrl-D has ended the input every later read ends at once, as on a
/// file. Anywhere else the line is read with read_line, byte for byte as
/// without a terminal.
Read read_prompted(std::FILE *in, std::FILE *out, const char *prompt,
                   std::size_t size, std::string &line);

/// True when the last read_prompted was abandoned with Ctrl-C.
bool read_interrupted();

/// The file that keeps the history of lines typed at the terminal, from the
/// values of QUORVEX_HISTORY, XDG_STATE_HOME and HOME (null when unset):
/// QUORVEX_HISTORY when set (empty turns the history off), otherwise
/// quorvex/history in the state directory of the XDG base directories.
/// Empty when there is none.
std::string history_file(const char *quorvex_history,
                         const char *xdg_state_home, const char *home);

} // namespace quorvex
