#!/usr/bin/env bash
# Fails when some adversarial family grows quadratically: each family of
# families.h runs at two sizes ten times apart, and the ratio of the two
# times, less the program's start-up time, must stay below a generous bound
# (an n log n cost grows about 12-fold, a quadratic one 100-fold). No
# absolute time is judged; a run that does not end within the guard time
# counts as failed.
#
# usage: bench/ratio_check.sh PROGRAM [FAMILY...]
# environment: RATIO_SMALL (default 2000), RATIO_LARGE (default 20000),
#              RATIO_BOUND (default 40), RATIO_GUARD seconds (default 120)
set -euo pipefail

if [ $# -lt 1 ]; then
  sed -n '9,11s/^# \{0,1\}//p' "$0"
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
# The generator is one file without dependencies: built here, it needs no
# benchmark library.
"${CXX:-c++}" -std=c++17 -O2 -o "$work/gen" "$here/gen.cpp"
if [ $# -gt 0 ]; then
  families=("$@")
else
  mapfile -t families < <("$work/gen" --families)
fi

# Seconds of the fastest of three runs, or "failed".
run_time() {
  local text=$1 answers=$2 best="" i start end status
  for i in 1 2 3; do
    status=0
    start=$(date +%s%N)
    timeout "$guard" "$prog" -n -p 6 -f "$text" <"$answers" >/dev/null \
      2>"$work/err" || status=$?
    end=$(date +%s%N)
    if [ "$status" != 0 ] || [ -s "$work/err" ]; then
      echo failed
      return
    fi
    if [ -z "$best" ] || [ $((end - start)) -lt "$best" ]; then
      best=$((end - start))
    fi
  done
  awk -v t="$best" 'BEGIN { printf "%.6f", t / 1e9 }'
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
