// The command-line driver: the loop over formulas, result lines and the exit
// status.
#include "eval.h"
#include "grammar.h"
#include "io.h"
#include "json.h"
#include "node.h"
#include "numeral.h"
#include "options.h"
#include "reduce.h"
#include "report.h"
#include "show.h"
#include "streams.h"
#include "substitute.h"
#include "terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <malloc.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvex;

namespace {

class Driver {
public:
  Driver(const Options &o, bool bare) : options_(o), bare_(bare) {
    // FORMULA of the -v option that gives each letter its value: the last
    // one, as for the value itself. Looked up once here, so that a formula
    // costs the same however many -v options there are.
    for (const GivenValue &v : options_.values)
      given_formula_[static_cast<unsigned char>(v.option[0])] =
          std::string_view(v.option).substr(2);
  }

  // Runs one formula through the whole pipeline and prints its result line:
  // its value, or with -s its simplified text; with --json its object
  // instead. `line` is its line in the file, or its place among the
  // operands. A NUL follows `term`, which parse needs.
  void run(std::string_view term, long line) {
    // An empty line asks nothing; the count must not stay the last
    // formula's.
    answer_lines_ = 0;
    if (term.empty())
      return;
    if (options_.json) {
      run_json(term, line);
      return;
    }
    bool letters = false;
    TreePtr tree(parse(term, letters));
    if (!tree) {
      report_unparsed(term);
      return;
    }
    line_.clear();
    long double value = 0;
    if (!letters) {
      // Nothing is asked, and reduction would fold the tree to the value
      // of its sorted form: the sort is done as evaluation reaches each
      // chain, in the one walk that releases the tree. With -s the text
      // of that value is the simplified text.
      value = calculate_sorted_and_delete(tree.release());
      if (options_.simplify)
        line_ += numeral_in_place(value).text;
    } else if (!compute(tree, term, nullptr, value, line_)) {
      // A formula given up with Ctrl-C at the terminal is no failure.
      failed_ = failed_ || !read_interrupted();
      return;
    }
    // The result line, written in its parts once all is asked: the
    // formula unless bare, then the simplified text or the value. Each
    // part is checked as it is written, so that a failed write stops
    // where it stopped when the line was written whole.
    if (!bare_) {
      write_output(term);
      write_output(" = ");
    }
    if (options_.simplify) {
      line_ += '\n';
      write_output(line_);
    } else {
      write_value_line(value, options_.precision, stdout);
      check_output();
    }
  }

  bool failed() const { return failed_; }
  void fail() { failed_ = true; }
  // The lines of standard input that the last formula read as answers.
  long answer_lines() const { return answer_lines_; }

private:
  static void write_output(std::string_view text) {
    write_text(text, stdout);
    check_output();
  }

  bool holds_given_letter(const Node *root) const {
    for (char l : letters_of(root))
      if (options_.given.of[static_cast<unsigned char>(l)])
        return true;
    return false;
  }

  void report_unparsed(std::string_view term) {
    std::fputs("cannot create parse tree for ", stderr);
    write_text(term, stderr);
    std::fputc('\n', stderr);
  }

  // The pipeline after parsing: the value, or with -s the simplified text
  // appended to `simplified`. False when input ended before an answer was
  // given, or Ctrl-C at the terminal gave the formula up. The tree is
  // released once its value is taken.
  bool compute(TreePtr &tree, std::string_view term, Transcript *transcript,
               long double &value, std::string &simplified) {
    Node *root = tree.get();
    Reduced told;
    reduce(root, told);
    if (options_.simplify) {
      // Nothing is asked; only the given values go in, and only a tree
      // they changed is reduced again.
      if (!options_.values.empty() && holds_given_letter(root)) {
        replace_variables(&root, nullptr, &options_.given, transcript);
        reduce(root);
      }
      simplified += normal_text_of(root);
      return true;
    }
    return ask_and_calculate(tree, told, term, stdin, &options_.given,
                             transcript, value);
  }

  // The same pipeline, with the result as one JSON object a line. Standard
  // output holds nothing else: the parser's report and the prompts go to
  // standard error.
  void run_json(std::string_view term, long line) {
    Transcript transcript;
    transcript.out = stderr;
    JsonRecord record;
    record.line = line;
    record.formula = term;
    std::string report, value;
    simplified_.clear();
    TreePtr tree = parse_reporting(std::string(term), report);
    if (!tree) {
      write_text(report + '\n', stderr);
      report_unparsed(term);
      record.message = report;
      record.position = report_position(report);
    } else if (!compute(tree, term, &transcript, record.number, simplified_)) {
      failed_ = true;
      record.message = transcript.failure;
    } else if (options_.simplify) {
      record.outcome = JsonRecord::SIMPLIFIED;
      record.simplified = simplified_;
    } else {
      record.outcome = JsonRecord::RESULT;
      append_value(value, record.number, options_.precision);
      record.value = value;
    }
    answer_lines_ = transcript.lines;
    for (const Transcript::Answer &a : transcript.asked)
      record.asked.push_back({a.name, a.text});
    for (char letter : transcript.given)
      record.given.push_back(
          {letter, given_formula_[static_cast<unsigned char>(letter)]});
    line_.clear();
    append_json_record(line_, record);
    write_text(line_, stdout);
    check_output();
  }

