// The driver's input and output: lines read whole, values written with a
// fixed number of decimals.
#pragma once

#include <cstdio>
#include <string>

namespace quorvex {

/// Appends `v` written as printf's "%.*Lf" writes it.
void append_value(std::string &out, long double v, int precision);

/// Reads one line whole into `line`, without its trailing newline; false at
/// the end of the stream or on a read error (tell them apart with ferror).
bool read_line(std::FILE *in, std::string &line);

} // namespace quorvex
