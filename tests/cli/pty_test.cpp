// End-to-end tests at a terminal: quorvex runs on a pseudo-terminal, the
// test types keys into it and reads what a person would see. Every session
// has a temporary HOME of its own, so that its history is the test's.
#include "runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace std::string_literals;

const std::string kBin = QUORVEX_BIN;

constexpr bool kEditing = QUORVEX_LIBEDIT;

// Keys as a terminal sends them.
const std::string kUp = "\033[A", kLeft = "\033[D", kHome = "\033[H",
                  kEnd = "\033[F", kDelete = "\033[3~", kBackspace = "\177",
                  kCtrlA = "\001", kCtrlC = "\003", kCtrlD = "\004",
                  kCtrlE = "\005", kCtrlK = "\013", kCtrlR = "\022",
                  kCtrlU = "\025", kCtrlW = "\027";

// Long enough for a memory checker to start the program.
constexpr int kPatienceMs = 60000;

std::string history_header() { return "_HiStOrY_V2_\n"; }

// Shows control bytes, so that a transcript in a failure message reads.
std::string visible(const std::string &s) {
  std::string r;
  for (char byte : s) {
    auto c = static_cast<unsigned char>(byte);
    if (c == '\n')
      r += "\\n\n";
    else if (c < 32 || c == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      r += hex;
    } else
      r += static_cast<char>(c);
  }
  return r;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// One run of quorvex whose controlling terminal is a pseudo-terminal. The
// test keeps the terminal's other side open too, so that it can see the
// modes the program leaves behind.
class Terminal {
public:
  struct Setup {
    std::vector<std::string> args;
    std::vector<std::string> env; // NAME=VALUE put in, or NAME to remove
    int stdin_fd = -1;            // standard input from here, not the terminal
    int stdout_fd = -1;           // standard output to here
  };

  explicit Terminal(const Setup &setup) {
    std::vector<std::string> words = runner_words();
    words.push_back(kBin);
    words.insert(words.end(), setup.args.begin(), setup.args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
      argv.push_back(&w[0]);
    argv.push_back(nullptr);
    std::vector<std::string> env = environment(setup.env);
    std::vector<char *> envp;
    for (std::string &e : env)
      envp.push_back(&e[0]);
    envp.push_back(nullptr);

    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      error_ = "openpty: "s + std::strerror(errno);
      return;
    }
    ::tcgetattr(slave_, &initial_);
    // A terminal that cannot move the cursor has its lines read plainly.
    bool dumb = std::find(env.begin(), env.end(), "TERM=dumb") != env.end();
    edits_ = kEditing && !dumb && setup.stdin_fd < 0 && setup.stdout_fd < 0;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::dup2(setup.stdin_fd >= 0 ? setup.stdin_fd : slave_, 0);
      ::dup2(setup.stdout_fd >= 0 ? setup.stdout_fd : slave_, 1);
      ::dup2(slave_, 2);
      ::close(master_);
      ::close(slave_);
      ::signal(SIGINT, SIG_DFL);
      ::execvpe(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (pid_ < 0)
      error_ = "fork: "s + std::strerror(errno);
  }
  ~Terminal() {
    if (pid_ > 0 && !finished_) {
      ::kill(pid_, SIGKILL);
      wait_status(pid_);
    }
    if (master_ >= 0)
      ::close(master_);
    if (slave_ >= 0)
      ::close(slave_);
  }
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  const std::string &error() const { return error_; }
  const std::string &output() const { return output_; }

  // Waits until `text` appears after what earlier calls found. A program
  // that has ended fails it at once, with what it wrote.
  testing::AssertionResult expect(const std::string &text) {
    for (int waited = 0;; waited += 50) {
      std::size_t at = output_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return testing::AssertionSuccess();
      }
      bool gone = ended();
      if (gone)
        while (read_some(0)) {
        }
      if (gone && output_.find(text, seen_) != std::string::npos)
        continue;
      if (gone || waited >= kPatienceMs || !read_some(50))
        return testing::AssertionFailure()
               << "no " << visible(text) << " after byte " << seen_ << ending()
               << " of:\n"
               << visible(output_);
    }
  }

  // Waits for a prompt and, where lines are edited, for the editor to take
  // the keys: it shows the prompt a moment before it switches the terminal
  // out of its line mode, and keys typed before would be taken by the
  // terminal's own line discipline.
  testing::AssertionResult prompt(const std::string &text) {
    testing::AssertionResult seen = expect(text);
    if (!seen || !edits_)
      return seen;
    for (int waited = 0; waited < kPatienceMs && !ended(); waited += 10) {
      termios now{};
      if (::tcgetattr(slave_, &now) == 0 && !(now.c_lflag & ICANON))
        return seen;
      read_some(10);
    }
    return testing::AssertionFailure()
           << "the editor did not start" << ending();
  }

  void type(const std::string &keys) { write_fully(master_, keys); }

  // Waits for the end of the program and returns its status as run_quorvex
  // does, or -1 when it does not end.
  int finish() {
    for (int waited = 0; waited < kPatienceMs; waited += 50) {
      if (ended()) {
        while (read_some(0)) {
        }
        return status_;
      }
      read_some(50);
    }
    return -1;
  }

  // The terminal's modes are those it had before the program started.
  testing::AssertionResult modes_restored() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    if (now.c_lflag == initial_.c_lflag && now.c_iflag == initial_.c_iflag &&
        now.c_oflag == initial_.c_oflag)
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the terminal's modes changed";
  }

private:
  static std::vector<std::string>
  environment(const std::vector<std::string> &changes) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
      env.push_back(*e);
    for (const std::string &change : changes) {
      std::string name = change.substr(0, change.find('=')) + "=";
      std::vector<std::string> kept;
      for (const std::string &e : env)
        if (e.compare(0, name.size(), name) != 0)
          kept.push_back(e);
      env.swap(kept);
      if (change.find('=') != std::string::npos)
        env.push_back(change);
    }
    return env;
  }

  // Whether the program has ended; its status is kept for finish().
  bool ended() {
    int status;
    if (!finished_ && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      finished_ = true;
      status_ = status_of(status);
    }
    return finished_;
  }

  // How the program ended, for a failure message; empty while it runs.
  std::string ending() const {
    return finished_ ? " (the program ended with status " +
                           std::to_string(status_) + ")"
                     : "";
  }

  // Reads what is there within `ms` milliseconds; false once nothing more
  // can come.
  bool read_some(int ms) {
    pollfd p{master_, POLLIN, 0};
    int ready = ::poll(&p, 1, ms);
    if (ready < 0)
      return errno == EINTR;
    if (ready == 0)
      return ms > 0;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0)
      return n < 0 && errno == EINTR;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool finished_ = false;
  int status_ = -1;
  bool edits_ = false;
  termios initial_{};
  std::string output_;
  std::size_t seen_ = 0;
  std::string error_;
};

