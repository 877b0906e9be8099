// The command-line driver: the loop over formulas, result lines and the exit
// status.
#include "eval.h"
#include "grammar.h"
#include "io.h"
#include "node.h"
#include "options.h"
#include "reduce.h"
#include "show.h"
#include "streams.h"
#include "substitute.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/stat.h>

using namespace quorvex;

namespace {

void write_text(const std::string &text, std::FILE *to) {
  std::fwrite(text.data(), 1, text.size(), to);
}

class Driver {
public:
  Driver(const Options &o, bool bare) : options_(o), bare_(bare) {}

  // Runs one formula through the whole pipeline and prints its result line:
  // its value, or with -s its simplified text.
  void run(const std::string &term) {
    if (term.empty())
      return;
    TreePtr tree(parse(term));
    if (!tree) {
      std::fputs("cannot create parse tree for ", stderr);
      write_text(term, stderr);
      std::fputc('\n', stderr);
      return;
    }
    reduce(tree.get());
    Node *root = tree.get();
    line_.clear();
    if (!bare_) {
      line_ += term;
      line_ += " = ";
    }
    if (options_.simplify) {
      // Nothing is asked; only the given values go in, and only a tree
      // they changed is reduced again.
      if (holds_given_letter(root)) {
        replace_variables(&root, nullptr, &options_.given);
        reduce(root);
      }
      line_ += show_formula(root);
    } else {
      if (!replace_variables(&root, stdin, &options_.given)) {
        failed_ = true;
        return;
      }
      reduce(root);
      append_value(line_, calculate_parse_tree(root), options_.precision);
    }
    line_ += '\n';
    write_text(line_, stdout);
    check_output();
  }

  bool failed() const { return failed_; }
  void fail() { failed_ = true; }

private:
  bool holds_given_letter(const Node *root) const {
    for (char l : letters_of(root))
      if (options_.given.of[static_cast<unsigned char>(l)])
        return true;
    return false;
  }

  const Options &options_;
  bool bare_;
  bool failed_ = false;
  std::string line_; // the result line, kept to spare an allocation each
};

// Formulas from a pipe, a FIFO or a terminal may come from someone who waits
// for each result before writing the next formula; only a regular file may
// be read ahead of the output.
bool read_ahead(std::FILE *file) {
  struct stat s;
  return ::fstat(::fileno(file), &s) == 0 && S_ISREG(s.st_mode);
}

void run_file(const Options &o, Driver &driver) {
  bool from_stdin = std::strcmp(o.filename, "-") == 0;
  std::FILE *file = from_stdin ? stdin : std::fopen(o.filename, "r");
  if (!file)
    die("fopen");
  bool ahead = read_ahead(file);
  std::string line;
  for (;;) {
    if (!ahead)
      flush_output();
    if (!read_line(file, line))
      break;
    driver.run(line);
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
  if (o.filename) {
    run_file(o, driver);
  } else {
    for (int i = optind; i < argc; ++i)
      driver.run(argv[i]);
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
