// End-to-end tests: each case runs the built quorvex with an argument vector
// and a standard input, and compares what it writes and how it ends.
//
// QUORVEX_RUNNER, when set, holds words put in front of the command (for
// example a memory checker). Such a runner must write nothing of its own on
// success, so the same expectations hold.
#include "runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace std::string_literals;

const std::string kBin = QUORVEX_BIN;

const std::string kUsage =
    "usage: quorvex [OPTIONS] FORMULA...\n"
    "possible options:\n"
    "    -f [FILE]         read folmulas from file\n"
    "    -p [PRECISION]    set the precision of the output\n"
    "    -n                just print results\n";

const std::string kHelp =
    R"(usage: quorvex [OPTIONS] FORMULA...
       quorvex [OPTIONS] -f FILE
Simplifies each formula, asks on standard input for the value of every
variable that the simplification leaves, and prints the value.

options:
  -f FILE            read the formulas from FILE, one per line, instead of
                     the operands; -f - reads them from standard input, and
                     the answers to the prompts follow in the same stream
  -p PRECISION       print PRECISION decimals, 0 to 65 (default 5); less
                     than 0 counts as 0, more than 65 as 65; -s ignores it
  -n                 print bare results, without the formula in front
  -v, --var NAME=FORMULA
                     answer FORMULA whenever the variable NAME (one letter)
                     would be asked for, without a prompt; repeatable, the
                     last value for a letter wins
  -s, --simplify     print each formula as simplified, with the values of -v
                     put in, instead of its value; nothing is asked
      --json         write one JSON object a line for each formula, failed
                     ones too, instead of the result lines; prompts and
                     parse errors go to standard error
  -h                 print the short usage text and exit with status 1
      --help         print this help and exit
      --version      print the version and exit
  --                 end the options, so that a formula may begin with -

At a terminal, -f - prompts "> " for each formula. Ctrl-D on an empty line,
or quit or exit, ends the session; Ctrl-C abandons the line or the formula
being answered. Lines typed at a terminal are edited and recalled with the
arrow keys, and kept in a history (see FILES in the manual page).

With one operand and no option the value is printed bare, otherwise as
FORMULA = VALUE. The manual page tells more: man quorvex.
)";

struct Outcome {
  std::string out;
  std::string err;
  int status = -1; // exit status, or 128 + signal number
};

// Writes `data` and closes `fd`; returns how much was written before the
// reader went away.
std::size_t write_all(int fd, const std::string &data) {
  std::size_t done = write_fully(fd, data);
  ::close(fd);
  return done;
}

// Lowers the soft stack limit while it lives, so that a child started
// meanwhile begins with that limit. Only the spawn runs in between, which
// needs little of the test's own stack.
class StackLimit {
public:
  explicit StackLimit(rlim_t bytes) {
    if (bytes == 0)
      return;
    if (::getrlimit(RLIMIT_STACK, &saved_) != 0) {
      error_ = errno;
      return;
    }
    rlimit lower = saved_;
    lower.rlim_cur = std::min(bytes, saved_.rlim_max);
    if (::setrlimit(RLIMIT_STACK, &lower) != 0)
      error_ = errno;
    else
      active_ = true;
  }
  ~StackLimit() {
    if (active_)
      ::setrlimit(RLIMIT_STACK, &saved_);
  }
  StackLimit(const StackLimit &) = delete;
  StackLimit &operator=(const StackLimit &) = delete;
  int error() const { return error_; } // an errno value, or 0

private:
  rlimit saved_{};
  bool active_ = false;
  int error_ = 0;
};

// How the child's standard streams are set up, beyond the defaults of
// three pipes.
struct Streams {
  int stdout_fd = -1;          // standard output goes here instead of a pipe
  bool merged = false;         // standard error goes where standard output goes
  bool stdout_gone = false;    // the reader of standard output has gone
  bool ignore_sigpipe = false; // SIGPIPE ignored, as some parents leave it
  std::vector<int> closed;     // descriptors closed when quorvex starts
  rlim_t stack_limit = 0;      // the child's stack limit in bytes, if not 0
};

// The command that runs quorvex with `args`, behind the runner's words if
// there are any.
std::vector<std::string> quorvex_command(const std::vector<std::string> &args) {
  std::vector<std::string> words = runner_words();
  words.push_back(kBin);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// Starts the command `words` with the streams of `setup`; `in`, `out` and
// `err` are the pipes the caller keeps (stdin's write end, the read ends).
// Returns the child's process id, or -1 after describing the failure in
// `error`.
pid_t spawn_command(std::vector<std::string> words, const Streams &setup,
                    int in[2], int out[2], int err[2], std::string &error) {
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(&w[0]);
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(
      &actions, setup.stdout_fd >= 0 ? setup.stdout_fd : out[1], 1);
  if (setup.merged)
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : setup.closed)
    posix_spawn_file_actions_addclose(&actions, fd);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // An ignored SIGPIPE is inherited unless it is set back to the default.
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  if (!setup.ignore_sigpipe)
    sigaddset(&defaults, SIGPIPE);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid;
  int rc;
  const char *step = "posix_spawnp";
  {
    // Threads take their stack size from the limit too: the writer below
    // starts only once it is restored.
    StackLimit limit(setup.stack_limit);
    if (limit.error()) {
      rc = limit.error();
      step = "setrlimit";
    } else {
      rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (setup.stdout_gone)
    ::close(out[0]);
  if (rc != 0) {
    error = step + ": "s + std::strerror(rc);
    return -1;
  }
  return pid;
}

void ignore_sigpipe_here() {
  // A child that exits before reading all its input must not kill us.
  static const bool ignored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

// Runs the command `words`, feeding `input` through a pipe. The child's
// standard output goes to `stdout_fd` when it is given, else it is captured.
Outcome run_command(const std::vector<std::string> &words,
                    const std::string &input, const Streams &setup,
                    std::size_t *input_written = nullptr) {
  ignore_sigpipe_here();
  Outcome o;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) ||
      ::pipe2(err, O_CLOEXEC)) {
    o.err = "pipe: "s + std::strerror(errno);
    return o;
  }
  pid_t pid = spawn_command(words, setup, in, out, err, o.err);
  if (pid < 0) {
    ::close(in[1]);
    if (!setup.stdout_gone)
      ::close(out[0]);
    ::close(err[0]);
    return o;
  }

  // The writer runs beside the readers, so that neither side can fill a
  // pipe while the other waits.
  std::size_t written = 0;
  std::thread writer([&] { written = write_all(in[1], input); });
  pollfd fds[2] = {{setup.stdout_gone ? -1 : out[0], POLLIN, 0},
                   {err[0], POLLIN, 0}};
  std::string *sinks[2] = {&o.out, &o.err};
  char buffer[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  writer.join();
  if (input_written)
    *input_written = written;
  o.status = wait_status(pid);
  return o;
}

Outcome run_quorvex(const std::vector<std::string> &args,
                    const std::string &input, const Streams &setup,
                    std::size_t *input_written = nullptr) {
  return run_command(quorvex_command(args), input, setup, input_written);
}

Outcome run_quorvex(const std::vector<std::string> &args,
                    const std::string &input) {
  return run_quorvex(args, input, Streams{});
}

// Shows a text with its control and high bytes visible, cut down around
// `at` when it is long.
std::string shown(const std::string &s, std::size_t at = 0) {
  std::size_t begin = 0, end = s.size();
  if (s.size() > 400) {
    begin = at > 100 ? at - 100 : 0;
    end = std::min(s.size(), begin + 300);
  }
  std::string r = "\"";
  if (begin > 0)
    r += "...";
  for (std::size_t i = begin; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n')
      r += "\\n";
    else if (c == '\\' || c == '"')
      r += "\\"s + static_cast<char>(c);
    else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      r += hex;
    } else
      r += static_cast<char>(c);
  }
  if (end < s.size())
    r += "...";
  r += "\" (" + std::to_string(s.size()) + " bytes)";
  return r;
}

testing::AssertionResult same_text(const char *what, const std::string &actual,
                                   const std::string &expected) {
  if (actual == expected)
    return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() &&
         actual[at] == expected[at])
    ++at;
  return testing::AssertionFailure() << what << " differs at byte " << at
                                     << "\n  expected: " << shown(expected, at)
                                     << "\n  actual:   " << shown(actual, at);
}

struct Case {
  std::vector<std::string> args;
  std::string input;
  std::string out;
  std::string err;
  int status;
};

std::string describe(const std::vector<std::string> &args,
                     const std::string &input) {
  std::string d = "args:";
  for (const std::string &a : args)
    d += " " + shown(a.size() > 80 ? a.substr(0, 80) + "..." : a);
  d += "  stdin: " +
       shown(input.size() > 80 ? input.substr(0, 80) + "..." : input);
  return d;
}

bool under_runner() {
  static const bool set = !runner_words().empty();
  return set;
}

// Whether the arguments ask for -s, whose numbers are the texts that the
// reader's 80-bit arithmetic reads back exactly.
bool simplifies(const std::vector<std::string> &args) {
  for (const std::string &a : args) {
    if (a == "--")
      break;
    if (a == "--simplify" || (a.size() > 1 && a[0] == '-' && a[1] != '-' &&
                              a.find('s') != std::string::npos))
      return true;
  }
  return false;
}

void expect_outcome(const Outcome &o, const Case &c) {
  // A memory checker does 80-bit arithmetic in 64 bits, and its infinities
  // print as the largest finite long double (and -s writes them as such),
  // while -s writes the digits that 80-bit arithmetic reads back; only the
  // rest can be compared.
  bool exact = !under_runner() ||
               (c.out.find("inf") == std::string::npos &&
                c.out.find("1/0") == std::string::npos && !simplifies(c.args));
  if (exact) {
    EXPECT_TRUE(same_text("stdout", o.out, c.out));
  }
  EXPECT_TRUE(same_text("stderr", o.err, c.err));
  EXPECT_EQ(o.status, c.status);
}

void run_table(const std::vector<Case> &table) {
  for (const Case &c : table) {
    SCOPED_TRACE(describe(c.args, c.input));
    expect_outcome(run_quorvex(c.args, c.input), c);
  }
}

// How this platform's printf writes a value; infinities and NaNs are
// written the way the formatted-output functions write them.
std::string fmt(long double v, int precision = 5) {
  char text[256];
  std::snprintf(text, sizeof text, "%.*Lf", precision, v);
  return text;
}

