#!/usr/bin/env bash
# Times the built program on the adversarial families of families.h at
# growing sizes and judges how the time grows: a family passes when its time
# grows at most 15-fold per tenfold step, it takes at most 3 s at n = 10^6
# (at most 1 s at 10^5), its peak RSS above the program's own footprint
# (its peak on the formula `1`: the shared libraries and the buffers of an
# empty run, which no node adds to) stays within 64 bytes per node at 10^5
# and above, and, with -b, it takes at most 1.5 times bc's time at
# 10^6 where bc computes the same formula.
#
# usage: bench/adversarial.sh [-n N,N,...] [-f FAMILY,FAMILY,...]
#                             [-t SECONDS] [-r REPEAT] [-b] [-B] [-q PROGRAM]
#   -n  sizes (default 1000,10000,100000,1000000)
#   -f  families (default all; see quorvex_bench_gen --families)
#   -t  timeout per run in seconds (default 60); a family that times out
#       is not run at larger sizes
#   -r  runs per measurement, the fastest counts (default 1)
#   -b  also time bc -l on the same values where the family has a bc form
#   -B  skip the build (reuse build-bench as it is)
#   -q  time this program instead of build-bench's (implies -B)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
sizes="1000,10000,100000,1000000"
families=""
limit=60
repeat=1
do_bc=0
do_build=1
prog="$build/quorvex"

while getopts "n:f:t:r:bBq:h" opt; do
  case $opt in
  n) sizes=$OPTARG ;;
  f) families=$OPTARG ;;
  t) limit=$OPTARG ;;
  r) repeat=$OPTARG ;;
  b) do_bc=1 ;;
  B) do_build=0 ;;
  q) prog=$(realpath "$OPTARG") do_build=0 ;;
  *)
    sed -n '9,19s/^# \{0,1\}//p' "$0"
    exit 2
    ;;
  esac
done

# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"

if [ "$do_build" = 1 ]; then
  build_bench "$build" "$root"
fi
gen="$build/bench/quorvex_bench_gen"
[ -n "$families" ] || families=$("$gen" --families | paste -sd, -)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results="$work/results.tsv"
: >"$results"

# The program's own footprint, which the tree's share of the peak RSS is
# counted above.
echo 1 >"$work/one.txt"
measure prog /dev/null "$work/one.out" "$prog" -n -f "$work/one.txt"
base_rss=${rss:-0}


IFS=, read -r -a size_list <<<"$sizes"
IFS=, read -r -a family_list <<<"$families"
for family in "${family_list[@]}"; do
  stopped=""
  for n in "${size_list[@]}"; do
    if [ -n "$stopped" ]; then
      printf '%s\t%s\t-\tskipped\t-\t-\n' "$family" "$n" >>"$results"
      continue
    fi
    read -r nodes letters < <("$gen" "$family" "$n" "$work")
    base="$work/$family-$n"
    if [ -f "$base.answers" ]; then
      answers="$base.answers"
    else
      answers="$work/answers"
      awk -v k=$((letters + 4)) 'BEGIN { for (i = 0; i < k; i++) print 1 }' \
        >"$answers"
    fi
    echo "running $family n=$n ($nodes nodes)" >&2
    measure prog "$answers" "$work/q.out" "$prog" -n -p 6 -f "$base.txt"
    q_wall=$wall q_rss=$rss
    [[ $q_wall =~ ^[0-9] ]] || stopped=1
    b_wall=-
    if [ "$do_bc" = 1 ] && grep -q '[^[:space:]]' "$base.bc"; then
      BC_LINE_LENGTH=0 measure bc "$base.bc" "$work/b.out" bc -l
      b_wall=$wall
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$family" "$n" "$nodes" "$q_wall" \
      "${q_rss:--}" "$b_wall" >>"$results"
    rm -f "$base".* "$work"/q.out* "$work"/b.out*
  done
done

