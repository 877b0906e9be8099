# The build and timing helpers that the benchmark runners source. Uses the caller's
# `limit` (timeout in seconds) and `repeat` (runs, the fastest counts).

# Runs one command under the timeout, the fastest of $repeat runs. Sets
# `wall` (seconds, or timeout/crash/error) and `rss` (KiB of peak RSS).
# stdin and stdout are the files $2 and $3; stderr goes to $3.err.
measure() {
  local kind=$1 in=$2 out=$3
  shift 3
  wall=""
  rss=""
  local i
  for ((i = 0; i < repeat; i++)); do
    local start end status=0
    start=$(date +%s%N)
    timeout "$limit" /usr/bin/time -f '%M' -o "$out.time" "$@" \
      <"$in" >"$out" 2>"$out.err" || status=$?
    end=$(date +%s%N)
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
      wall=timeout rss=""
      return
    fi
    # bc reports its errors on stderr and still ends with status 0.
    if [ "$status" != 0 ] || { [ "$kind" = bc ] && [ -s "$out.err" ]; }; then
      if [ "$status" -gt 128 ]; then wall=crash; else wall=error; fi
      rss=""
      return
    fi
    local w
    w=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
    if [ -z "$wall" ] || awk -v a="$w" -v b="$wall" 'BEGIN { exit !(a < b) }'
    then
      wall=$w
    fi
    rss=$(tail -n 1 "$out.time")
  done
}

# Builds the program and the input generator, optimised and without the
# tests, into $1, from the sources at $2.
build_bench() {
  cmake -S "$2" -B "$1" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_BENCH=ON \
    -DQUORVEX_TESTS=OFF >/dev/null
  cmake --build "$1" --target quorvex quorvex_bench_gen quorvex_bench_floor -j "$(nproc)" \
    >/dev/null
}