// Kept out of the compiler's reach so that the special values come from
// the same arithmetic the program does at run time.
volatile long double zero = 0.0L;
volatile long double two = 2.0L;

std::string invalid_option(char c) {
  return kBin + ": invalid option -- '" + c + "'\n";
}
std::string missing_argument(char c) {
  return kBin + ": option requires an argument -- '" + c + "'\n";
}
std::string invalid_precision(const std::string &p) {
  return kBin + ": invalid precision '" + p + "'\n";
}
std::string prompt(char c) { return "value of variable "s + c + ": "; }
std::string repeat(const std::string &s, std::size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i)
    r += s;
  return r;
}

TEST(Cli, UsageHelpAndVersion) {
  run_table({
      {{}, "", kUsage, "", 0},
      {{"-h"}, "", kUsage, "", 1},
      {{"-n", "-h", "1+2"}, "", kUsage, "", 1},
      {{"--help"}, "", kHelp, "", 0},
      // Options are all scanned first, so a formula before --help is never
      // evaluated.
      {{"1+2", "--help"}, "", kHelp, "", 0},
      {{"-n", "--help", "-h"}, "", kHelp, "", 0},
      {{"-h", "--help"}, "", kUsage, "", 1},
      {{"--version"}, "", "quorvex " QUORVEX_VERSION "\n", "", 0},
  });
}

TEST(Cli, OptionFaultsEndTheRunWhenMet) {
  run_table({
      {{"-x"}, "", "", invalid_option('x'), 1},
      {{"-p"}, "", "", missing_argument('p'), 1},
      {{"-f"}, "", "", missing_argument('f'), 1},
      {{"1+2", "-f"}, "", "", missing_argument('f'), 1},
      {{"--bogus"}, "", "", kBin + ": unrecognized option '--bogus'\n", 1},
      // Whichever of -h and a faulty option comes first decides.
      {{"-h", "-x"}, "", kUsage, "", 1},
      {{"-x", "-h"}, "", "", invalid_option('x'), 1},
      // Scanning is complete before any file is opened.
      {{"-f", "/nonexistent/quorvex", "-h"}, "", kUsage, "", 1},
      {{"-f", "/nonexistent/quorvex", "-x"}, "", "", invalid_option('x'), 1},
      // Options after the formulas count; no formula is evaluated.
      {{"1+2", "-x"}, "", "", invalid_option('x'), 1},
      {{"1+2", "7-4", "-h"}, "", kUsage, "", 1},
      // A formula that begins with '-' is read as options.
      {{"-2+3"}, "", "", invalid_option('2'), 1},
      {{"1+2", "-2+3"}, "", "", invalid_option('2'), 1},
  });
}

TEST(Cli, DoubleHyphenEndsOptions) {
  run_table({
      {{"--"}, "", "", "", 0},
      {{"--", "1+2"}, "", "1+2 = 3.00000\n", "", 0},
      {{"--", "-2+3"}, "", "-2+3 = 1.00000\n", "", 0},
      // After it, -h and -n are formulas: minus a variable.
      {{"-n", "--", "-2^2", "-h"},
       "3\n",
       "4.00000\n" + prompt('h') + "-3.00000\n",
       "",
       0},
      {{"-p", "1", "--", "-x", "-n"},
       "2\n3\n",
       prompt('x') + "-x = -2.0\n" + prompt('n') + "-n = -3.0\n",
       "",
       0},
  });
}

TEST(Cli, RejectsPrecisionThatIsNotAnInteger) {
  std::vector<Case> table;
  for (const char *p : {"", "abc", "3x", "2.5", "+", "-", " 3", "3 ", "0x10",
                        "1e2", "--3", "\xc3\xa9"})
    table.push_back({{"-p", p, "1+2"}, "", "", invalid_precision(p), 1});
  // The fault ends the run as soon as scanning meets it, even after a
  // formula or a good precision, and before a later -h.
  table.push_back({{"1+2", "-p", "abc"}, "", "", invalid_precision("abc"), 1});
  table.push_back(
      {{"-p", "3", "-pabc", "1"}, "", "", invalid_precision("abc"), 1});
  table.push_back({{"-p", "", "-h"}, "", "", invalid_precision(""), 1});
  table.push_back({{"-h", "-p", ""}, "", kUsage, "", 1});
  run_table(table);
}

TEST(Cli, ClampsPrecisionFromItsFullValue) {
  const std::string z65(65, '0');
  run_table({
      {{"-p", "0", "1"}, "", "1 = 1\n", "", 0},
      {{"-p", "0", "2/3"}, "", "2/3 = 1\n", "", 0},
      {{"-p", "-0", "1"}, "", "1 = 1\n", "", 0},
      {{"-p", "-4", "1"}, "", "1 = 1\n", "", 0},
      {{"-p", "-70000", "1"}, "", "1 = 1\n", "", 0},
      // -65531 would be 5 if it were cut to 16 bits.
      {{"-p", "-65531", "1"}, "", "1 = 1\n", "", 0},
      {{"-p", "+3", "1"}, "", "1 = 1.000\n", "", 0},
      {{"-p", "007", "1"}, "", "1 = 1.0000000\n", "", 0},
      {{"-p", "64", "1"}, "", "1 = 1." + std::string(64, '0') + "\n", "", 0},
      {{"-p", "65", "1"}, "", "1 = 1." + z65 + "\n", "", 0},
      {{"-p", "66", "0.5"},
       "",
       "0.5 = 0.5" + std::string(64, '0') + "\n",
       "",
       0},
      {{"-p", "99", "1"}, "", "1 = 1." + z65 + "\n", "", 0},
      {{"-p", "65536", "1"}, "", "1 = 1." + z65 + "\n", "", 0},
      // 65541 and 4294967301 would be 5 if cut to 16 or 32 bits.
      {{"-p", "65541", "1"}, "", "1 = 1." + z65 + "\n", "", 0},
      {{"-p", "4294967301", "1"}, "", "1 = 1." + z65 + "\n", "", 0},
      {{"-p", "99999999999999999999", "1"}, "", "1 = 1." + z65 + "\n", "", 0},
      // A repeated option overrides the earlier one.
      {{"-p", "1", "-p", "3", "1"}, "", "1 = 1.000\n", "", 0},
      {{"-p99", "-p2", "1/3"}, "", "1/3 = 0.33\n", "", 0},
  });
}

TEST(Cli, BareFormCountsArgumentsNotFormulas) {
  run_table({
      {{"1+2"}, "", "3.00000\n", "", 0},
      {{"1+2", "7-4"}, "", "1+2 = 3.00000\n7-4 = 3.00000\n", "", 0},
      {{"-n", "1+2", "7-4"}, "", "3.00000\n3.00000\n", "", 0},
      {{"1+2", "7-4", "-n"}, "", "3.00000\n3.00000\n", "", 0},
      {{"-p", "2", "1/3"}, "", "1/3 = 0.33\n", "", 0},
      {{"-p2", "1/3"}, "", "1/3 = 0.33\n", "", 0},
      {{"-n", "-p", "2", "1/3"}, "", "0.33\n", "", 0},
      {{"-p", "3", "-n", "1/8"}, "", "0.125\n", "", 0},
      // An empty operand is no formula but still an argument.
      {{""}, "", "", "", 0},
      {{"", "1+2"}, "", "1+2 = 3.00000\n", "", 0},
      {{"1+2", ""}, "", "1+2 = 3.00000\n", "", 0},
      {{"", "", ""}, "", "", "", 0},
      // Options alone evaluate nothing.
      {{"-n"}, "", "", "", 0},
      {{"-p", "3"}, "", "", "", 0},
      // The label is the formula as typed.
      {{"1 + 2 ", "2^10"}, "", "1 + 2  = 3.00000\n2^10 = 1024.00000\n", "", 0},
      {{"1,5*2", "8-3-2"}, "", "1,5*2 = 3.00000\n8-3-2 = 3.00000\n", "", 0},
  });
}

TEST(Cli, ReportsFormulasThatDoNotParseAndGoesOn) {
  run_table({
      {{"1+"},
       "",
       "unexpected end of string\n",
       "cannot create parse tree for 1+\n",
       0},
      {{"1+/2", "2*3"},
       "",
       "syntax error at position 3 near '/'\n2*3 = 6.00000\n",
       "cannot create parse tree for 1+/2\n",
       0},
      {{"-n", "2*3x", "1 + )", "4"},
       "",
       "expecting end at position 4 near 'x'\n"
       "syntax error at position 3 near ')'\n4.00000\n",
       "cannot create parse tree for 2*3x\ncannot create parse tree for 1 + "
       ")\n",
       0},
      {{" 1"},
       "",
       "syntax error at position 1 near ' '\n",
       "cannot create parse tree for  1\n",
       0},
      {{"+1"},
       "",
       "syntax error at position 1 near '+'\n",
       "cannot create parse tree for +1\n",
       0},
      {{"2(3)"},
       "",
       "expecting end at position 2 near '('\n",
       "cannot create parse tree for 2(3)\n",
       0},
  });
}

TEST(Cli, PrintsSpecialValuesAsPrintfDoes) {
  const long double inf = HUGE_VALL;
  run_table({
      {{"1/0"}, "", fmt(1 / zero) + "\n", "", 0},
      {{"-n", "--", "-5/0"}, "", fmt(-5 / zero) + "\n", "", 0},
      {{"0/0"}, "", fmt(zero / zero) + "\n", "", 0},
      {{"0^0"}, "", "1.00000\n", "", 0},
      {{"0^-1"}, "", fmt(inf) + "\n", "", 0},
      {{"-p", "2", "1E3", "1E-2"}, "", "1E3 = 1000.00\n1E-2 = 0.01\n", "", 0},
  });
}