class TerminalSession : public testing::Test {
protected:
  void SetUp() override {
    home_ = make_temporary_directory("quorvex-pty");
    ASSERT_NE(home_, "") << std::strerror(errno);
  }
  void TearDown() override { remove_directory(home_); }

  // The environment of a person at a terminal whose home is the test's.
  Terminal::Setup setup(std::vector<std::string> args,
                        std::vector<std::string> env = {}) {
    std::vector<std::string> all = {"HOME=" + home_, "TERM=xterm",
                                    "XDG_STATE_HOME", "QUORVEX_HISTORY",
                                    "EDITRC"};
    all.insert(all.end(), env.begin(), env.end());
    return {std::move(args), std::move(all)};
  }
  std::string default_history() const {
    return home_ + "/.local/state/quorvex/history";
  }
  bool exists(const std::string &path) const {
    struct stat s;
    return ::stat(path.c_str(), &s) == 0;
  }

  std::string home_;
};

// What the test waits to see on the terminal, and then types: a prompt
// and the keys for it, or with nothing to type, a result to expect.
struct Exchange {
  std::string seen;
  std::string typed;
};

void converse(Terminal &t, const std::vector<Exchange> &exchanges) {
  for (const Exchange &e : exchanges) {
    SCOPED_TRACE(visible(e.seen) + " then " + visible(e.typed));
    if (e.typed.empty()) {
      ASSERT_TRUE(t.expect(e.seen));
    } else {
      ASSERT_TRUE(t.prompt(e.seen));
      t.type(e.typed);
    }
  }
}

