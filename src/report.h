// Parsing with the diagnostic kept as text instead of printed: for messages
// that quote it, and for runs whose standard output must hold nothing else.
#pragma once

#include "node.h"

#include <cstdio>
#include <string>

namespace quorvex {

/// Parses `text` as parse() does, but puts the diagnostic, without its line
/// end, into `report` instead of printing it (empty on success). Returns a
/// tree owned by the caller, or null.
TreePtr parse_reporting(const std::string &text, std::string &report);

/// Parses `text` as parse() does, but writes the diagnostic on `out`.
/// Returns a tree owned by the caller, or null.
TreePtr parse_reporting_to(const std::string &text, std::FILE *out);

/// The position that a diagnostic names ("... at position P ..."), or 0 when
/// it names none, as "unexpected end of string" does.
long report_position(const std::string &report);

} // namespace quorvex