// Formulas with variables read their values from standard input.
TEST(Cli, AsksForEachVariableThatSimplificationLeaves) {
  run_table({
      {{"2x+3x"}, "2\n", prompt('x') + "10.00000\n", "", 0},
      {{"x"}, "2*3\n", prompt('x') + "6.00000\n", "", 0},
      {{"x*x+x"}, "3\n", prompt('x') + "12.00000\n", "", 0},
      // Identities remove the variable, so nothing is asked and nothing read;
      // an empty input would otherwise end the run with an error.
      {{"x-x"}, "", "0.00000\n", "", 0},
      {{"0*x"}, "", "0.00000\n", "", 0},
      {{"x/x"}, "", "1.00000\n", "", 0},
      {{"x^0"}, "", "1.00000\n", "", 0},
      {{"1^x"}, "", "1.00000\n", "", 0},
      {{"0/x"}, "", "0.00000\n", "", 0},
      {{"x-x?a:b"}, "7\n", prompt('b') + "7.00000\n", "", 0},
      // A zero divisor or a zero base is no shortcut: the value decides.
      {{"-n", "--", "-x/0"},
       "2\n",
       prompt('x') + fmt(-two / zero) + "\n",
       "",
       0},
      {{"(-x)/0"}, "2\n", prompt('x') + fmt(-two / zero) + "\n", "", 0},
      {{"x/0"}, "0\n", prompt('x') + fmt(zero / zero) + "\n", "", 0},
      {{"x/0"}, "2\n", prompt('x') + fmt(two / zero) + "\n", "", 0},
      {{"0^x"}, "0\n", prompt('x') + "1.00000\n", "", 0},
      {{"0^x"}, "-1\n", prompt('x') + fmt(HUGE_VALL) + "\n", "", 0},
      {{"0^x"}, "2\n", prompt('x') + "0.00000\n", "", 0},
      // Capitals are variables; an E after a number is the exponent.
      {{"2X"}, "3\n", prompt('X') + "6.00000\n", "", 0},
      {{"E+2E1"}, "1\n", prompt('E') + "21.00000\n", "", 0},
      // Answers do not change the form of the result line.
      {{"x", "x+1"},
       "1\n2\n",
       prompt('x') + "x = 1.00000\n" + prompt('x') + "x+1 = 3.00000\n",
       "",
       0},
  });
}

// Reduction tells operands apart by their node counts before it compares
// their texts, so every rewrite must leave the count of the tree it made.
// Each formula here cancels, and nothing is asked, only if the counts are
// right.
TEST(Cli, OperandsThatReduceAlikeCancel) {
  run_table({
      // x*x became x^2, three nodes.
      {{"x*x-x^2"}, "", "0.00000\n", "", 0},
      {{"x^2/(x*x)"}, "", "1.00000\n", "", 0},
      {{"y+x*x-(y+x^2)"}, "", "0.00000\n", "", 0},
      // A conditional that takes a branch has that branch's count, not the
      // condition's or the other branch's.
      {{"(1?x*x:2)-x^2"}, "", "0.00000\n", "", 0},
      {{"(0?2:x*x)-x^2"}, "", "0.00000\n", "", 0},
      // So has an operator that takes over one of its operands.
      {{"(x*x-0)-x^2"}, "", "0.00000\n", "", 0},
      {{"0+x*x-x^2"}, "", "0.00000\n", "", 0},
      // A folded number is one node.
      {{"x^(1+1)-x^2"}, "", "0.00000\n", "", 0},
      // x+x became 2*x; gathering takes out two nodes with a lone letter,
      // four with a product.
      {{"x+x-2x"}, "", "0.00000\n", "", 0},
      {{"x+2x-3x"}, "", "0.00000\n", "", 0},
      {{"2x+3x-5x"}, "", "0.00000\n", "", 0},
      // Like terms met in the first two operands of a chain, or one at a
      // time as it grows.
      {{"(a+2x+3x)-(a+5x)"}, "", "0.00000\n", "", 0},
      {{"(a+x+2x)-(a+3x)"}, "", "0.00000\n", "", 0},
      {{"(a+b+2x+3x)-(a+b+5x)"}, "", "0.00000\n", "", 0},
      {{"(a+b+x+2x)-(a+b+3x)"}, "", "0.00000\n", "", 0},
      // A lone letter joins the product in a chain that a branch brought.
      {{"x+(1?a+2x:0)-(a+3x)"}, "", "0.00000\n", "", 0},
  });
}

TEST(Cli, AsksInCanonicalOrder) {
  run_table({
      // b*x+a is (a+(b*x)) once ordered: a, b, x. 1+2*3 = 7 only in that order.
      {{"b*x+a"},
       "1\n2\n3\n",
       prompt('a') + prompt('b') + prompt('x') + "7.00000\n",
       "",
       0},
      {{"b*(a+b)"}, "2\n3\n", prompt('b') + prompt('a') + "10.00000\n", "", 0},
      {{"y+x"}, "1\n10\n", prompt('x') + prompt('y') + "11.00000\n", "", 0},
      {{"y-x"}, "1\n10\n", prompt('y') + prompt('x') + "-9.00000\n", "", 0},
      // Each variable is asked once per pass, however often it occurs.
      {{"x+x*y+x"}, "2\n5\n", prompt('x') + prompt('y') + "14.00000\n", "", 0},
      // An answer may bring in letters: later ones in the same pass, others
      // in a new pass, the asked letter itself again.
      {{"x+y"}, "y+1\n2\n", prompt('x') + prompt('y') + "5.00000\n", "", 0},
      {{"x"}, "z+1\n4\n", prompt('x') + prompt('z') + "5.00000\n", "", 0},
      {{"x"}, "x\nx+1\n3\n", repeat(prompt('x'), 3) + "4.00000\n", "", 0},
  });
}

TEST(Cli, AsksAgainAfterAnAnswerThatDoesNotParse) {
  run_table({
      {{"x+1"},
       "\n1+\n4\n",
       prompt('x') + "unexpected end of string\n" + prompt('x') +
           "unexpected end of string\n" + prompt('x') + "5.00000\n",
       "cannot create parse tree\ncannot create parse tree\n",
       0},
      // The answer is parsed like a formula: a leading blank is an error.
      {{"x+2"},
       " 3\n3\n",
       prompt('x') + "syntax error at position 1 near ' '\n" + prompt('x') +
           "5.00000\n",
       "cannot create parse tree\n",
       0},
      {{"x"},
       "2*3y\n7\n",
       prompt('x') + "expecting end at position 4 near 'y'\n" + prompt('x') +
           "7.00000\n",
       "cannot create parse tree\n",
       0},
      // The last line needs no newline.
      {{"x"}, "42", prompt('x') + "42.00000\n", "", 0},
  });
}

TEST(Cli, AbandonsFormulaWhenInputEndsBeforeAnAnswer) {
  run_table({
      {{"x"}, "", prompt('x'), "cannot read value of variable x\n", 1},
      {{"x+1", "2+3"},
       "",
       prompt('x') + "2+3 = 5.00000\n",
       "cannot read value of variable x\n",
       1},
      {{"x+y"},
       "1\n",
       prompt('x') + prompt('y'),
       "cannot read value of variable y\n",
       1},
      // An earlier answer is never taken again.
      {{"x", "x", "1"},
       "5\n",
       prompt('x') + "x = 5.00000\n" + prompt('x') + "1 = 1.00000\n",
       "cannot read value of variable x\n",
       1},
      {{"-n", "x", "y", "z"},
       "",
       prompt('x') + prompt('y') + prompt('z'),
       "cannot read value of variable x\ncannot read value of variable y\n"
       "cannot read value of variable z\n",
       1},
  });
}

TEST(Cli, ReadsAnAnswerLineWhole) {
  // 310 characters: pieces of it would answer x and y with zeros.
  const std::string seven = std::string(309, '0') + "7";
  const std::string spaced = "1" + std::string(400, ' ') + "+1";
  run_table({
      {{"x+y"},
       seven + "\n5\n",
       prompt('x') + prompt('y') + "12.00000\n",
       "",
       0},
      {{"x+y"},
       spaced + "\n5\n",
       prompt('x') + prompt('y') + "7.00000\n",
       "",
       0},
      {{"x"}, seven, prompt('x') + "7.00000\n", "", 0},
  });
}

TEST(Cli, HostileOperandsAndAnswers) {
  const std::string inf = fmt(HUGE_VALL);
  const std::string big = "1" + std::string(99999, '0');
  const std::string small = std::string(99999, '0') + "7";
  const std::string fraction = "1." + std::string(100000, '9');
  // Many answers that never parse: the run neither gives up early nor
  // stalls on a full pipe.
  const std::size_t many = 20000;
  run_table({
      // Bytes above 127 are neither digits nor letters.
      {{"1+\xc3\xa9"},
       "",
       "syntax error at position 3 near '\xc3'\n",
       "cannot create parse tree for 1+\xc3\xa9\n",
       0},
      {{"2\xe9"},
       "",
       "expecting end at position 2 near '\xe9'\n",
       "cannot create parse tree for 2\xe9\n",
       0},
      {{"x"},
       "\xff\n5\n",
       prompt('x') + "syntax error at position 1 near '\xff'\n" + prompt('x') +
           "5.00000\n",
       "cannot create parse tree\n",
       0},
      // A carriage return is an ordinary, unaccepted character.
      {{"1+2\r"},
       "",
       "expecting end at position 4 near '\r'\n",
       "cannot create parse tree for 1+2\r\n",
       0},
      {{"x"},
       "3\r\n4\n",
       prompt('x') + "expecting end at position 2 near '\r'\n" + prompt('x') +
           "4.00000\n",
       "cannot create parse tree\n",
       0},
      // Huge literals overflow to infinity, or underflow to nothing.
      {{big}, "", inf + "\n", "", 0},
      {{small}, "", "7.00000\n", "", 0},
      {{fraction}, "", "2.00000\n", "", 0},
      {{"1E999999999"}, "", inf + "\n", "", 0},
      {{"1E-999999999"}, "", "0.00000\n", "", 0},
      {{"0E999999999"}, "", fmt(zero * HUGE_VALL) + "\n", "", 0},
      {{"x"}, big + "\n", prompt('x') + inf + "\n", "", 0},
      {{"x"}, fraction + "\n", prompt('x') + "2.00000\n", "", 0},
      // Answers that never parse, then the end of input.
      {{"x"},
       "+\n+\n+",
       repeat(prompt('x') + "syntax error at position 1 near '+'\n", 3) +
           prompt('x'),
       "cannot create parse tree\ncannot create parse tree\n"
       "cannot create parse tree\ncannot read value of variable x\n",
       1},
      {{"x"},
       repeat("+\n", many) + "1\n",
       repeat(prompt('x') + "syntax error at position 1 near '+'\n", many) +
           prompt('x') + "1.00000\n",
       repeat("cannot create parse tree\n", many),
       0},
      // A NUL byte in an answer: the text before it is not taken.
      {{"x"},
       "1\0"
       "2\n3\n"s,
       prompt('x') + "unexpected NUL byte at position 2\n" + prompt('x') +
           "3.00000\n",
       "cannot create parse tree\n",
       0},
      {{"x"},
       "\0\n"s,
       prompt('x') + "unexpected NUL byte at position 1\n" + prompt('x'),
       "cannot create parse tree\ncannot read value of variable x\n",
       1},
  });
}

