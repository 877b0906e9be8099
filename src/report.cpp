/*
 * Runs the parser with its printed diagnostic caught as text, hands that text on or writes it to a
 * chosen stream, and reads the position back out of it.
 */
#include "report.h"

#include "grammar.h"
#include "streams.h"

#include <cstdlib>
#include <cstring>

namespace quorvex {

TreePtr parse_reporting(const std::string &text, std::string &report) {
  // The parser reports on standard output; a memory stream stands in for it
  // while it runs.
  char *buffer = nullptr;
  std::size_t size = 0;
  std::FILE *memory = open_memstream(&buffer, &size);
  if (!memory)
    die("open_memstream");
  std::FILE *out = stdout;
  stdout = memory;
  TreePtr tree(parse(text));
  stdout = out;
  // Closing flushes the stream and settles buffer and size, so it comes before they are read.
  std::fclose(memory);
  report.assign(buffer, size);
  std::free(buffer);
  while (!report.empty() && report.back() == '\n')
    report.pop_back();
  return tree;
}

TreePtr parse_reporting_to(const std::string &text, std::FILE *out) {
  if (out == stdout)
    return TreePtr(parse(text));
  std::string report;
  TreePtr tree = parse_reporting(text, report);
  if (!tree) {
    report += '\n';
    std::fwrite(report.data(), 1, report.size(), out);
  }
  return tree;
}

long report_position(const std::string &report) {
  static const char kAt[] = " at position ";
  std::size_t at = report.find(kAt);
  if (at == std::string::npos)
    return 0;
  // Skips the 13 characters of kAt without its NUL; strtol stops at the blank before "near".
  return std::strtol(report.c_str() + at + sizeof kAt - 1, nullptr, 10);
}

} // namespace quorvex
