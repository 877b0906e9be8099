// Lines typed at a terminal. Nothing here runs unless standard input and
// standard output are both terminals: a file or a pipe never sees an escape
// sequence, and the history is never read or written for them.
#include "terminal.h"

#include "io.h"
#include "streams.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#if QUORVEX_LIBEDIT
#include <histedit.h>
#endif

namespace quorvex {

namespace {

volatile std::sig_atomic_t interrupt_seen = 0;

void note_interrupt(int) { interrupt_seen = 1; }

struct Terminal {
  bool active = false;
  Interrupt interrupt = INTERRUPT_ENDS_RUN;
  bool ended = false;       // Ctrl-D was typed: the input is over
  bool interrupted = false; // the last read was abandoned
#if QUORVEX_LIBEDIT
  bool editing = false; // the terminal can move the cursor
  EditLine *editor = nullptr;
  History *history = nullptr;
  std::string prompt;
  std::string file; // where the history is kept, or empty
  bool save_failed = false;
  locale_t characters = nullptr; // the user's, for what the keys send
#endif
};

Terminal terminal;

// The signal mask under which await_input waits for a key.
sigset_t waiting_mask;

// While a line is read, Ctrl-C only marks the read as abandoned; an
// inherited SIG_IGN stays, and outside the read the signal does what it
// always did. The signal is also blocked but while await_input waits: one
// that comes while the prompt is written or a key is handled then ends the
// next wait, where otherwise the wait would begin after it and go on to the
// next key. The handler has no SA_RESTART, so that where the signal cannot
// be blocked the read it interrupts still returns.
class CatchInterrupt {
public:
  CatchInterrupt() {
    interrupt_seen = 0;
    ::sigprocmask(SIG_SETMASK, nullptr, &waiting_mask);
    if (terminal.interrupt != INTERRUPT_ABANDONS_LINE)
      return;
    struct sigaction catching {};
    catching.sa_handler = note_interrupt;
    sigemptyset(&catching.sa_mask);
    installed_ = ::sigaction(SIGINT, &catching, &saved_) == 0;
    if (installed_ && saved_.sa_handler == SIG_IGN) {
      ::sigaction(SIGINT, &saved_, nullptr);
      installed_ = false;
    }
    if (installed_) {
      sigset_t interrupt;
      sigemptyset(&interrupt);
      sigaddset(&interrupt, SIGINT);
      held_ = ::sigprocmask(SIG_BLOCK, &interrupt, nullptr) == 0;
    }
  }
  ~CatchInterrupt() {
    // The handler goes first: a Ctrl-C still held back then takes its
    // ordinary course, as one typed a moment later would.
    if (installed_)
      ::sigaction(SIGINT, &saved_, nullptr);
    if (held_)
      ::sigprocmask(SIG_SETMASK, &waiting_mask, nullptr);
  }
  CatchInterrupt(const CatchInterrupt &) = delete;
  CatchInterrupt &operator=(const CatchInterrupt &) = delete;

private:
  struct sigaction saved_ {};
  bool installed_ = false;
  bool held_ = false;
};

void write_terminal(const char *text) {
  std::fputs(text, stdout);
  flush_output();
}

// Waits until standard input has a byte for the next read, or Ctrl-C is
// typed: false then. Ctrl-C is held back but while ppoll waits, so one that
// comes at any moment of a read, even before its first wait, ends this one.
bool await_input() {
  for (;;) {
    if (interrupt_seen)
      return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // A wait that fails otherwise leaves the read to report what is wrong.
    if (::ppoll(&input, 1, nullptr, &waiting_mask) >= 0 || errno != EINTR)
      return true;
  }
}

// A line of the terminal as read_line gives it, a byte at a time. Standard
// input is unbuffered at the terminal (start_terminal), so the only waits
// are await_input's and none can miss a Ctrl-C. An end of input that came
// after the last line's bytes (Ctrl-D twice after them) is kept by stdio
// and ends the next read at once, without a wait for a key.
bool read_terminal_line(std::FILE *in, std::string &line) {
  line.clear();
  for (;;) {
    if (!std::feof(in) && !await_input())
      return false;
    int c = std::getc(in);
    if (c == EOF)
      return !line.empty();
    if (c == '\n')
      return true;
    line.push_back(static_cast<char>(c));
  }
}

Read plain_read(std::FILE *in, const char *prompt, std::size_t size,
                std::string &line) {
  bool got;
  {
    // Caught before the prompt shows: a Ctrl-C typed the moment it appears
    // abandons the line as one typed later does, where it would otherwise
    // come before the handler and end the run.
    CatchInterrupt catching;
    std::fwrite(prompt, 1, size, stdout);
    flush_output();
    got = read_terminal_line(in, line);
  }
  if (interrupt_seen) {
    // The terminal has already echoed ^C and dropped what was typed.
    std::clearerr(in);
    write_terminal("\n");
    return READ_INTERRUPTED;
  }
  if (!got) {
    terminal.ended = !std::ferror(in);
    if (terminal.ended)
      write_terminal("\n");
    return READ_END;
  }
  return READ_LINE;
}

#if QUORVEX_LIBEDIT

// The history keeps this many lines, in memory and in its file.
constexpr int kHistoryLines = 1000;

// The user's character encoding while it lives, in this thread alone.
class UserCharacters {
public:
  UserCharacters()
      : program_(terminal.characters ? ::uselocale(terminal.characters)
                                     : nullptr) {}
  ~UserCharacters() {
    if (program_)
      ::uselocale(program_);
  }
  UserCharacters(const UserCharacters &) = delete;
  UserCharacters &operator=(const UserCharacters &) = delete;

private:
  locale_t program_;
};

char *current_prompt(EditLine *) { return &terminal.prompt[0]; }

// Reads the keys byte by byte, as the terminal sends them, so that Ctrl-C
// ends the read at once: the library's own reader retries a read that a
// signal interrupted. Other signals (a resized window, a continued job)
// are handled by the library and the wait goes on.
int read_key(EditLine *, wchar_t *key) {
  std::mbstate_t state{};
  for (;;) {
    if (!await_input())
      return -1;
    unsigned char byte;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) {
      // A character of several bytes is one key; a byte that is none in
      // the user's encoding stands for itself.
      char c = static_cast<char>(byte);
      wchar_t wide;
      std::size_t used = std::mbrtowc(&wide, &c, 1, &state);
      if (used == static_cast<std::size_t>(-2))
        continue;
      *key = used == static_cast<std::size_t>(-1) ? byte : wide;
      return 1;
    }
    if (n == 0)
      return 0;
    if (errno != EINTR)
      return -1;
  }
}

bool make_directory(const std::string &path) {
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The state directory and ours in it are made when missing, private to the
// user as the XDG base directories ask.
void make_history_directory(const std::string &file) {
  for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
       slash = file.find('/', slash + 1))
    if (!make_directory(file.substr(0, slash)))
      return;
}

// The whole history is written to a new file that then replaces the old
// one, so that a run that is stopped never leaves half a history, and the
// file is private to the user from the start (mkstemp makes it 0600).
void save_history() {
  if (terminal.file.empty() || terminal.save_failed)
    return;
  make_history_directory(terminal.file);
  // A history that is a symbolic link (kept with the user's other dotfiles,
  // say) is replaced where the link points, so that the link stays one.
  std::string target = terminal.file;
  if (char *real = ::realpath(terminal.file.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  std::string temporary = target + ".XXXXXX";
  int fd = ::mkstemp(&temporary[0]);
  bool saved = false;
  if (fd >= 0) {
    std::FILE *out = ::fdopen(fd, "w");
    if (out) {
      HistEvent event;
      saved = ::history(terminal.history, &event, H_SAVE_FP, out) >= 0;
      saved = std::fclose(out) == 0 && saved;
    } else {
      ::close(fd);
    }
    saved = saved && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!saved)
      ::unlink(temporary.c_str());
  }
  if (!saved) {
    // Said once: the calculation goes on without a history.
    terminal.save_failed = true;
    std::fprintf(stderr, "%s: cannot save the history in %s: %s\n",
                 program_name(), terminal.file.c_str(), std::strerror(errno));
  }
}

// A file that QUORVEX_HISTORY names may be anything: one that is there, is
// not empty and does not begin as the library writes a history is not
// replaced, and the session keeps its lines to itself. Nor is one that is
// there but cannot be read: its lines could not be kept in the new one.
bool is_history(const std::string &file) {
  static const char kFirstLine[] = "_HiStOrY_V2_\n";
  std::FILE *in = std::fopen(file.c_str(), "r");
  if (!in) {
    if (errno == ENOENT || errno == ENOTDIR)
      return false; // none yet
    terminal.save_failed = true;
    std::fprintf(stderr, "%s: cannot read the history in %s: %s\n",
                 program_name(), file.c_str(), std::strerror(errno));
    return false;
  }
  char first[sizeof kFirstLine] = {};
  std::size_t got = std::fread(first, 1, sizeof kFirstLine - 1, in);
  std::fclose(in);
  if (got == 0 || std::strcmp(first, kFirstLine) == 0)
    return true;
  terminal.save_failed = true;
  std::fprintf(stderr, "%s: %s is not a history; it is left as it is\n",
               program_name(), file.c_str());
  return false;
}

void remember(const std::string &line) {
  if (line.empty())
    return;
  HistEvent event;
  ::history(terminal.history, &event, H_ENTER, line.c_str());
  save_history();
}

void stop_editor() {
  if (terminal.editor)
    ::el_end(terminal.editor);
  if (terminal.history)
    ::history_end(terminal.history);
  if (terminal.characters)
    ::freelocale(terminal.characters);
  terminal.editor = nullptr;
  terminal.history = nullptr;
  terminal.characters = nullptr;
}

// The editor is set up at the first prompt, so that a run that asks nothing
// neither reads the history nor touches the terminal.
bool start_editor() {
  if (terminal.editor)
    return true;
  // The program itself keeps the C locale, in which formulas are read; the
  // editor works in the user's character encoding, from its start, so that
  // what is typed is what the formula holds, as read from a file.
  terminal.characters = ::newlocale(LC_CTYPE_MASK, "", nullptr);
  terminal.history = ::history_init();
  {
    UserCharacters user;
    terminal.editor = ::el_init_fd("quorvex", stdin, stdout, stderr,
                                   STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
  }
  if (!terminal.history || !terminal.editor) {
    stop_editor();
    return false;
  }
  std::atexit(stop_editor);
  HistEvent event;
  ::history(terminal.history, &event, H_SETSIZE, kHistoryLines);
  ::history(terminal.history, &event, H_SETUNIQUE, 1);
  terminal.file =
      history_file(std::getenv("QUORVEX_HISTORY"),
                   std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  if (!terminal.file.empty() && is_history(terminal.file))
    ::history(terminal.history, &event, H_LOAD, terminal.file.c_str());

  EditLine *e = terminal.editor;
  ::el_set(e, EL_EDITOR, "emacs");
  // The library puts the terminal back in order on any signal that comes
  // while a line is edited, and redraws the line when the job continues.
  ::el_set(e, EL_SIGNAL, 1);
  ::el_set(e, EL_HIST, ::history, terminal.history);
  ::el_set(e, EL_PROMPT, current_prompt);
  ::el_set(e, EL_GETCFN, read_key);
  // The keys as shells bind them, where the library's emacs map differs.
  ::el_set(e, EL_BIND, "^R", "em-inc-search-prev", nullptr);
  ::el_set(e, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
  ::el_set(e, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
  ::el_set(e, EL_BIND, "\033[1~", "ed-move-to-beg", nullptr);
  ::el_set(e, EL_BIND, "\033[4~", "ed-move-to-end", nullptr);
  ::el_set(e, EL_BIND, "\033[3~", "ed-delete-next-char", nullptr);
  // The user's own ~/.editrc has the last word, as in every program that
  // edits lines with the library.
  ::el_source(e, nullptr);
  return true;
}

Read edited_read(const char *prompt, std::size_t size, std::string &line) {
  terminal.prompt.assign(prompt, size);
  flush_output();
  int count = 0;
  const char *text;
  {
    CatchInterrupt catching;
    UserCharacters user;
    text = ::el_gets(terminal.editor, &count);
  }
  if (interrupt_seen) {
    write_terminal("^C\n");
    return READ_INTERRUPTED;
  }
  if (!text || count <= 0) {
    terminal.ended = count == 0;
    if (terminal.ended)
      write_terminal("\n");
    return READ_END;
  }
  line.assign(text, static_cast<std::size_t>(count));
  if (!line.empty() && line.back() == '\n')
    line.pop_back();
  remember(line);
  return READ_LINE;
}

#endif

} // namespace

bool start_terminal(Interrupt interrupt) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    return false;
  terminal.active = true;
  terminal.interrupt = interrupt;
  // Nothing is read ahead of the line a prompt asks for: what stdio held
  // would be a line that no wait for a key sees. Nothing has read standard
  // input yet, so its buffer may still be set.
  std::setvbuf(stdin, nullptr, _IONBF, 0);
#if QUORVEX_LIBEDIT
  // A terminal that cannot move the cursor gets its lines read plainly.
  const char *type = std::getenv("TERM");
  terminal.editing = type && *type && std::strcmp(type, "dumb") != 0;
#endif
  return true;
}

Read read_prompted(std::FILE *in, std::FILE *out, const char *prompt,
                   std::size_t size, std::string &line) {
  terminal.interrupted = false;
  if (!terminal.active || in != stdin || out != stdout) {
    std::fwrite(prompt, 1, size, out);
    flush_prompt(in);
    return read_line(in, line) ? READ_LINE : READ_END;
  }
  if (terminal.ended)
    return READ_END;
  Read r;
#if QUORVEX_LIBEDIT
  if (terminal.editing && start_editor())
    r = edited_read(prompt, size, line);
  else
#endif
    r = plain_read(in, prompt, size, line);
  terminal.interrupted = r == READ_INTERRUPTED;
  return r;
}

bool read_interrupted() { return terminal.interrupted; }

std::string history_file(const char *quorvex_history,
                         const char *xdg_state_home, const char *home) {
  if (quorvex_history)
    return quorvex_history;
  // The base directories are absolute paths; a relative one is ignored.
  if (xdg_state_home && xdg_state_home[0] == '/')
    return std::string(xdg_state_home) + "/quorvex/history";
  if (home && home[0] == '/')
    return std::string(home) + "/.local/state/quorvex/history";
  return "";
}

} // namespace quorvex