// Ends a session of -f - with Ctrl-D at the formula prompt, which ends it
// with status 0 and the terminal as it was.
void end_session(Terminal &t) {
  ASSERT_TRUE(t.prompt("> "));
  t.type(kCtrlD);
  EXPECT_EQ(t.finish(), 0) << visible(t.output());
  EXPECT_TRUE(t.modes_restored());
}

// A session of -f - that types each line after its prompt and expects
// each result.
struct Step {
  std::string keys;   // typed after the formula prompt
  std::string result; // then seen on the terminal
};

void run_session(Terminal &t, const std::vector<Step> &steps) {
  std::vector<Exchange> exchanges;
  for (const Step &s : steps) {
    exchanges.push_back({"> ", s.keys});
    exchanges.push_back({s.result, ""});
  }
  converse(t, exchanges);
  end_session(t);
}

TEST_F(TerminalSession, UpRecallsTheLastFormula) {
  if (!kEditing)
    GTEST_SKIP() << "built without libedit";
  Terminal t(setup({"-f", "-"}));
  ASSERT_EQ(t.error(), "");
  run_session(t, {{"1+2\r", "1+2 = 3.00000\r\n"},
                  {"7*6\r", "7*6 = 42.00000\r\n"},
                  {kUp + kUp + "\r", "1+2 = 3.00000\r\n"},
                  {kUp + "\r", "1+2 = 3.00000\r\n"}});
}

TEST_F(TerminalSession, EditsWithinTheLine) {
  if (!kEditing)
    GTEST_SKIP() << "built without libedit";
  Terminal t(setup({"-f", "-"}));
  ASSERT_EQ(t.error(), "");
  run_session(t,
              {
                  {"1+3" + kLeft + kLeft + "9\r", "19+3 = 22.00000\r\n"},
                  {"23+4" + kCtrlA + kCtrlK + "1" + kCtrlE + "+5\r",
                   "1+5 = 6.00000\r\n"},
                  {"9+9 8" + kCtrlW + kCtrlU + " 2+2" + kCtrlA + kDelete + "\r",
                   "2+2 = 4.00000\r\n"},
                  {"5" + kHome + "1" + kEnd + "0\r", "150 = 150.00000\r\n"},
                  {"2*8" + kBackspace + "4\r", "2*4 = 8.00000\r\n"},
                  // Ctrl-R finds the earlier line that holds what is typed.
                  {kCtrlR + "19\r", "19+3 = 22.00000\r\n"},
              });
}

// What is typed is what the formula holds, in the user's encoding, as
// when it is read from a file: the parser, not the editor, rejects it.
TEST_F(TerminalSession, TakesCharactersOfSeveralBytes) {
  if (!kEditing)
    GTEST_SKIP() << "built without libedit";
  Terminal t(setup({"-f", "-"}, {"LC_ALL=C.UTF-8"}));
  ASSERT_EQ(t.error(), "");
  run_session(t, {{"\u20ac+1\r", "syntax error at position 1 near '\xe2'\r\n"
                                 "cannot create parse tree for \u20ac+1\r\n"}});
}

TEST_F(TerminalSession, CorrectsAnAnswerAtAVariablePrompt) {
  Terminal t(setup({"-f", "-"}));
  ASSERT_EQ(t.error(), "");
  converse(t, {{"> ", "2x\r"},
               {"value of variable x: ", "5" + kBackspace + "3\r"},
               {"2x = 6.00000\r\n", ""}});
  if (kEditing) {
    // The answer is in the history too, the corrected one, before the
    // formula that asks.
    converse(t, {{"> ", "x+1\r"},
                 {"value of variable x: ", kUp + kUp + "\r"},
                 {"x+1 = 4.00000\r\n", ""}});
  }
  end_session(t);
}

TEST_F(TerminalSession, CtrlCAbandonsTheLineOrTheFormula) {
  Terminal t(setup({"-f", "-"}));
  ASSERT_EQ(t.error(), "");
  converse(t, {{"> ", "2+"},
               {"2+", kCtrlC},
               {"\r\n> ", "1+1\r"},
               {"1+1 = 2.00000\r\n", ""},
               {"> ", "x*y\r"},
               {"value of variable x: ", "4\r"},
               {"value of variable y: ", "12" + kCtrlC},
               {"\r\n> ", "3*3\r"},
               {"3*3 = 9.00000\r\n", ""}});
  end_session(t);
  // Neither the abandoned line nor the formula left a message or a result.
  EXPECT_EQ(t.output().find("cannot"), std::string::npos) << t.output();
  EXPECT_EQ(t.output().find("x*y ="), std::string::npos) << t.output();
}

