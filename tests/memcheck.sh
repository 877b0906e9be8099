#!/usr/bin/env bash
# Runs the program under valgrind memcheck: a few direct runs, then the
# end-to-end tests, every command they start with valgrind in front of it.
# Fails on any memory error and on any definite or indirect leak.
# Run from the top of the repository; the build goes to build-memcheck, or to
# MEMCHECK_BUILD.
set -euo pipefail

build=${MEMCHECK_BUILD:-build-memcheck}
valgrind=(valgrind -q --error-exitcode=99 --leak-check=full
  --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect)

if [[ ! -f tests/cli/cli_test.cpp ]]; then
  echo "tests/memcheck.sh: run from the top of the repository" >&2
  exit 2
fi

# No sanitizer: valgrind cannot run a program built with AddressSanitizer.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_SANITIZE= \
  -DQUORVEX_NODE_POOL=OFF
cmake --build "$build" --target quorvex -j "$(nproc)"
bin="$build/quorvex"

# Direct runs, so that the prompts, the failed answers and the end of input
# are checked even where the end-to-end tests give no stdin. valgrind's own
# status 99 tells its errors from the program's status 1.
run() {
  local input=$1
  shift
  local status=0
  "${valgrind[@]}" "$bin" "$@" < <(printf '%s' "$input") >/dev/null 2>&1 ||
    status=$?
  if ((status == 99)); then
    echo "tests/memcheck.sh: valgrind error in: quorvex $*" >&2
    "${valgrind[@]}" "$bin" "$@" < <(printf '%s' "$input") >/dev/null || true
    exit 1
  fi
}
run '' '1+2*3'
run '' '-x/0' '0^0' '1E-3' 'a?b?c:d:e' '(1)(2)' '2x^2'
run $'2\n' '2x+3x'
run $'\n 1\n(2\n7\n' 'x-x?a:b'
run $'y+1\n2\n3\n' 'x*y' 'z'
run 'x+' 'x'
run $'1\n' 'x' 'y'
formulas=$(mktemp)
trap 'rm -f "$formulas"' EXIT
printf '1+2\nx*x*x\n\n(1+2\n3' >"$formulas"
run $'2\n' -f "$formulas"
run '' -f "$build"

# The end-to-end tests start every command through QUORVEX_RUNNER; valgrind
# writes its reports into one log per process, so that they cannot pass for
# the program's own output. The unit tests are left to the sanitizer build:
# valgrind emulates the x87 unit in double precision, and they build values
# such as 1E-4000 that it cannot hold.
cmake --build "$build" -j "$(nproc)"
if ! grep -q QUORVEX_RUNNER tests/cli/cli_test.cpp; then
  echo "tests/memcheck.sh: tests/cli/cli_test.cpp ignores QUORVEX_RUNNER" >&2
  exit 1
fi
logs=$(mktemp -d)
trap 'rm -rf "$formulas" "$logs"' EXIT
tests_status=0
QUORVEX_RUNNER="${valgrind[*]} --log-file=$logs/cli.%p" \
  ctest --test-dir "$build" -L cli --no-tests=error --output-on-failure \
    -j "$(nproc)" ||
  tests_status=$?

# Without a log of its own, no command of the end-to-end tests ran under
# valgrind.
if ! compgen -G "$logs/cli.*" >/dev/null; then
  echo "tests/memcheck.sh: the end-to-end tests ran nothing under valgrind" >&2
  exit 1
fi
failed=0
for log in "$logs"/*; do
  if [[ -s $log ]]; then
    cat "$log" >&2
    failed=1
  fi
done
if ((failed)); then
  echo "tests/memcheck.sh: valgrind found memory errors or leaks" >&2
  exit 1
fi
if ((tests_status != 0)); then
  echo "tests/memcheck.sh: the end-to-end tests failed under valgrind" >&2
  exit 1
fi
echo "tests/memcheck.sh: no memory errors, no leaks"