// Fixture files live in a fresh directory of their own.
class CliFiles : public testing::Test {
protected:
  void SetUp() override {
    dir_ = make_temporary_directory("quorvex-cli");
    ASSERT_NE(dir_, "") << std::strerror(errno);
  }
  void TearDown() override { remove_directory(dir_); }

  std::string write_file(const std::string &name, const std::string &content) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  struct FileCase {
    std::string content; // written to a file; "@F" in args names it
    Case c;
  };

  void run_file_table(const std::vector<FileCase> &table) {
    for (const FileCase &f : table) {
      std::string path = write_file("formulas", f.content);
      std::vector<std::string> args = f.c.args;
      for (std::string &a : args)
        for (std::size_t at; (at = a.find("@F")) != std::string::npos;)
          a.replace(at, 2, path);
      SCOPED_TRACE("file: " +
                   shown(f.content.size() > 80 ? f.content.substr(0, 80) + "..."
                                               : f.content) +
                   "  " + describe(f.c.args, f.c.input));
      expect_outcome(run_quorvex(args, f.c.input), f.c);
    }
  }

  std::string dir_;
};

TEST_F(CliFiles, EvaluatesEachLineOfTheFile) {
  run_file_table({
      {"1+1\n\n2^3",
       {{"-f", "@F"}, "", "1+1 = 2.00000\n2^3 = 8.00000\n", "", 0}},
      {"1+1\n\n2^3\n", {{"-n", "-f", "@F"}, "", "2.00000\n8.00000\n", "", 0}},
      // -f with its name attached is one argument, yet labelled.
      {"1+1\n", {{"-f@F"}, "", "1+1 = 2.00000\n", "", 0}},
      // Operands are ignored in file mode.
      {"1+1\n", {{"-f", "@F", "5*5", "x"}, "", "1+1 = 2.00000\n", "", 0}},
      {"1+1\n", {{"5*5", "-f", "@F"}, "", "1+1 = 2.00000\n", "", 0}},
      {"1+1\n",
       {{"-f", "/nonexistent/quorvex", "-f", "@F"},
        "",
        "1+1 = 2.00000\n",
        "",
        0}},
      {"", {{"-f", "@F"}, "", "", "", 0}},
      {"\n\n\n", {{"-f", "@F"}, "", "", "", 0}},
      {"1+\n3\n",
       {{"-f", "@F"},
        "",
        "unexpected end of string\n3 = 3.00000\n",
        "cannot create parse tree for 1+\n",
        0}},
      // Standard input still answers the variables.
      {"2x\ny\n",
       {{"-f", "@F"},
        "4\n",
        prompt('x') + "2x = 8.00000\n" + prompt('y'),
        "cannot read value of variable y\n",
        1}},
      // Only the newline is removed; a carriage return stays in the line.
      {"1+2\r\n4\n",
       {{"-f", "@F"},
        "",
        "expecting end at position 4 near '\r'\n4 = 4.00000\n",
        "cannot create parse tree for 1+2\r\n",
        0}},
      {"1 + 2  \n", {{"-f", "@F"}, "", "1 + 2   = 3.00000\n", "", 0}},
  });
}

TEST_F(CliFiles, ReadsALongLineAsOneFormula) {
  // Split into pieces, these lines would give several results and errors.
  const std::string line5k = "1" + std::string(4997, ' ') + "+1";
  const std::string line5m = "1" + std::string(4999997, ' ') + "+1";
  const std::string sum = repeat("1+", 2999) + "1"; // 5,999 characters
  run_file_table({
      {line5k + "\n", {{"-n", "-f", "@F"}, "", "2.00000\n", "", 0}},
      {line5m + "\n", {{"-n", "-f", "@F"}, "", "2.00000\n", "", 0}},
      {line5m, {{"-f", "@F"}, "", line5m + " = 2.00000\n", "", 0}},
      {"1+1\n" + sum + "\n3\n",
       {{"-n", "-f", "@F"}, "", "2.00000\n3000.00000\n3.00000\n", "", 0}},
  });
}

TEST_F(CliFiles, FileThatCannotBeOpened) {
  run_file_table({
      {"1\n",
       {{"-f", "@F.missing"}, "", "", "fopen: No such file or directory\n", 1}},
      {"1\n",
       {{"-f", "@F.missing", "1+2"},
        "",
        "",
        "fopen: No such file or directory\n",
        1}},
  });
}

// A read error is no end of file: the directory is reported, with a
// perror message, and the run fails.
TEST_F(CliFiles, DirectoryIsAReadError) {
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{{"-f", dir_},
                                             {"-n", "-f", dir_, "1+2"}}) {
    SCOPED_TRACE(describe(args, ""));
    Outcome o = run_quorvex(args, "");
    EXPECT_TRUE(same_text("stdout", o.out, ""));
    const std::string tail = ": "s + std::strerror(EISDIR) + "\n";
    EXPECT_GT(o.err.size(), tail.size()) << shown(o.err);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << shown(o.err);
    EXPECT_TRUE(o.err.size() >= tail.size() &&
                o.err.compare(o.err.size() - tail.size(), tail.size(), tail) ==
                    0)
        << shown(o.err);
    EXPECT_EQ(o.status, 1);
  }
}

// A line with a NUL byte is rejected as a whole; the part before the NUL is
// never evaluated. The stderr line names the formula.
TEST_F(CliFiles, RejectsLineWithNulByte) {
  struct NulCase {
    std::string content;
    std::string out;
    std::string formula; // the line as far as the first NUL
    std::string line;    // the whole line
  };
  const std::vector<NulCase> table = {
      {"1+2\0"
       "3\n4\n"s,
       "unexpected NUL byte at position 4\n4 = 4.00000\n", "1+2",
       "1+2\0"
       "3"s},
      {"5\0\n"s, "unexpected NUL byte at position 2\n", "5", "5\0"s},
      {"\0\n2\n"s, "unexpected NUL byte at position 1\n2 = 2.00000\n", "",
       "\0"s},
      {"x\0"
       "1\n"s,
       "unexpected NUL byte at position 2\n", "x", "x\0001"s},
  };
  for (const NulCase &c : table) {
    SCOPED_TRACE("file: " + shown(c.content));
    std::string path = write_file("nul", c.content);
    Outcome o = run_quorvex({"-f", path}, "");
    EXPECT_TRUE(same_text("stdout", o.out, c.out));
    // The formula may be named up to the NUL or with every byte.
    const std::string cut = "cannot create parse tree for " + c.formula + "\n";
    const std::string whole = "cannot create parse tree for " + c.line + "\n";
    EXPECT_TRUE(o.err == cut || o.err == whole)
        << "stderr: " << shown(o.err) << "\n  expected " << shown(cut) << " or "
        << shown(whole);
    EXPECT_EQ(o.status, 0);
  }
}

// A failed write to standard output is reported, and the run fails.
TEST(Cli, WriteErrorOnStandardOutput) {
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0)
    GTEST_SKIP() << "no /dev/full: " << std::strerror(errno);
  struct FullCase {
    std::vector<std::string> args;
    std::string input;
  };
  const std::vector<FullCase> table = {
      {{"1+2"}, ""},
      {{"-n", "1+2", "3"}, ""},
      {{"-p", "65", "1/3"}, ""},
      {{"1+"}, ""},
      {{"x"}, "2\n"},
      {{"1+2", "1+"}, ""},
      {{}, ""},
      {{"--help"}, ""},
      {{"--version"}, ""},
      // The flush before a diagnostic fails first, and nothing after it is
      // written: not the diagnostic, not the next formula's.
      {{"-f", "-"}, "1+\n1+\n1+\n"},
      {{"-n", "x"}, repeat("1+\n", 100000)},
      {{"-s", "-n", "x", "1+", "y"}, ""},
  };
  const std::string full_message =
      kBin + ": write error: " + std::strerror(ENOSPC) + "\n";
  for (const FullCase &c : table) {
    SCOPED_TRACE(describe(c.args, c.input));
    Streams to_full;
    to_full.stdout_fd = full;
    Outcome o = run_quorvex(c.args, c.input, to_full);
    EXPECT_TRUE(same_text("stderr", o.err, full_message));
    EXPECT_EQ(o.status, 1);
  }
  ::close(full);
}

// Every stage walks its trees without recursion: a long sum is a left-deep
// chain, nested brackets and signs a right-deep one, and so on for every
// shape the grammar builds. The program runs with a stack of 256 KiB, about
// two and a half bytes a level, where no recursive walk fits (a call takes
// 16 bytes at the least): this shows more than a million levels within the
// usual 8 MiB would, in a tenth of the time.
struct DeepCase {
  const char *name;
  std::string line; // a formula kDeep levels deep
  std::string input;
  std::string out;
};

constexpr std::size_t kDeep = 100000;
constexpr rlim_t kSmallStack = 256 * 1024;

std::string value_line(long long v) { return std::to_string(v) + ".00000\n"; }

std::vector<DeepCase> deep_cases() {
  const std::size_t n = kDeep;
  const auto k = static_cast<long long>(n);
  return {
      {"Brackets", std::string(n, '(') + "1" + std::string(n, ')'), "",
       "1.00000\n"},
      {"EvenSigns", std::string(n, '-') + "1", "", "1.00000\n"},
      {"OddSigns", std::string(n + 1, '-') + "1", "", "-1.00000\n"},
      {"SumOfNumbers", repeat("1+", n) + "1", "", value_line(k + 1)},
      {"BracketedSum", repeat("1+(", n) + "1" + std::string(n, ')'), "",
       value_line(k + 1)},
      {"SumOfALetter", repeat("a+", n) + "a", "2\n",
       prompt('a') + value_line(2 * k + 2)},
      {"ProductOfALetter", repeat("x*", n) + "x", "1\n",
       prompt('x') + "1.00000\n"},
      {"ImplicitProduct", "2" + std::string(n, 'y'), "1\n",
       prompt('y') + "2.00000\n"},
      {"Conditionals", "1" + repeat("?2:3", n), "", "2.00000\n"},
      {"Powers", repeat("1^", n) + "1", "", "1.00000\n"},
      {"Differences", repeat("2x-", n) + "x", "1\n",
       prompt('x') + value_line(3 - 2 * k)},
  };
}