  const Options &options_;
  bool bare_;
  bool failed_ = false;
  long answer_lines_ = 0;
  std::string line_; // a result line's text, kept to spare an allocation
  std::string simplified_;
  std::string_view given_formula_[128] = {}; // by letter
};

// Formulas from a pipe, a FIFO or a terminal may come from someone who waits
// for each result before writing the next formula; only a regular file may
// be read ahead of the output.
bool read_ahead(std::FILE *file) {
  struct stat s;
  return ::fstat(::fileno(file), &s) == 0 && S_ISREG(s.st_mode);
}

// The results of a regular file are not awaited line by line, as those of
// formulas sent through a pipe may be: unless they go to a terminal, which
// keeps its lines, they are written in blocks as large as the file's are
// read, where the 4 KiB that a pipe or a file gets by default took sixteen
// times the writes. The bytes, and where a failed write stops them, are
// the same. A stream's buffer may only be set before its first use: this
// runs before the first formula, and whatever writes before then, to
// standard output or to standard error (which flushes standard output
// first), ends the run.
void write_in_blocks() {
  static char block[64 * 1024];
  if (!::isatty(STDOUT_FILENO))
    std::setvbuf(stdout, block, _IOFBF, sizeof block);
}

// Reads the next formula typed at the terminal, after a prompt of its own;
// false at Ctrl-D on an empty line or at quit or exit as the whole line.
// Ctrl-C abandons the line, and the formula prompt comes again. Anywhere
// else quit and exit are formulas like any other.
bool read_formula(std::string &line) {
  static const char kPrompt[] = "> ";
  for (;;) {
    Read read = read_prompted(stdin, stdout, kPrompt, sizeof kPrompt - 1, line);
    if (read == READ_END)
      return false;
    if (read == READ_LINE)
      return line != "quit" && line != "exit";
  }
}

void run_file(const Options &o, Driver &driver) {
  bool from_stdin = std::strcmp(o.filename, "-") == 0;
  std::FILE *file = from_stdin ? stdin : std::fopen(o.filename, "r");
  if (!file)
    die("fopen");
  bool ahead = read_ahead(file);
  // With --json standard output holds JSON alone, so no prompt goes there.
  bool session =
      from_stdin && !o.json && start_terminal(INTERRUPT_ABANDONS_LINE);
  // A file of formulas alone is read in blocks.
  if (ahead && !from_stdin) {
    write_in_blocks();
    // The reader reads in blocks of its own: stdio's buffer only split each
    // read in two, the whole 4 KiB units straight into the block and the
    // rest through the buffer and a copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
    LineReader reader(file);
    long number = 0;
    for (std::string_view line; reader.next(line);)
      driver.run(line, ++number);
  } else {
    std::string line;
    // Lines are counted as they are read from the stream, so that with -f
    // - the answers read from it count too.
    long number = 0;
    for (;;) {
      if (!ahead)
        flush_output();
      if (session ? !read_formula(line) : !read_line(file, line))
        break;
      driver.run(line, ++number);
      if (from_stdin)
        number += driver.answer_lines();
    }
  }
  // A read error must not pass for the end of the file.
  if (std::ferror(file)) {
    std::perror(o.filename);
    driver.fail();
  }
  if (!from_stdin)
    std::fclose(file);
}

[[noreturn]] void run(int argc, char **argv) {
  setup_standard_streams(argv[0]);
  if (argc == 1) {
    print_usage();
    leave(0);
  }
  Options o = scan_options(argc, argv);
  bool bare = o.just_print || (argc == 2 && !o.filename);
  Driver driver(o, bare);
  // Answers typed at the terminal are edited lines too; Ctrl-C there ends
  // the run, as it does anywhere outside a session.
  if (!o.filename || std::strcmp(o.filename, "-") != 0)
    start_terminal(INTERRUPT_ENDS_RUN);
  if (o.filename) {
    run_file(o, driver);
  } else {
    for (int i = optind; i < argc; ++i)
      driver.run(argv[i], i - optind + 1);
  }
  leave(driver.failed() ? 1 : 0);
}

} // namespace

int main(int argc, char **argv) {
  // A huge formula's working buffers come and go at every stage. Taken
  // from the heap and kept there, rather than mapped and unmapped each
  // time, they reuse memory that is already paged in.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  try {
    run(argc, argv);
  } catch (const std::bad_alloc &) {
    errno = ENOMEM;
    die("malloc");
  }
}
