#include "options.h"

#include "streams.h"

#include <cstdio>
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

} // namespace

Options scan_options(int argc, char **argv) {
  static const option long_options[] = {{"help", no_argument, nullptr, 'H'},
                                        {"version", no_argument, nullptr, 'V'},
                                        {nullptr, 0, nullptr, 0}};
  Options o;
  int c;
  while ((c = getopt_long(argc, argv, "f:p:hn", long_options, nullptr)) != -1) {
    switch (c) {
    case 'f':
      o.filename = optarg;
      break;
    case 'p':
      if (std::optional<int> p = parse_precision(optarg))
        o.precision = *p;
      else {
        std::fprintf(stderr, "%s: invalid precision '%s'\n", argv[0], optarg);
        leave(1);
      }
      break;
    case 'n':
      o.just_print = true;
      break;
    case 'h':
      print_usage();
      leave(1);
    case 'H':
      print_usage();
      leave(0);
    case 'V':
      std::printf("quorvex %s\n", QUORVEX_VERSION);
      leave(0);
    default:
      leave(1);
    }
  }
  return o;
}

} // namespace quorvex