class CliDeepTrees : public CliFiles,
                     public testing::WithParamInterface<DeepCase> {};

TEST_P(CliDeepTrees, NeedNoDeepStack) {
  const DeepCase &c = GetParam();
  std::string path = write_file("deep", c.line);
  Streams small;
  small.stack_limit = kSmallStack;
  Outcome o = run_quorvex({"-n", "-f", path}, c.input, small);
  EXPECT_TRUE(same_text("stdout", o.out, c.out));
  EXPECT_TRUE(same_text("stderr", o.err, ""));
  EXPECT_EQ(o.status, 0);
}

// Failures and test names show the shape, not the bytes of the case.
void PrintTo(const DeepCase &c, std::ostream *os) { *os << c.name; }

std::string deep_case_name(const testing::TestParamInfo<DeepCase> &info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, CliDeepTrees, testing::ValuesIn(deep_cases()),
                         deep_case_name);

std::string value_error(const std::string &option, const std::string &why) {
  return kBin + ": -v '" + option + "': " + why + "\n";
}
std::string no_equals(const std::string &option) {
  return value_error(option, "missing '=' between NAME and FORMULA");
}
std::string bad_name(const std::string &option) {
  return value_error(option, "NAME must be one letter, a-z or A-Z");
}
std::string cycle(const std::string &option, const std::string &letters) {
  return value_error(option, "cycle of values: " + letters);
}

TEST(Cli, GivenValuesAnswerWithoutAPrompt) {
  run_table({
      {{"-v", "x=2", "x+1"}, "", "x+1 = 3.00000\n", "", 0},
      {{"--var", "x=2", "-n", "x+1"}, "", "3.00000\n", "", 0},
      {{"--var=x=2", "-n", "x+1"}, "", "3.00000\n", "", 0},
      {{"-vx=2", "-n", "x*x"}, "", "4.00000\n", "", 0},
      {{"-n", "-v", "E=3", "E*2"}, "", "6.00000\n", "", 0},
      // The letters without a value are asked as before, in the same order.
      {{"-n", "-v", "a=1", "b*x+a"},
       "2\n3\n",
       prompt('b') + prompt('x') + "7.00000\n",
       "",
       0},
      {{"-n", "-v", "b=2", "b*x+a"},
       "1\n3\n",
       prompt('a') + prompt('x') + "7.00000\n",
       "",
       0},
      // The last value given for a letter wins.
      {{"-n", "-v", "x=1", "-v", "x=5", "x"}, "", "5.00000\n", "", 0},
      // A value is a formula, reduced as a typed answer is.
      {{"-n", "-v", "x=2*3", "x"}, "", "6.00000\n", "", 0},
      {{"-n", "-v", "x=1,5E1", "x"}, "", "15.00000\n", "", 0},
      {{"-n", "-v", "x=-2", "x^2"}, "", "4.00000\n", "", 0},
      {{"-n", "-v", "x=x-x", "x+1"}, "", "1.00000\n", "", 0},
      // The letters a value brings in are asked for, or take their own
      // values, whichever option comes first.
      {{"-n", "-v", "x=y+1", "x"}, "2\n", prompt('y') + "3.00000\n", "", 0},
      {{"-n", "-v", "x=y+1", "-v", "y=2", "x"}, "", "3.00000\n", "", 0},
      {{"-n", "-v", "y=2", "-v", "x=y+1", "x"}, "", "3.00000\n", "", 0},
      // As after a typed y, a letter already asked in the pass comes back
      // in the next one.
      {{"-n", "-v", "y=x", "x+y"},
       "2\n3\n",
       prompt('x') + prompt('x') + "5.00000\n",
       "",
       0},
      // Every time the letter would be asked, in every formula.
      {{"-v", "x=2", "x", "x*x", "y"},
       "7\n",
       "x = 2.00000\nx*x = 4.00000\n" + prompt('y') + "y = 7.00000\n",
       "",
       0},
      {{"-v", "q=1", "1+2"}, "", "1+2 = 3.00000\n", "", 0},
  });
}

TEST(Cli, RejectsFaultyGivenValuesBeforeAnyFormula) {
  // A FORMULA that does not parse is reported with the parser's own
  // diagnostic, its positions counted in FORMULA.
  const struct {
    const char *option, *diagnostic;
  } kUnparsed[] = {
      {"x=", "unexpected end of string"},
      {"x=1+", "unexpected end of string"},
      {"x= 1", "syntax error at position 1 near ' '"},
      {"x==1", "syntax error at position 1 near '='"},
      {"x=2*3y", "expecting end at position 4 near 'y'"},
  };
  std::vector<Case> unparsed;
  for (const auto &u : kUnparsed)
    unparsed.push_back({{"-v", u.option, "1"},
                        "",
                        "",
                        value_error(u.option, u.diagnostic),
                        1});
  run_table(unparsed);
  run_table({
      {{"-v", "x", "1+2"}, "", "", no_equals("x"), 1},
      {{"--var", "x2", "1"}, "", "", no_equals("x2"), 1},
      {{"-v", "", "1"}, "", "", no_equals(""), 1},
      {{"-v", "xy=1", "1"}, "", "", bad_name("xy=1"), 1},
      {{"-v", "=1", "1"}, "", "", bad_name("=1"), 1},
      {{"-v", "1=2", "1"}, "", "", bad_name("1=2"), 1},
      {{"-v", " x=2", "1"}, "", "", bad_name(" x=2"), 1},
      {{"-v", "\xc3\xa9=2", "1"}, "", "", bad_name("\xc3\xa9=2"), 1},
      // Values that lead back to their own letter.
      {{"-v", "x=x+1", "1"}, "", "", cycle("x=x+1", "x -> x"), 1},
      {{"-v", "x=y", "-v", "y=x", "1"}, "", "", cycle("x=y", "x -> y -> x"), 1},
      {{"-v", "y=x", "-v", "x=y", "1"}, "", "", cycle("y=x", "y -> x -> y"), 1},
      {{"-v", "a=1", "-v", "x=y*2", "-v", "y=z+a", "-v", "z=x?1:2", "x"},
       "",
       "",
       cycle("x=y*2", "x -> y -> z -> x"),
       1},
      // Only the last value of a letter counts.
      {{"-n", "-v", "x=x", "-v", "x=1", "x"}, "", "1.00000\n", "", 0},
      {{"-v", "x=1", "-v", "x=2x", "1"}, "", "", cycle("x=2x", "x -> x"), 1},
      // Each option is checked when scanning meets it, cycles once all are
      // known.
      {{"-v", "x", "-h"}, "", "", no_equals("x"), 1},
      {{"-h", "-v", "x"}, "", kUsage, "", 1},
      {{"-v", "x=x", "-h"}, "", kUsage, "", 1},
      {{"1+2", "-v", "x=("},
       "",
       "",
       value_error("x=(", "unexpected end of string"),
       1},
      {{"-v"}, "", "", missing_argument('v'), 1},
  });
}

TEST(Cli, SimplifyPrintsTheFormulaAsReduced) {
  run_table({
      {{"-s", "2x+3x"}, "", "2x+3x = 5*x\n", "", 0},
      {{"--simplify", "-n", "2x+3x", "x-x", "b*x+a", "x*x*x"},
       "",
       "5*x\n0\na+b*x\nx*x^2\n",
       "",
       0},
      // Nothing is asked and nothing read.
      {{"-s", "-n", "x*y+z", "h"}, "1\n", "z+x*y\nh\n", "", 0},
      // Only the parentheses the grammar needs.
      {{"-n", "-s", "(a*b)+c", "a-(b-c)", "a/(b*c)", "a^(b^c)", "(a^b)^c",
        "(a+b)*c", "a?(b?c:d):e", "(a?b:c)?d:e", "(x?1:2)+3"},
       "",
       "c+a*b\na-(b-c)\na/(b*c)\na^(b^c)\na^b^c\nc*(a+b)\na?(b?c:d):e\n"
       "a?b:c?d:e\n3+(x?1:2)\n",
       "",
       0},
      // Numbers in the fewest digits that read back as exactly them, values
      // without digits as formulas. The reader adds 0.2 and 0.05 in double
      // for 0.25, which is not 1/4; these digits are.
      {{"-n", "-s", "--", "2^(3^2)", "1/4+x", "1000000x", "0,000015x", "1,5E3y",
        "2-5+x", "x*(-1,25)", "1/0", "-1/0", "0/0", "x/0"},
       "",
       "512\n0.24999999999999998876+x\nx*1E6\nx*1.5E-5\n1500*y\nx+-3\n-1.25*x\n"
       "1/0\n-1/0\n0/0\nx/0\n",
       "",
       0},
      // A product by -1 in front is the minus sign it was read from.
      {{"-n", "-s", "--", "-x", "x--y", "-(x+y)", "2^-x"},
       "",
       "-x\nx--y\n-(x+y)\n2^-x\n",
       "",
       0},
      // The given values go in and the result is reduced again.
      {{"-n", "-s", "-v", "x=2", "x*y"}, "", "2*y\n", "", 0},
      {{"-n", "-s", "-v", "x=y+1", "-v", "y=2", "x*z"}, "", "3*z\n", "", 0},
      {{"-n", "-s", "-v", "x=y+1", "x*z"}, "", "z*(1+y)\n", "", 0},
      // -p leaves the text alone.
      {{"-s", "-p", "2", "1/8+x"},
       "",
       "1/8+x = 0.12499999999999999396+x\n",
       "",
       0},
      // A value that a literal gives comes back as that literal.
      {{"-n", "-s", "--", "0.333333333333333333", "7262010E-20", "1E-320"},
       "",
       "0.333333333333333333\n7262010E-20\n1E-320\n",
       "",
       0},
      // Values near the subnormal range once took minutes and gigabytes.
      {{"-n", "-s", "-v", "x=1E-310/3", "x", "2.2250738585072014E-308"},
       "",
       "0.0029961552247705173369/2^1023\n2.2250738585072014E-308\n",
       "",
       0},
      {{"-s", "1+"},
       "",
       "unexpected end of string\n",
       "cannot create parse tree for 1+\n",
       0},
  });
}

