// The command line: option scanning and the usage text.
#pragma once

namespace quorvex {

struct Options {
  int precision = 5;
  bool just_print = false;
  const char *filename = nullptr; // "-" is standard input
};

/// Writes the short usage text to standard output.
void print_usage();

/// Scans every option before anything else happens; -h, --help, --version
/// and every fault end the program the moment they are met.
Options scan_options(int argc, char **argv);

} // namespace quorvex