echo
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), timeout ${limit}s, fastest of $repeat"
# The bc forms of these two give the value the answers lead to in closed
# form (x=n; x*x), not the passes the program makes: no ratio is taken.
closed_form="answer_growth letter_chain"
echo "base peak RSS of the program (one formula '1'): $base_rss KiB"
awk -F'\t' -v closed="$closed_form" -v base="$base_rss" '
function isnum(s) { return s ~ /^[0-9]/ }
BEGIN {
  print "| family | n | nodes | quorvex s | growth | peak RSS KiB | B/node | B/node above base | bc -l s | quorvex/bc |"
  print "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
}
{
  f = $1; n = $2; t = $4
  growth = "-"
  if (f == last && isnum(t) && isnum(prev_t)) {
    # Below 20 ms the ratio says nothing but noise.
    a = prev_t < 0.02 ? 0.02 : prev_t
    b = t < 0.02 ? 0.02 : t
    g = b / a
    growth = sprintf("%.1fx", g)
    if (g > 15) bad_growth[f] = bad_growth[f] " " growth
  }
  per = "-"; above = "-"
  if (isnum($5) && isnum($3) && $3 > 0) {
    per = sprintf("%.0f", $5 * 1024 / $3)
    above = sprintf("%.0f", ($5 > base ? $5 - base : 0) * 1024 / $3)
    # At small sizes the footprint of the program itself is all one sees.
    if (n >= 100000 && (!(f in big_per) || above + 0 > big_per[f] + 0)) {
      big_per[f] = above; big_raw[f] = per; big_n[f] = n
    }
  }
  ratio = "-"
  if (isnum(t) && isnum($6) && $6 > 0 && index(" " closed " ", " " f " ") == 0) {
    ratio = sprintf("%.2f", t / $6)
    if (n == 1000000) bc6[f] = ratio
  }
  printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", f, n, $3, t, growth, $5, per, above, $6, ratio
  if (n == 100000) at5[f] = t
  if (n == 1000000) at6[f] = t
  if (!(f in seen)) { order[++count] = f; seen[f] = 1 }
  if (!isnum(t) && t != "skipped") failed[f] = t
  last = f; prev_t = t
}
END {
  print ""
  print "| family | growth <= 15x per 10x | n=10^5 <= 1 s | n=10^6 <= 3 s | peak B/node above base <= 64 | n=10^6 <= 1.5x bc | verdict |"
  print "|---|---|---|---|---|---|---|"
  all = 1
  for (i = 1; i <= count; i++) {
    f = order[i]
    g = (f in bad_growth) ? "no:" bad_growth[f] : ((f in failed) ? "no: " failed[f] : "yes")
    a = (f in at5) ? (isnum(at5[f]) ? (at5[f] <= 1 ? "yes" : "no") " (" at5[f] ")" : "no (" at5[f] ")") : "n/a"
    b = (f in at6) ? (isnum(at6[f]) ? (at6[f] <= 3 ? "yes" : "no") " (" at6[f] ")" : "no (" at6[f] ")") : "n/a"
    m = (f in big_per) ? ((big_per[f] + 0 <= 64 ? "yes" : "no") " (" big_per[f] " at " big_n[f] "; " big_raw[f] " with the base)") : "n/a"
    # A family that bc cannot compute (it gives up on deep nesting, or
    # has no form for it) has no ratio; one that bc can must keep it.
    r = (f in bc6) ? ((bc6[f] + 0 <= 1.5 ? "yes" : "no") " (" bc6[f] "x)") : "n/a"
    ok = g == "yes" && a !~ /^no/ && b !~ /^no/ && m !~ /^no/ && r !~ /^no/
    if (!ok) all = 0
    printf "| %s | %s | %s | %s | %s | %s | %s |\n", f, g, a, b, m, r, ok ? "PASS" : "FAIL"
  }
  print ""
  print all ? "all families PASS" : "some families FAIL"
}' "$results"
