// Runs saved inputs through the fuzz target it is linked with, without
// libFuzzer, so that a compiler without it can replay a target's corpus and
// regressions. Each argument is a file or a directory of files; options meant
// for libFuzzer are skipped.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size);

namespace {

namespace fs = std::filesystem;

bool replay(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot open %s\n", file.c_str());
    return false;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  std::fprintf(stderr, "replay: %s\n", file.c_str());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                         bytes.size());
  return true;
}

} // namespace

int main(int argc, char **argv) {
  bool ok = true;
  std::size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-')
      continue;
    fs::path arg(argv[i]);
    std::error_code ec;
    if (!fs::is_directory(arg, ec)) {
      ok = replay(arg) && ok;
      ++count;
      continue;
    }
    // Sorted, so that a failing run can be repeated in the same order.
    // Hidden files such as the one that keeps an empty directory in version
    // control are no inputs.
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(arg, ec))
      if (entry.is_regular_file() &&
          entry.path().filename().string().front() != '.')
        files.push_back(entry.path());
    if (ec) {
      std::fprintf(stderr, "replay: cannot list %s: %s\n", argv[i],
                   ec.message().c_str());
      ok = false;
    }
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
      ok = replay(file) && ok;
      ++count;
    }
  }
  std::fprintf(stderr, "replay: %zu inputs\n", count);
  return ok ? 0 : 1;
}
