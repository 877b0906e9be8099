// Runs the program's pipeline and the reference's side by side on one small
// formula and its answers, and stops at the first difference in what they
// build or print: the parser's diagnostics, its tree and that tree's value,
// the tree after the first reduction, the prompts and messages of the
// substitution, the tree after the second reduction, the result line and the
// value's bits. The first line of the input is the formula, every further
// line an answer.

#include "answers.h"
#include "eval.h"
#include "grammar.h"
#include "io.h"
#include "node.h"
#include "reduce.h"
#include "reference.h"
#include "substitute.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>

namespace {

using namespace quorvex;

// The reference's reduction sorts every sub-chain again at every level, which
// takes about the fourth power of a chain's length, so the inputs stay small:
// a formula a person types on one line, and a tree of at most kMaxNodes
// nodes. A larger parse tree is only parsed, and the answers stop before
// one could grow the tree past that size.
constexpr std::size_t kMaxFormula = 200;
constexpr std::size_t kMaxInput = 1024;
constexpr std::size_t kMaxNodes = 200;

// The driver's default number of decimals.
constexpr int kPrecision = 5;

// Collects what is written on standard output and standard error while it
// lives, in the order written, each stretch marked with its stream. glibc's
// stdout and stderr are plain variables that every stdio call reads, so they
// are pointed at memory streams for the time being; the reports of libFuzzer
// and the sanitizers go to the descriptors and still come through.
class Capture {
public:
  Capture() : out_{this, "[out]"}, err_{this, "[err]"} {
    std::fflush(stdout);
    std::fflush(stderr);
    saved_out_ = stdout;
    saved_err_ = stderr;
    stdout = open(&out_);
    stderr = open(&err_);
  }
  Capture(const Capture &) = delete;
  Capture &operator=(const Capture &) = delete;
  ~Capture() { finish(); }

  /// Restores the standard streams and returns what was written.
  std::string finish() {
    if (saved_out_) {
      std::fclose(stdout);
      std::fclose(stderr);
      stdout = saved_out_;
      stderr = saved_err_;
      saved_out_ = saved_err_ = nullptr;
    }
    return text_;
  }

private:
  struct Sink {
    Capture *capture;
    const char *mark;
  };

  static std::FILE *open(Sink *sink) {
    cookie_io_functions_t io{nullptr, write, nullptr, nullptr};
    std::FILE *f = fopencookie(sink, "w", io);
    if (!f)
      std::abort();
    // Unbuffered, so that the two streams keep their order.
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
  }

  static ssize_t write(void *cookie, const char *data, std::size_t size) {
    auto *sink = static_cast<Sink *>(cookie);
    Capture *c = sink->capture;
    if (c->last_ != sink) {
      c->text_ += sink->mark;
      c->last_ = sink;
    }
    c->text_.append(data, size);
    return static_cast<ssize_t>(size);
  }

