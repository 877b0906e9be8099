#include "options.h"

#include "reduce.h"
#include "report.h"
#include "streams.h"
#include "walk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <optional>

namespace quorvex {

void print_usage() {
  std::puts("usage: quorvex [OPTIONS] FORMULA...\n"
            "possible options:\n"
            "    -f [FILE]         read folmulas from file\n"
            "    -p [PRECISION]    set the precision of the output\n"
            "    -n                just print results");
}

void print_help() {
  std::fputs(R"(usage: quorvex [OPTIONS] FORMULA...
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
)",
             stdout);
}

namespace {

// A precision is an optional sign and decimal digits, nothing else; its full
// value is clamped to 0..65, so that no large value wraps around.
std::optional<int> parse_precision(const char *text) {
  const char *p = text;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+')
    ++p;
  if (*p == '\0')
    return std::nullopt;
  long value = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9')
      return std::nullopt;
    if (value < 1000)
      value = value * 10 + (*p - '0');
  }
  if (negative)
    return 0;
  return static_cast<int>(value > 65 ? 65 : value);
}

[[noreturn]] void reject_value(const std::string &option, const char *why) {
  std::fprintf(stderr, "%s: -v '%s': %s\n", program_name(), option.c_str(),
               why);
  leave(1);
}

bool is_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

GivenValue given_value(const char *text) {
  GivenValue v{text, nullptr};
  std::size_t equals = v.option.find('=');
  if (equals == std::string::npos)
    reject_value(v.option, "missing '=' between NAME and FORMULA");
  if (equals != 1 || !is_name(v.option[0]))
    reject_value(v.option, "NAME must be one letter, a-z or A-Z");
  // Nothing has been written to standard output yet, so the parser's report
  // becomes part of the option's message.
  std::string report;
  v.tree = parse_reporting(v.option.substr(equals + 1), report);
  if (!v.tree)
    reject_value(v.option, report.c_str());
  return v;
}

// A value that leads back to its own letter, directly or through other
// given values, would be put in again and again: it is refused, naming the
// letters of the cycle. The letters a value brings in are those that remain
// once it is reduced, as for an answer typed at the prompt.
void reject_cycles(const Options &o) {
  std::string needs[128];
  for (int c = 0; c < 128; ++c) {
    if (!o.given.of[c])
      continue;
    TreePtr reduced(copy_tree(o.given.of[c]));
    reduce(reduced.get());
    for (char l : letters_of(reduced.get()))
      if (o.given.of[static_cast<unsigned char>(l)])
        needs[c] += l;
  }
  enum { UNSEEN, ON_PATH, DONE }; // where a letter stands in the walk
  int state[128] = {};
  std::string path;
  // Depth-first over the letters; there are at most 52, so recursion is
  // bounded.
  auto visit = [&](auto &self, char letter) -> void {
    auto c = static_cast<unsigned char>(letter);
    if (state[c] == DONE)
      return;
    if (state[c] == ON_PATH) {
      std::string cycle;
      for (char l : path.substr(path.find(letter)))
        cycle += std::string(1, l) + " -> ";
      cycle += letter;
      // The option that gave the cycle's first letter its value: the last
      // one for that letter.
      const GivenValue *winner = nullptr;
      for (const GivenValue &v : o.values)
        if (v.option[0] == cycle[0])
          winner = &v;
      reject_value(winner->option, ("cycle of values: " + cycle).c_str());
    }
    state[c] = ON_PATH;
    path += letter;
    for (char next : needs[c])
      self(self, next);
    path.pop_back();
    state[c] = DONE;
  };
  for (const GivenValue &v : o.values)
    visit(visit, v.option[0]);
}

} // namespace

std::string letters_of(const Node *root) {
  bool seen[256] = {};
  std::string letters;
  walk<struct LettersTag>(root, [&](const Node *n, Event e, const Node *, int) {
    if (e != ENTER || kind_of(n) != Kind::variable)
      return NEXT;
    auto c = static_cast<unsigned char>(n->data.name);
    if (!seen[c]) {
      seen[c] = true;
      letters += n->data.name;
    }
    return NEXT;
  });
  return letters;
}

Options scan_options(int argc, char **argv) {
  static const option long_options[] = {
      {"help", no_argument, nullptr, 'H'},
      {"version", no_argument, nullptr, 'V'},
      {"var", required_argument, nullptr, 'v'},
      {"simplify", no_argument, nullptr, 's'},
      {"json", no_argument, nullptr, 'J'},
      {nullptr, 0, nullptr, 0}};
  Options o;
  int c;
  while ((c = getopt_long(argc, argv, "f:p:hnv:s", long_options, nullptr)) !=
         -1) {
    switch (c) {
    case 'f':
      o.filename = optarg;
      break;
    case 'p':
      if (std::optional<int> p = parse_precision(optarg))
        o.precision = *p;
      else {
        std::fprintf(stderr, "%s: invalid precision '%s'\n", program_name(),
                     optarg);
        leave(1);
      }
      break;
    case 'n':
      o.just_print = true;
      break;
    case 'v':
      o.values.push_back(given_value(optarg));
      break;
    case 's':
      o.simplify = true;
      break;
    case 'J':
      o.json = true;
      break;
    case 'h':
      print_usage();
      leave(1);
    case 'H':
      print_help();
      leave(0);
    case 'V':
      std::printf("quorvex %s\n", QUORVEX_VERSION);
      leave(0);
    default:
      leave(1);
    }
  }
  for (const GivenValue &v : o.values)
    o.given.of[static_cast<unsigned char>(v.option[0])] = v.tree.get();
  reject_cycles(o);
  return o;
}

} // namespace quorvex