// Lines read plainly, as without libedit: a last line that Ctrl-D hands
// over without a newline is computed, and the second Ctrl-D, the end of
// the input, ends the session at once, as the end of a file would.
TEST_F(TerminalSession, PlainLastLineWithoutNewlineEndsTheSession) {
  Terminal t(setup({"-f", "-"}, {"TERM=dumb"}));
  ASSERT_EQ(t.error(), "");
  converse(t, {{"> ", "1+1\r"},
               {"1+1 = 2.00000\r\n", ""},
               {"> ", "12" + kCtrlD + kCtrlD},
               {"12 = 12.00000\r\n", ""}});
  EXPECT_EQ(t.finish(), 0) << visible(t.output());
  EXPECT_TRUE(t.modes_restored());
}

TEST_F(TerminalSession, CtrlDOrQuitEndsTheSession) {
  const struct {
    std::string formula; // typed first, when not empty
    std::string keys;    // then typed at the prompt that follows
    int status;
  } kCases[] = {
      {"", kCtrlD, 0},
      {"", "quit\r", 0},
      {"", "exit\r", 0},
      {"1+1\r", kCtrlD, 0},
      // At a variable prompt the input ends while a value is awaited.
      {"2y\r", kCtrlD, 1},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(visible(c.formula + c.keys));
    Terminal t(setup({"-f", "-"}));
    ASSERT_EQ(t.error(), "");
    ASSERT_TRUE(t.prompt("> "));
    if (!c.formula.empty()) {
      t.type(c.formula);
      ASSERT_TRUE(t.prompt(c.status == 0 ? "> " : "value of variable y: "));
    }
    t.type(c.keys);
    EXPECT_EQ(t.finish(), c.status) << visible(t.output());
    EXPECT_TRUE(t.modes_restored());
    if (c.status != 0) {
      EXPECT_TRUE(t.expect("cannot read value of variable y\r\n"));
    }
  }
}

TEST_F(TerminalSession, CtrlCEndsTheOneShotForm) {
  for (const char *formula : {"x", "x+y"}) {
    SCOPED_TRACE(formula);
    Terminal t(setup({formula}));
    ASSERT_EQ(t.error(), "");
    ASSERT_TRUE(t.prompt("value of variable x: "));
    t.type("1" + kCtrlC);
    EXPECT_EQ(t.finish(), 128 + SIGINT) << visible(t.output());
    EXPECT_TRUE(t.modes_restored());
  }
}

TEST_F(TerminalSession, AnswersInTheOneShotForm) {
  Terminal t(setup({"-p", "1", "x*y"}));
  ASSERT_EQ(t.error(), "");
  converse(t, {{"value of variable x: ", "2\r"},
               {"value of variable y: ", "3\r"},
               {"x*y = 6.0\r\n", ""}});
  EXPECT_EQ(t.finish(), 0);
  // The formula prompt belongs to -f - alone.
  EXPECT_EQ(t.output().find("> "), std::string::npos) << t.output();
}

