// Writes one generated input for the benchmark runner: the formula file for
// the program and the matching program for bc -l.
#include "families.h"
#include "shapes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Returns false after reporting the failure with perror; a file that was already opened stays on
// disk, possibly incomplete.
bool write_file(const std::string &path, const std::string &text) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The program reads a formula a line, so a single formula ends in one.
  if (ok && (text.empty() || text.back() != '\n'))
    ok = std::fputc('\n', f) != EOF;
  // fclose comes first in the condition so that the file is closed even after a failed write; its
  // result counts because buffered bytes may only reach the disk here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok)
    std::perror(path.c_str());
  return ok;
}

void usage() {
  std::fputs(
      "usage: quorvex_bench_gen --list | --families\n"
      "       quorvex_bench_gen SHAPE N DIR\n"
      "writes DIR/SHAPE-N.txt and DIR/SHAPE-N.bc (and DIR/SHAPE-N.answers\n"
      "for a family that brings its own answers) and prints the number\n"
      "of tree nodes and of distinct letters\n",
      stderr);
}

} // namespace

int main(int argc, char **argv) {
  using namespace quorvex_bench;
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Shape &s : shapes())
      std::printf("%s\n", s.name);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--families") == 0) {
    for (const Shape &s : families())
      std::printf("%s\n", s.name);
    return 0;
  }
  if (argc != 4) {
    usage();
    return 2;
  }
  char *end = nullptr;
  unsigned long long n = std::strtoull(argv[2], &end, 10);
  // Text such as 12x leaves end at the x and is refused. Zero must not pass: balanced() halves n
  // until it is 1, so it would recurse without end on 0.
  if (!*argv[2] || *end || n == 0) {
    usage();
    return 2;
  }
  std::vector<Shape> all = shapes();
  all.insert(all.end(), families().begin(), families().end());
  for (const Shape &s : all) {
    if (std::strcmp(s.name, argv[1]) != 0)
      continue;
    Input in = s.make(static_cast<std::size_t>(n));
    // The size goes into the name as typed, so 0100 gives SHAPE-0100.txt although n is 100.
    std::string base = std::string(argv[3]) + "/" + s.name + "-" + argv[2];
    // An empty bc program, as parens has, still yields a .bc file holding one newline.
    if (!write_file(base + ".txt", in.text) || !write_file(base + ".bc", in.bc))
      return 1;
    if (!in.answers.empty() && !write_file(base + ".answers", in.answers))
      return 1;
    // Printed only once every file is written.
    std::printf("%zu %d\n", in.nodes, in.letters);
    return 0;
  }
  std::fprintf(stderr, "unknown shape '%s'\n", argv[1]);
  return 2;
}