// -s prints a normal form: the simplified text, simplified again, is the
// same text, byte for byte, with and without given values.
TEST(Cli, SimplifyAgainPrintsTheSameText) {
  const struct {
    std::vector<std::string> options;
    std::string formula, want;
  } kCases[] = {
      {{}, "x*x*x", "x*x^2"},
      {{}, "x+x+2*x+3*x", "7*x"},
      {{}, "z*((x)/x)+1*y", "y+z"},
      {{}, "0.333333333333333333", "0.333333333333333333"},
      // The sum of the two is no value of a one-digit mantissa (1.1 reads
      // as 1 plus 0.1 in double), and 1/13 of no short text.
      {{}, "b*1E-70+b*1E-71", "b*1100000000000000.012E-85"},
      {{}, "1/13*y+x", "x+0.076923076923076916319*y"},
      {{"-v", "a=1E300*1E300"}, "a*x", "x*(9.881312916824931361E276/1E-323)"},
      {{"-v", "x=y+1"}, "x*x*z", "z*(1+y)^2"},
      {{"-v", "a=1/3"}, "a*x+a*x", "0.66666666666666669118*x"},
  };
  for (const auto &c : kCases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-n", "-s", "--", c.formula});
    SCOPED_TRACE(describe(args, ""));
    Outcome first = run_quorvex(args, "");
    args.back() = c.want;
    Outcome again = run_quorvex(args, "");
    if (!under_runner()) { // see expect_outcome
      EXPECT_TRUE(same_text("stdout", first.out, c.want + "\n"));
      EXPECT_TRUE(same_text("stdout", again.out, c.want + "\n"));
    }
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(again.status, 0);
  }
}

TEST(Cli, ReadsFormulasFromStandardInput) {
  run_table({
      {{"-f", "-"},
       "2x+3x\n2\n1+1\n",
       prompt('x') + "2x+3x = 10.00000\n1+1 = 2.00000\n",
       "",
       0},
      {{"-n", "-f", "-"},
       "2x+3x\n2\n1+1\n",
       prompt('x') + "10.00000\n2.00000\n",
       "",
       0},
      {{"-f", "-", "5*5"},
       "\n1+\n3",
       "unexpected end of string\n3 = 3.00000\n",
       "cannot create parse tree for 1+\n",
       0},
      // An answer that does not parse is asked for again from the next line.
      {{"-n", "-f", "-"},
       "x\n\n7\n",
       prompt('x') + "unexpected end of string\n" + prompt('x') + "7.00000\n",
       "cannot create parse tree\n",
       0},
      {{"-n", "-f", "-"},
       "x+y\n1\n",
       prompt('x') + prompt('y'),
       "cannot read value of variable y\n",
       1},
      {{"-n", "-v", "y=2", "-f", "-"},
       "x*y\n3\nx\n4\n",
       prompt('x') + "6.00000\n" + prompt('x') + "4.00000\n",
       "",
       0},
      {{"-n", "-s", "-f", "-"}, "2x+3x\nx-x\n", "5*x\n0\n", "", 0},
      {{"-f", "-"}, "", "", "", 0},
      // Only a session at a terminal ends at quit or exit; read from
      // anywhere else they are products of letters.
      {{"-n", "-f", "-"},
       "quit\n1\n2\n3\n4\nexit\n1\n2\n3\n4\n",
       prompt('i') + prompt('q') + prompt('t') + prompt('u') + "24.00000\n" +
           prompt('e') + prompt('i') + prompt('t') + prompt('x') + "24.00000\n",
       "",
       0},
  });
}

// Standard output and standard error on one pipe, as in a log that takes
// both.
TEST(Cli, MergedLogKeepsItsOrder) {
  Streams merged;
  merged.merged = true;
  const std::vector<Case> table = {
      {{"1+", "2+2", "(", "3"},
       "",
       "unexpected end of string\ncannot create parse tree for 1+\n"
       "2+2 = 4.00000\nunexpected end of string\n"
       "cannot create parse tree for (\n3 = 3.00000\n",
       "",
       0},
      {{"x", "y"},
       "\n5\n",
       prompt('x') + "unexpected end of string\ncannot create parse tree\n" +
           prompt('x') + "x = 5.00000\n" + prompt('y') +
           "cannot read value of variable y\n",
       "",
       1},
      {{"-n", "-f", "-"},
       "1+1\n)\n2\n",
       "2.00000\nsyntax error at position 1 near ')'\n"
       "cannot create parse tree for )\n2.00000\n",
       "",
       0},
  };
  for (const Case &c : table) {
    SCOPED_TRACE(describe(c.args, c.input));
    expect_outcome(run_quorvex(c.args, c.input, merged), c);
  }
}

TEST_F(CliFiles, ClosedStandardStreamsAreOpenedOnDevNull) {
  if (under_runner())
    GTEST_SKIP() << "a runner opens files of its own on closed descriptors";
  // Without /dev/null in its place, the formula file would be opened on the
  // closed descriptor: answers would be read from it, or results written
  // to it.
  const std::string many = repeat("1+1\n", 2000);
  const std::string path = write_file("formulas", "x\n" + many);
  struct ClosedCase {
    std::vector<int> closed;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
  };
  const std::vector<ClosedCase> table = {
      {{0},
       {"-n", "-f", path},
       prompt('x') + repeat("2.00000\n", 2000),
       "cannot read value of variable x\n",
       1},
      {{1}, {"-n", "-f", path}, "", "cannot read value of variable x\n", 1},
      {{1}, {"1+", "2"}, "", "cannot create parse tree for 1+\n", 0},
      {{2}, {"1+", "2"}, "unexpected end of string\n2 = 2.00000\n", "", 0},
      {{0, 2},
       {"-n", "-f", path},
       prompt('x') + repeat("2.00000\n", 2000),
       "",
       1},
  };
  for (const ClosedCase &c : table) {
    SCOPED_TRACE(describe(c.args, "") +
                 " closed: " + std::to_string(c.closed.size()));
    Streams s;
    s.closed = c.closed;
    expect_outcome(run_quorvex(c.args, "", s),
                   Case{c.args, "", c.out, c.err, c.status});
  }
}

// With SIGPIPE ignored, as some parents leave it, a write to a reader that
// has gone fails instead of killing the program.
TEST_F(CliFiles, EndsAtOnceWhenTheReaderGoesAway) {
  Streams gone;
  gone.stdout_gone = true;
  gone.ignore_sigpipe = true;
  const std::string broken =
      kBin + ": write error: " + std::strerror(EPIPE) + "\n";
  const std::string formulas = repeat("1+1\n", 1000000);
  const std::string answers = repeat("1\n", 200000);
  const std::string path = write_file("formulas", repeat("x\n", 200000));
  // Results of a file without letters fill blocks of their own, each line
  // copied in its parts.
  const std::string sums = write_file("sums", repeat("1+1\n", 200000));
  struct GoneCase {
    std::vector<std::string> args;
    const std::string &input;
  };
  const std::string failing = repeat("1+\n", 200000);
  const std::vector<GoneCase> table = {
      {{"-f", "-"}, formulas},
      {{"-n", "-f", path}, answers},
      {{"-f", sums}, answers},
      {{"-n", "x"}, answers},
      // Answers that do not parse bring a diagnostic each, and the flush
      // before it is the write that fails.
      {{"-n", "x"}, failing},
  };
  for (const GoneCase &c : table) {
    SCOPED_TRACE(describe(c.args, c.input));
    std::size_t written = 0;
    Outcome o = run_quorvex(c.args, c.input, gone, &written);
    EXPECT_TRUE(same_text("stderr", o.err, broken));
    EXPECT_EQ(o.status, 1);
    // It stopped reading when the first write failed, long before the end.
    if (&c.input != &answers) {
      EXPECT_LT(written, c.input.size() / 2);
    }
  }
}

// quorvex leaves SIGPIPE as it finds it: by default a reader that went away
// ends it by the signal, silently, as it ends the standard tools.
TEST_F(CliFiles, ReaderThatWentAwayEndsTheRunBySignal) {
  Streams gone;
  gone.stdout_gone = true;
  const std::string formulas = repeat("1+1\n", 1000000);
  const std::string failing = repeat("1+\n", 200000);
  for (const std::string *input : {&formulas, &failing}) {
    std::vector<std::string> args = {"-n", "-f", "-"};
    if (input == &failing)
      args = {"-n", "x"};
    SCOPED_TRACE(describe(args, *input));
    std::size_t written = 0;
    Outcome o = run_quorvex(args, *input, gone, &written);
    EXPECT_TRUE(same_text("stderr", o.err, ""));
    EXPECT_EQ(o.status, 128 + SIGPIPE);
    EXPECT_LT(written, input->size() / 2);
  }
}

