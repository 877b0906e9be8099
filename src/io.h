// The driver's input and output: lines read whole, values written with a
// fixed number of decimals.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

/// Appends `v` written as printf's "%.*Lf" writes it.
void append_value(std::string &out, long double v, int precision);

/// Writes `v` as append_value writes it, then a newline, to `to`.
void write_value_line(long double v, int precision, std::FILE *to);

/// Reads one line whole into `line`, without its trailing newline; false at
/// the end of the stream or on a read error (tell them apart with ferror).
bool read_line(std::FILE *in, std::string &line);

/// The lines of a stream that may be read ahead, such as a regular file,
/// read in large blocks: each line is handed out where it lies in the
/// block, with no copy, as read_line would give it. A pipe must be read
/// with read_line instead, since a block would wait for lines that the
/// writer sends only after it has seen results, and a stream from which
/// anything else is read too (the answers, with -f -) as well.
class LineReader {
public:
  explicit LineReader(std::FILE *in, std::size_t block = 64 * 1024);
  /// The next line without its newline, followed by a NUL in the reader's
  /// buffer (a NUL within the line stays), valid until the next call; false
  /// at the end of the stream or on a read error (ferror tells them apart).
  bool next(std::string_view &line) {
    // Inline, since a line nearly always lies whole in the block already.
    char *data = buffer_.data();
    auto *newline =
        static_cast<char *>(std::memchr(data + begin_, '\n', end_ - begin_));
    if (!newline)
      return next_after_refill(line);
    *newline = '\0';
    line = std::string_view(data + begin_,
                            static_cast<std::size_t>(newline - data) - begin_);
    begin_ = static_cast<std::size_t>(newline - data) + 1;
    return true;
  }

private:
  /// next() when the rest of the block holds no newline: reads on, as far
  /// as the end of the next line or of the stream.
  bool next_after_refill(std::string_view &line);

  std::FILE *in_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0; // the bytes read and not yet handed out
  bool end_of_stream_ = false;
};

} // namespace quorvex