  Sink out_, err_;
  const Sink *last_ = nullptr;
  std::string text_;
  std::FILE *saved_out_ = nullptr;
  std::FILE *saved_err_ = nullptr;
};

struct Pipeline {
  const char *name;
  Node *(*parse)(const std::string &);
  void (*reduce)(Node *);
  bool (*replace_variables)(Node **, std::FILE *);
  long double (*calculate)(const Node *);
};

// Whether the tree of the program's last parse holds a letter.
bool parsed_letters = false;
Node *parse_product(const std::string &text) {
  return quorvex::parse(text, parsed_letters);
}
Node *parse_reference(const std::string &text) {
  return reference::parse(text.c_str());
}

const Pipeline kProduct{"program", parse_product, quorvex::reduce,
                        quorvex::replace_variables,
                        quorvex::calculate_parse_tree};
const Pipeline kReference{"reference", parse_reference, reference::reduce,
                          reference::replace_variables, reference::calculate};

// What one pipeline built and printed, in the order the steps run.
struct Outcome {
  std::string parsing;  // the parser's diagnostics
  std::string parsed;   // the tree the parser built
  std::string unfolded; // the bits of the parsed tree's value
  std::string first;    // the tree after the first reduction
  std::string prompts;  // prompts and messages of the substitution
  std::string second;   // the tree after the second reduction
  std::string line;     // the result line as the driver prints it
  std::string bits;     // the value's ten bytes
  std::size_t consumed; // the bytes of answers read
  // For the program, the value's bits as the driver takes them: a tree
  // without letters, or one whose letters all have values, is evaluated
  // with its chains sorted as they are reached, not reduced again.
  std::string driven;
};

// Runs `formula` through `p` as the driver does; the answers stop before one
// could grow the tree past `max_nodes` nodes.
Outcome run(const Pipeline &p, const std::string &formula,
            const std::string &answers, std::size_t max_nodes) {
  Outcome o{};
  TreePtr tree;
  {
    Capture capture;
    tree.reset(p.parse(formula));
    o.parsing = capture.finish();
  }
  if (!tree) {
    o.parsing += "|no tree";
    return o;
  }
  o.parsed = reference::bracketed(tree.get());
  o.unfolded = reference::value_bits(p.calculate(tree.get()));
  bool product = &p == &kProduct, letters = parsed_letters;
  auto drive = [&o](const Node *t) {
    o.driven = reference::value_bits(
        quorvex::calculate_sorted_and_delete(copy_tree(t)));
  };
  if (product && !letters)
    drive(tree.get());
  if (fuzz::take_census(tree.get()).nodes > kMaxNodes)
    return o;
  p.reduce(tree.get());
  o.first = reference::bracketed(tree.get());

  Node *root = tree.get();
  bool answered;
  {
    fuzz::Answers in(answers, &root, max_nodes);
    Capture capture;
    answered = p.replace_variables(&root, in.stream());
    o.prompts = capture.finish();
    o.consumed = in.consumed();
  }
  fuzz::check(root == tree.get(), "substitution moved the root");
  if (!answered) {
    o.prompts += "|unanswered";
    return o;
  }
  if (product && letters)
    drive(root);
  p.reduce(root);
  o.second = reference::bracketed(root);
  long double value = p.calculate(root);
  o.line = formula + " = ";
  append_value(o.line, value, kPrecision);
  o.line += '\n';
  o.bits = reference::value_bits(value);
  return o;
}

void compare(const char *what, const std::string &program,
             const std::string &reference) {
  if (program == reference)
    return;
  std::fprintf(stderr,
               "fuzz_reference: the %s differs\n"
               "program:   %s\n"
               "reference: %s\n",
               what, program.c_str(), reference.c_str());
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  std::string input(reinterpret_cast<const char *>(data),
                    std::min(size, kMaxInput));
  std::size_t newline = std::min(input.find('\n'), input.size());
  std::string formula = input.substr(0, newline);
  // The reference's parser takes a C string, so it cannot see a NUL byte;
  // the other fuzz target covers what the program makes of one. An empty
  // line is no formula for the driver.
  if (formula.empty() || formula.size() > kMaxFormula ||
      formula.find('\0') != std::string::npos)
    return 0;
  std::string answers =
      newline < input.size() ? input.substr(newline + 1) : std::string();

  Outcome program = run(kProduct, formula, answers, kMaxNodes);
  // The reference reads what the program read, so that the bound on the
  // tree's growth cuts both at the same answer.
  Outcome reference =
      run(kReference, formula, answers.substr(0, program.consumed), SIZE_MAX);
  compare("parser's output", program.parsing, reference.parsing);
  compare("tree the parser built", program.parsed, reference.parsed);
  compare("parsed tree's value", program.unfolded, reference.unfolded);
  compare("tree after the first reduction", program.first, reference.first);
  compare("substitution's output", program.prompts, reference.prompts);
  compare("tree after the second reduction", program.second, reference.second);
  compare("result line", program.line, reference.line);
  compare("value's bits", program.bits, reference.bits);
  if (!program.driven.empty() && !reference.bits.empty())
    compare("value as the driver takes it", program.driven, reference.bits);
  return 0;
}