TEST_F(TerminalSession, KeepsTheHistoryAcrossSessions) {
  if (!kEditing)
    GTEST_SKIP() << "built without libedit";
  const struct {
    std::vector<std::string> env;
    std::string file; // below HOME
  } kCases[] = {
      {{}, "/.local/state/quorvex/history"},
      {{"XDG_STATE_HOME=" + home_ + "/state"}, "/state/quorvex/history"},
      {{"QUORVEX_HISTORY=" + home_ + "/mine"}, "/mine"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.file);
    std::string file = home_ + c.file;
    {
      Terminal t(setup({"-f", "-"}, c.env));
      ASSERT_EQ(t.error(), "");
      run_session(t, {{"7*6\r", "7*6 = 42.00000\r\n"},
                      {"2^10\r", "2^10 = 1024.00000\r\n"},
                      {"2^10\r", "2^10 = 1024.00000\r\n"}});
    }
    EXPECT_EQ(read_file(file), history_header() + "7*6\n2^10\n");
    struct stat s;
    ASSERT_EQ(::stat(file.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    Terminal t(setup({"-f", "-"}, c.env));
    ASSERT_EQ(t.error(), "");
    run_session(t, {{kUp + kUp + "\r", "7*6 = 42.00000\r\n"}});
    EXPECT_EQ(read_file(file), history_header() + "7*6\n2^10\n7*6\n");
  }
}

// A history kept elsewhere behind a symbolic link is written there, and the
// link stays.
TEST_F(TerminalSession, WritesAHistoryThatIsALinkWhereItPoints) {
  if (!kEditing)
    GTEST_SKIP() << "built without libedit";
  ASSERT_EQ(::mkdir((home_ + "/dots").c_str(), 0700), 0);
  std::string target = home_ + "/dots/history", link = home_ + "/history";
  std::ofstream(target, std::ios::binary) << history_header() << "9*9\n";
  ASSERT_EQ(::symlink("dots/history", link.c_str()), 0);
  Terminal t(setup({"-f", "-"}, {"QUORVEX_HISTORY=" + link}));
  ASSERT_EQ(t.error(), "");
  run_session(t, {{kUp + "+1\r", "9*9+1 = 82.00000\r\n"}});
  struct stat s;
  ASSERT_EQ(::lstat(link.c_str(), &s), 0);
  EXPECT_TRUE(S_ISLNK(s.st_mode));
  EXPECT_EQ(read_file(target), history_header() + "9*9\n9*9+1\n");
}

TEST_F(TerminalSession, HistoryKeepsTheLastThousandLines) {
  if (!kEditing)
    GTEST_SKIP() << "built without libedit";
  std::string file = home_ + "/history";
  std::string old = history_header();
  for (int i = 0; i < 1500; ++i)
    old += std::to_string(i) + "\n";
  std::ofstream(file, std::ios::binary) << old;
  Terminal t(setup({"-f", "-"}, {"QUORVEX_HISTORY=" + file}));
  ASSERT_EQ(t.error(), "");
  run_session(t, {{kUp + "\r", "1499 = 1499.00000\r\n"},
                  {"1+1\r", "1+1 = 2.00000\r\n"}});
  std::string want = history_header();
  for (int i = 501; i < 1500; ++i)
    want += std::to_string(i) + "\n";
  want += "1+1\n";
  EXPECT_EQ(read_file(file), want);
}

TEST_F(TerminalSession, SaysOnceThatTheHistoryCannotBeSaved) {
  if (!kEditing)
    GTEST_SKIP() << "built without libedit";
  // A regular file where the history's directory should be.
  std::ofstream(home_ + "/file") << "";
  std::string file = home_ + "/file/history";
  Terminal t(setup({"-f", "-"}, {"QUORVEX_HISTORY=" + file}));
  ASSERT_EQ(t.error(), "");
  run_session(t, {{"1+1\r", "1+1 = 2.00000\r\n"},
                  {"2+2\r", "2+2 = 4.00000\r\n"},
                  {kUp + kUp + "\r", "1+1 = 2.00000\r\n"}});
  std::string message =
      kBin + ": cannot save the history in " + file + ": Not a directory\r\n";
  std::size_t at = t.output().find(message);
  EXPECT_NE(at, std::string::npos) << visible(t.output());
  EXPECT_EQ(t.output().find(message, at + 1), std::string::npos);
}

TEST_F(TerminalSession, LeavesAFileThatIsNoHistoryAlone) {
  if (!kEditing)
    GTEST_SKIP() << "built without libedit";
  std::string file = home_ + "/notes";
  std::ofstream(file, std::ios::binary) << "1+1\nshopping\n";
  Terminal t(setup({"-f", "-"}, {"QUORVEX_HISTORY=" + file}));
  ASSERT_EQ(t.error(), "");
  converse(t,
           {{kBin + ": " + file + " is not a history; it is left as it is\r\n",
             ""}});
  run_session(
      t, {{"2+2\r", "2+2 = 4.00000\r\n"}, {kUp + "\r", "2+2 = 4.00000\r\n"}});
  EXPECT_EQ(read_file(file), "1+1\nshopping\n");
}

// A file that is there but cannot be read is not replaced either: its lines
// would be lost.
TEST_F(TerminalSession, LeavesAHistoryThatCannotBeReadAlone) {
  if (!kEditing)
    GTEST_SKIP() << "built without libedit";
  const struct {
    const char *name;
    bool readable_by_root;
    const char *reason;
  } kCases[] = {
      {"loop", true, "Too many levels of symbolic links"},
      {"locked", false, "Permission denied"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    if (!c.readable_by_root && ::geteuid() == 0)
      continue; // nothing is locked against root
    std::string file = home_ + "/" + c.name;
    if (c.readable_by_root) {
      ASSERT_EQ(::symlink(c.name, file.c_str()), 0);
    } else {
      std::ofstream(file, std::ios::binary) << history_header() << "9*9\n";
      ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    }
    Terminal t(setup({"-f", "-"}, {"QUORVEX_HISTORY=" + file}));
    ASSERT_EQ(t.error(), "");
    converse(t, {{kBin + ": cannot read the history in " + file + ": " +
                      c.reason + "\r\n",
                  ""}});
    run_session(
        t, {{"2+2\r", "2+2 = 4.00000\r\n"}, {kUp + "\r", "2+2 = 4.00000\r\n"}});
    struct stat s;
    ASSERT_EQ(::lstat(file.c_str(), &s), 0);
    if (c.readable_by_root) {
      EXPECT_TRUE(S_ISLNK(s.st_mode));
    } else {
      ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
      EXPECT_EQ(read_file(file), history_header() + "9*9\n");
    }
  }
}

TEST_F(TerminalSession, EmptyQuorvexHistoryKeepsNone) {
  Terminal t(setup({"-f", "-"}, {"QUORVEX_HISTORY="}));
  ASSERT_EQ(t.error(), "");
  run_session(t, {{"1+1\r", "1+1 = 2.00000\r\n"}});
  EXPECT_FALSE(exists(home_ + "/.local")) << "a history was written";
}

// Only a terminal on both sides makes a session: with either stream
// elsewhere every byte is as it always was, and no history is read or
// written.
TEST_F(TerminalSession, InputOrOutputElsewhereReadsAsAlways) {
  std::string history = home_ + "/history";
  std::ofstream(history, std::ios::binary) << history_header() << "9*9\n";
  std::string input = home_ + "/input";
  std::ofstream(input, std::ios::binary) << "1+1\n2x\n3\n" << kUp << "\n";
  int in = ::open(input.c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  {
    Terminal::Setup from_file =
        setup({"-f", "-"}, {"QUORVEX_HISTORY=" + history});
    from_file.stdin_fd = in;
    Terminal t(from_file);
    ASSERT_EQ(t.error(), "");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.output(), "1+1 = 2.00000\r\nvalue of variable x: "
                          "2x = 6.00000\r\n"
                          "syntax error at position 1 near '\033'\r\n"
                          "cannot create parse tree for \033[A\r\n");
  }
  ::close(in);
  {
    // From a pipe, with the history where it would be by default.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    write_fully(ends[1], "1+1\n2x\n3\n");
    ::close(ends[1]);
    Terminal::Setup from_pipe = setup({"-f", "-"});
    from_pipe.stdin_fd = ends[0];
    Terminal t(from_pipe);
    ::close(ends[0]);
    ASSERT_EQ(t.error(), "");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.output(),
              "1+1 = 2.00000\r\nvalue of variable x: 2x = 6.00000\r\n");
    EXPECT_FALSE(exists(home_ + "/.local")) << "a history was written";
  }
  std::string output = home_ + "/output";
  int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(out, 0);
  {
    Terminal::Setup to_file = setup({"x"}, {"QUORVEX_HISTORY=" + history});
    to_file.stdout_fd = out;
    Terminal t(to_file);
    ASSERT_EQ(t.error(), "");
    // The terminal echoes what is typed; nothing else is written to it.
    t.type("3\n");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.output(), "3\r\n");
  }
  ::close(out);
  EXPECT_EQ(read_file(output), "value of variable x: 3.00000\n");
  EXPECT_EQ(read_file(history), history_header() + "9*9\n");
}

} // namespace