// Talks with a running quorvex through pipes, the way a coprocess does:
// each write waits for the output it should bring.
class Coprocess {
public:
  explicit Coprocess(const std::vector<std::string> &args) {
    ignore_sigpipe_here();
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) ||
        ::pipe2(err, O_CLOEXEC))
      return;
    pid_ =
        spawn_command(quorvex_command(args), Streams{}, in, out, err, error_);
    to_ = in[1];
    from_ = out[0];
    errors_ = err[0];
  }
  ~Coprocess() {
    if (pid_ > 0)
      finish();
  }

  bool started() const { return pid_ > 0; }
  const std::string &error() const { return error_; }

  void write(const std::string &text) { write_fully(to_, text); }

  // Reads until what arrived since the last call ends as `done` says, and
  // returns it; returns what arrived so far if the output ends first. A
  // minute of silence stands for output that never comes.
  template <typename Done> std::string read_until(Done done) {
    std::string got;
    char buffer[4096];
    while (!done(got)) {
      pollfd p{from_, POLLIN, 0};
      int ready = ::poll(&p, 1, 60000);
      if (ready < 0 && errno == EINTR)
        continue;
      if (ready <= 0)
        break;
      ssize_t n = ::read(from_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  std::string read_through(const std::string &end) {
    return read_until([&end](const std::string &got) {
      return got.size() >= end.size() &&
             got.compare(got.size() - end.size(), end.size(), end) == 0;
    });
  }

  // Ends the input and returns what else the program wrote, its standard
  // error and its status.
  Outcome finish() {
    ::close(to_);
    Outcome o;
    o.out = read_until([](const std::string &) { return false; });
    char buffer[4096];
    for (ssize_t n; (n = ::read(errors_, buffer, sizeof buffer)) > 0;)
      o.err.append(buffer, static_cast<std::size_t>(n));
    ::close(from_);
    ::close(errors_);
    o.status = wait_status(pid_);
    pid_ = -1;
    return o;
  }

private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1, errors_ = -1;
  std::string error_ = "pipe failed"; // why it did not start
};

TEST(Cli, ResultsAndPromptsAppearBeforeTheNextLineIsRead) {
  {
    Coprocess q({"-n", "-f", "-"});
    ASSERT_TRUE(q.started()) << q.error();
    q.write("1+1\n");
    EXPECT_TRUE(same_text("first result", q.read_through("\n"), "2.00000\n"));
    q.write("x*3\n");
    EXPECT_TRUE(same_text("prompt", q.read_through(": "), prompt('x')));
    q.write("2\n");
    EXPECT_TRUE(same_text("second result", q.read_through("\n"), "6.00000\n"));
    Outcome o = q.finish();
    EXPECT_TRUE(same_text("rest", o.out, ""));
    EXPECT_TRUE(same_text("stderr", o.err, ""));
    EXPECT_EQ(o.status, 0);
  }
  {
    Coprocess q({"x+y", "1+"});
    ASSERT_TRUE(q.started()) << q.error();
    EXPECT_TRUE(same_text("prompt", q.read_through(": "), prompt('x')));
    q.write("1\n");
    EXPECT_TRUE(same_text("prompt", q.read_through(": "), prompt('y')));
    q.write("2\n");
    Outcome o = q.finish();
    EXPECT_TRUE(same_text("stdout", o.out,
                          "x+y = 3.00000\nunexpected end of string\n"));
    EXPECT_TRUE(
        same_text("stderr", o.err, "cannot create parse tree for 1+\n"));
    EXPECT_EQ(o.status, 0);
  }
}

// A random formula over the letters a, b, x and y, and for each letter an
// answer that refers only to letters after it, so that the answers end.
struct RandomCase {
  std::string formula;
  std::string answer[4];
};

const char kLetters[] = "abxy";

std::string random_formula(std::mt19937 &rng, int depth) {
  auto pick = [&rng](int n) {
    return static_cast<int>(rng() % static_cast<unsigned>(n));
  };
  if (depth == 0 || pick(4) == 0) {
    switch (pick(5)) {
    case 0:
      return std::to_string(pick(10));
    case 1:
      return std::to_string(pick(5)) + "," + std::to_string(pick(100));
    case 2:
      return std::to_string(1 + pick(9)) + std::string(1, kLetters[pick(4)]);
    default:
      return std::string(1, kLetters[pick(4)]);
    }
  }
  std::string l = random_formula(rng, depth - 1);
  std::string r = random_formula(rng, depth - 1);
  if (pick(8) == 0)
    return "(" + l + "?" + r + ":" + random_formula(rng, depth - 1) + ")";
  const char ops[] = "+-*/^++-*";
  return "(" + l + ops[pick(9)] + r + ")";
}

RandomCase random_case(std::mt19937 &rng) {
  RandomCase c;
  c.formula = random_formula(rng, 4);
  for (int i = 0; i < 4; ++i) {
    int later = 3 - i;
    if (later == 0 || rng() % 2 == 0) {
      c.answer[i] = std::to_string(static_cast<int>(rng() % 19) - 9);
    } else {
      char other = kLetters[static_cast<unsigned>(i + 1) +
                            rng() % static_cast<unsigned>(later)];
      c.answer[i] = std::to_string(1 + rng() % 3) + "*" + other + "+1";
    }
  }
  return c;
}

std::string without_prompts(std::string out) {
  for (const char *l = kLetters; *l; ++l)
    for (std::size_t at; (at = out.find(prompt(*l))) != std::string::npos;)
      out.erase(at, prompt(*l).size());
  return out;
}

// -v for every letter prints what typing the same answers prints, prompts
// aside.
TEST(Cli, GivenValuesMatchTypedAnswers) {
  std::mt19937 rng(2026);
  const int count = under_runner() ? 10 : 80;
  for (int n = 0; n < count; ++n) {
    RandomCase c = random_case(rng);
    SCOPED_TRACE(c.formula);
    Coprocess typed({"-n", "--", c.formula});
    ASSERT_TRUE(typed.started()) << typed.error();
    std::string out;
    for (;;) {
      out += typed.read_until([](const std::string &got) {
        return !got.empty() &&
               (got.back() == '\n' ||
                (got.size() >= 2 && got.compare(got.size() - 2, 2, ": ") == 0));
      });
      if (out.empty() || out.back() == '\n')
        break;
      const char *letter = std::strchr(kLetters, out[out.size() - 3]);
      ASSERT_NE(letter, nullptr) << out;
      typed.write(c.answer[letter - kLetters] + "\n");
    }
    Outcome t = typed.finish();
    std::vector<std::string> args = {"-n"};
    for (int i = 0; i < 4; ++i) {
      args.push_back("-v");
      args.push_back(std::string(1, kLetters[i]) + "=" + c.answer[i]);
    }
    args.push_back("--");
    args.push_back(c.formula);
    Outcome g = run_quorvex(args, "");
    EXPECT_TRUE(same_text("stdout", g.out, without_prompts(out + t.out)));
    EXPECT_TRUE(same_text("stderr", g.err, t.err));
    EXPECT_EQ(g.status, t.status);
  }
}

const std::string kJsonCheck = QUORVEX_JSON_CHECK;

// Checks quorvex's --json output with Python's JSON parser (see the
// script); `file`, when given, is the formula file of the run. Returns
// what the script prints: a number's text and its value's text for each
// object with a number.
testing::AssertionResult valid_json_lines(const std::string &out,
                                          const std::string &file,
                                          std::string *numbers = nullptr) {
  std::vector<std::string> words = {"python3", kJsonCheck};
  if (!file.empty())
    words.push_back(file);
  Outcome o = run_command(words, out, Streams{});
  if (o.status != 0)
    return testing::AssertionFailure()
           << "python3 " << kJsonCheck << " ended with " << o.status << ": "
           << o.err << "on: " << shown(out);
  if (numbers)
    *numbers = o.out;
  return testing::AssertionSuccess();
}

void run_json_table(const std::vector<Case> &table) {
  for (const Case &c : table) {
    SCOPED_TRACE(describe(c.args, c.input));
    Outcome o = run_quorvex(c.args, c.input);
    expect_outcome(o, c);
    EXPECT_TRUE(valid_json_lines(o.out, ""));
  }
}

std::string cannot_parse(const std::string &report, const std::string &term) {
  return report + "\ncannot create parse tree for " + term + "\n";
}

TEST(Cli, JsonWritesOneObjectPerFormula) {
  const std::string two_and_ten =
      R"({"line":1,"formula":"1/4","value":"0.25","number":0.25,"asked":[],"given":[]})"
      "\n"
      R"({"line":2,"formula":"2x+3x","value":"10.00","number":10,"asked":[{"name":"x","answer":"2"}],"given":[]})"
      "\n";
  run_json_table({
      {{"--json", "1+2"},
       "",
       R"({"line":1,"formula":"1+2","value":"3.00000","number":3,"asked":[],"given":[]})"
       "\n",
       "",
       0},
      // -p rounds the value but not the number; -n changes nothing.
      {{"--json", "-p", "2", "1/4", "2x+3x"},
       "2\n",
       two_and_ten,
       prompt('x'),
       0},
      {{"--json", "-n", "-p", "2", "1/4", "2x+3x"},
       "2\n",
       two_and_ten,
       prompt('x'),
       0},
      // The number keeps every digit that -p rounds away from the value.
      {{"-p", "2", "--json", "-n", "1/8", "0-1/8", "2^10"},
       "",
       R"({"line":1,"formula":"1/8","value":"0.12","number":0.125,"asked":[],"given":[]})"
       "\n"
       R"({"line":2,"formula":"0-1/8","value":"-0.12","number":-0.125,"asked":[],"given":[]})"
       "\n"
       R"({"line":3,"formula":"2^10","value":"1024.00","number":1024,"asked":[],"given":[]})"
       "\n",
       "",
       0},
      // JSON has no infinities and no NaN.
      {{"--json", "1/0", "0-1/0", "0/0"},
       "",
       R"({"line":1,"formula":"1/0","value":")" + fmt(two / zero) +
           R"(","number":null,"asked":[],"given":[]})"
           "\n"
           R"({"line":2,"formula":"0-1/0","value":")" +
           fmt(-two / zero) +
           R"(","number":null,"asked":[],"given":[]})"
           "\n"
           R"({"line":3,"formula":"0/0","value":")" +
           fmt(zero / zero) +
           R"(","number":null,"asked":[],"given":[]})"
           "\n",
       "",
       0},
      // Each diagnostic, with its position where it has one; the parser's
      // report goes to standard error, before the usual line.
      {{"--json", "1+", "1+)", "2*3x", "3"},
       "",
       R"({"line":1,"formula":"1+","asked":[],"given":[],"error":{"message":"unexpected end of string","position":null}})"
       "\n"
       R"j({"line":2,"formula":"1+)","asked":[],"given":[],"error":{"message":"syntax error at position 3 near ')'","position":3}})j"
       "\n"
       R"({"line":3,"formula":"2*3x","asked":[],"given":[],"error":{"message":"expecting end at position 4 near 'x'","position":4}})"
       "\n"
       R"({"line":4,"formula":"3","value":"3.00000","number":3,"asked":[],"given":[]})"
       "\n",
       cannot_parse("unexpected end of string", "1+") +
           cannot_parse("syntax error at position 3 near ')'", "1+)") +
           cannot_parse("expecting end at position 4 near 'x'", "2*3x"),
       0},
      {{"--json", "-f", "-"},
       "1 2\0+1\n"s,
       R"({"line":1,"formula":"1 2\u0000+1","asked":[],"given":[],"error":{"message":"unexpected NUL byte at position 3","position":3}})"
       "\n",
       cannot_parse("unexpected NUL byte at position 3", "1 2\0+1"s),
       0},
      // Given up at the end of input: the answers given so far, the reason,
      // and the exit status of a run without --json.
      {{"--json", "b*x+a", "2+3"},
       "4\n",
       R"({"line":1,"formula":"b*x+a","asked":[{"name":"a","answer":"4"}],"given":[],"error":{"message":"cannot read value of variable b","position":null}})"
       "\n"
       R"({"line":2,"formula":"2+3","value":"5.00000","number":5,"asked":[],"given":[]})"
       "\n",
       prompt('a') + prompt('b') + "cannot read value of variable b\n",
       1},
      // A rejected answer is not recorded; its report goes to standard
      // error.
      {{"--json", "x"},
       "(\nx+1\n2\n",
       R"({"line":1,"formula":"x","value":"3.00000","number":3,"asked":[{"name":"x","answer":"x+1"},{"name":"x","answer":"2"}],"given":[]})"
       "\n",
       prompt('x') + "unexpected end of string\ncannot create parse tree\n" +
           prompt('x') + prompt('x'),
       0},
      {{"--json", "-v", "a=1", "-v", "x=y+1", "-v", "x=y+2", "-v", "z=5",
        "b*x+a"},
       "2\n3\n",
       R"({"line":1,"formula":"b*x+a","value":"11.00000","number":11,"asked":[{"name":"b","answer":"2"},{"name":"y","answer":"3"}],"given":[{"name":"a","formula":"1"},{"name":"x","formula":"y+2"}]})"
       "\n",
       prompt('b') + prompt('y'),
       0},
      // -s: the simplified text in place of the value, nothing asked.
      {{"--json", "-s", "-n", "2x+3x", "-v", "x=2", "x*y+x", "1+"},
       "",
       R"({"line":1,"formula":"2x+3x","simplified":"10","asked":[],"given":[{"name":"x","formula":"2"}]})"
       "\n"
       R"({"line":2,"formula":"x*y+x","simplified":"2+2*y","asked":[],"given":[{"name":"x","formula":"2"}]})"
       "\n"
       R"({"line":3,"formula":"1+","asked":[],"given":[],"error":{"message":"unexpected end of string","position":null}})"
       "\n",
       cannot_parse("unexpected end of string", "1+"),
       0},
      {{"--json", "--simplify", "2x+3x", "y/8"},
       "",
       R"({"line":1,"formula":"2x+3x","simplified":"5*x","asked":[],"given":[]})"
       "\n"
       R"({"line":2,"formula":"y/8","simplified":"y/8","asked":[],"given":[]})"
       "\n",
       "",
       0},
      // Empty operands give no object but keep their place.
      {{"--json", "", "1", "", "2"},
       "",
       R"({"line":2,"formula":"1","value":"1.00000","number":1,"asked":[],"given":[]})"
       "\n"
       R"({"line":4,"formula":"2","value":"2.00000","number":2,"asked":[],"given":[]})"
       "\n",
       "",
       0},
      // From standard input, every line read counts, answers too.
      {{"--json", "-f", "-"},
       "\n2x+3x\n\n2\n1+1\n\nx\n",
       R"({"line":2,"formula":"2x+3x","value":"10.00000","number":10,"asked":[{"name":"x","answer":"2"}],"given":[]})"
       "\n"
       R"({"line":5,"formula":"1+1","value":"2.00000","number":2,"asked":[],"given":[]})"
       "\n"
       R"({"line":7,"formula":"x","asked":[],"given":[],"error":{"message":"cannot read value of variable x","position":null}})"
       "\n",
       prompt('x') + "unexpected end of string\ncannot create parse tree\n" +
           prompt('x') + prompt('x') + "cannot read value of variable x\n",
       1},
      // An empty line right after a formula that asked counts once.
      {{"--json", "-f", "-"},
       "x\n5\n\n1\n",
       R"({"line":1,"formula":"x","value":"5.00000","number":5,"asked":[{"name":"x","answer":"5"}],"given":[]})"
       "\n"
       R"({"line":4,"formula":"1","value":"1.00000","number":1,"asked":[],"given":[]})"
       "\n",
       prompt('x'),
       0},
      // Odd bytes: escapes for quotes, backslashes and control characters,
      // well-formed UTF-8 as it is, \ufffd for every ill-formed piece.
      {{"--json", "\"\\", "1\t", "\xc3\xa9", "1+\xff\xfe", "\x1b[1m"},
       "",
       R"({"line":1,"formula":"\"\\","asked":[],"given":[],"error":{"message":"syntax error at position 1 near '\"'","position":1}})"
       "\n"
       R"({"line":2,"formula":"1\t","asked":[],"given":[],"error":{"message":"expecting end at position 2 near '\t'","position":2}})"
       "\n"
       "{\"line\":3,\"formula\":\"\xc3\xa9\",\"asked\":[],\"given\":[],"
       R"("error":{"message":"syntax error at position 1 near '\ufffd'","position":1}})"
       "\n"
       R"({"line":4,"formula":"1+\ufffd\ufffd","asked":[],"given":[],"error":{"message":"syntax error at position 3 near '\ufffd'","position":3}})"
       "\n"
       R"({"line":5,"formula":"\u001b[1m","asked":[],"given":[],"error":{"message":"syntax error at position 1 near '\u001b'","position":1}})"
       "\n",
       cannot_parse("syntax error at position 1 near '\"'", "\"\\") +
           cannot_parse("expecting end at position 2 near '\t'", "1\t") +
           cannot_parse("syntax error at position 1 near '\xc3'", "\xc3\xa9") +
           cannot_parse("syntax error at position 3 near '\xff'",
                        "1+\xff\xfe") +
           cannot_parse("syntax error at position 1 near '\x1b'", "\x1b[1m"),
       0},
      {{"--json", "-f", "-"},
       "1+1\r\n",
       R"({"line":1,"formula":"1+1\r","asked":[],"given":[],"error":{"message":"expecting end at position 4 near '\r'","position":4}})"
       "\n",
       cannot_parse("expecting end at position 4 near '\r'", "1+1\r"),
       0},
  });
  // Faults of the command line are reported as without --json.
  run_table({
      {{"--json", "-p", "x", "1"}, "", "", invalid_precision("x"), 1},
      {{"--json", "-h"}, "", kUsage, "", 1},
  });
}

