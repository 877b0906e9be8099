#!/usr/bin/env bash
# Fails when some adversarial family grows quadratically: each family of
# families.h runs at two sizes ten times apart, and the ratio of the two
# times, less the program's start-up time, must stay below a generous bound
# (an n log n cost grows about 12-fold, a quadratic one 100-fold). The times
# are processor times: on a busy machine a run's wall time holds the waits
# for a processor, which fall on the two sizes unevenly (a short run may end
# within one turn, a long one shares the processor throughout) and took the
# ratio of an n log n family past the bound. No absolute time is judged; a
# run that does not end within the guard time (on the wall) counts as failed.
#
# usage: bench/ratio_check.sh PROGRAM [FAMILY...]
# environment: RATIO_SMALL (default 2000), RATIO_LARGE (default 20000),
#              RATIO_BOUND (default 40), RATIO_GUARD seconds (default 120)
set -euo pipefail

if [ $# -lt 1 ]; then
  sed -n '12,14s/^# \{0,1\}//p' "$0"
  exit 2
fi
prog=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
small=${RATIO_SMALL:-2000}
large=${RATIO_LARGE:-20000}
bound=${RATIO_BOUND:-40}
guard=${RATIO_GUARD:-120}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The generator and the timer are files without dependencies: built here,
# they need no benchmark library.
"${CXX:-c++}" -std=c++17 -O2 -o "$work/gen" "$here/gen.cpp"
"${CXX:-c++}" -std=c++17 -O2 -o "$work/cpu_time" "$here/cpu_time.cpp"
if [ $# -gt 0 ]; then
  families=("$@")
else
  mapfile -t families < <("$work/gen" --families)
fi

# Processor seconds of the fastest of three runs, or "failed".
run_time() {
  local text=$1 answers=$2 best="" i status
  for i in 1 2 3; do
    status=0
    timeout "$guard" "$work/cpu_time" "$work/seconds" \
      "$prog" -n -p 6 -f "$text" <"$answers" >/dev/null 2>"$work/err" ||
      status=$?
    if [ "$status" != 0 ] || [ -s "$work/err" ]; then
      echo failed
      return
    fi
    best=$(awk -v best="$best" '{ print best == "" || $1 < best ? $1 : best }' \
      "$work/seconds")
  done
  printf '%s' "$best"
}

echo 1 >"$work/one.txt"
: >"$work/none"
start_up=$(run_time "$work/one.txt" "$work/none")

failures=0
printf '%-20s %10s %10s %8s\n' family "n=$small" "n=$large" ratio
for family in "${families[@]}"; do
  times=()
  for n in "$small" "$large"; do
    read -r _ letters < <("$work/gen" "$family" "$n" "$work")
    answers="$work/$family-$n.answers"
    if [ ! -f "$answers" ]; then
      answers="$work/ones"
      awk -v k=$((letters + 4)) 'BEGIN { for (i = 0; i < k; i++) print 1 }' \
        >"$answers"
    fi
    times+=("$(run_time "$work/$family-$n.txt" "$answers")")
    rm -f "$work/$family-$n".*
  done
  if [ "${times[0]}" = failed ] || [ "${times[1]}" = failed ]; then
    printf '%-20s %10s %10s %8s  FAIL\n' "$family" "${times[0]}" \
      "${times[1]}" -
    failures=$((failures + 1))
    continue
  fi
  # Times of a millisecond or two are mostly noise: the smaller time counts
  # at least 2 ms above start-up.
  verdict=$(awk -v a="${times[0]}" -v b="${times[1]}" -v s="$start_up" \
    -v bound="$bound" 'BEGIN {
      a -= s; b -= s
      if (a < 0.002) a = 0.002
      if (b < 0) b = 0
      r = b / a
      printf "%.1f %s", r, r <= bound ? "ok" : "FAIL"
    }')
  printf '%-20s %10s %10s %8s  %s\n' "$family" "${times[0]}" "${times[1]}" \
    "${verdict% *}" "${verdict#* }"
  [ "${verdict#* }" = ok ] || failures=$((failures + 1))
done
echo "start-up time ${start_up}s; bound ${bound}x for a tenfold size"
if [ "$failures" -gt 0 ]; then
  echo "$failures families grow faster than the bound allows" >&2
  exit 1
fi
echo "no family grows quadratically"