// Without --json, the same runs write what they always wrote.
TEST(Cli, JsonChangesNothingWithoutIt) {
  run_table({
      {{"-p", "2", "1/4", "2x+3x", "1+"},
       "2\n",
       "1/4 = 0.25\n" + prompt('x') +
           "2x+3x = 10.00\nunexpected end of string\n",
       "cannot create parse tree for 1+\n",
       0},
      {{"-f", "-"},
       "\n2x+3x\n\n2\n",
       prompt('x') + "unexpected end of string\n" + prompt('x') +
           "2x+3x = 10.00000\n",
       "cannot create parse tree\n",
       0},
  });
}

// Whatever bytes the formulas hold, every line is a JSON object that
// Python's parser reads, with the line and the text of its formula, and its
// number reads back to the value it stands beside.
TEST_F(CliFiles, JsonLinesAreValidWhateverTheFormulasHold) {
  std::mt19937 random(21);
  const std::string kPieces[] = {
      "1", "2", "0",  "9",  "+",  "-",  "*",        "/",
      "^", "(", ")",  "E",  "?",  ":",  ",",        ".",
      " ", "x", "\"", "\\", "\t", "\r", "\xc3\xa9", "\xe2\x82\xac"};
  const char *kOperators = "+-*/^";
  std::string content;
  for (int line = 0; line < 400; ++line) {
    if (line % 2) {
      // A formula that parses: numbers of every form between operators.
      std::size_t terms = random() % 4 + 1;
      for (std::size_t i = 0; i < terms; ++i) {
        if (i > 0)
          content += kOperators[random() % 5];
        content += std::to_string(random() % 1000);
        if (random() % 2)
          content += (random() % 2 ? "." : ",") + std::to_string(random());
        if (random() % 4 == 0)
          content += "E" + std::to_string(static_cast<int>(random() % 41) - 20);
      }
    } else {
      std::size_t length = random() % 12;
      for (std::size_t i = 0; i < length; ++i) {
        if (random() % 4 == 0)
          content += static_cast<char>(random() % 256);
        else
          content += kPieces[random() % std::size(kPieces)];
      }
    }
    content += '\n';
  }
  content += "1+1"; // a last line without its line end
  std::string path = write_file("formulas", content);
  Outcome o = run_quorvex({"--json", "-p", "20", "-f", path}, "");
  std::string numbers;
  ASSERT_TRUE(valid_json_lines(o.out, path, &numbers));
  EXPECT_EQ(o.status, 1); // the formulas with an x could not be answered
  // A memory checker computes in double precision, and writes so.
  if (under_runner())
    return;
  std::istringstream pairs(numbers);
  std::string number, value;
  int count = 0;
  while (pairs >> number >> value) {
    SCOPED_TRACE(number + " " + value);
    long double v = std::strtold(number.c_str(), nullptr);
    std::string text(
        static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.20Lf", v)), '\0');
    std::snprintf(&text[0], text.size() + 1, "%.20Lf", v);
    EXPECT_EQ(text, value);
    ++count;
  }
  EXPECT_GT(count, 150);
}

// Answers read from standard input do not count as lines of a file.
TEST_F(CliFiles, JsonLineIsTheLineOfTheFile) {
  std::string path = write_file("formulas", "x\n\n\n2*y\n");
  Outcome o = run_quorvex({"--json", "-f", path}, "5\n\n3\n");
  EXPECT_TRUE(same_text(
      "stdout", o.out,
      R"({"line":1,"formula":"x","value":"5.00000","number":5,"asked":[{"name":"x","answer":"5"}],"given":[]})"
      "\n"
      R"({"line":4,"formula":"2*y","value":"6.00000","number":6,"asked":[{"name":"y","answer":"3"}],"given":[]})"
      "\n"));
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(valid_json_lines(o.out, path));
}

} // namespace
