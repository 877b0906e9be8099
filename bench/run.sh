#!/usr/bin/env bash
# Times the built program on generated inputs, side by side with `bc -l` on
# the same values and, on the formula file, with the floor (floor.cpp), and
# checks the figures against the targets.
#
# usage: bench/run.sh [-n N,N,...] [-s SHAPE,SHAPE,...] [-t SECONDS]
#                     [-l LINES] [-r REPEAT] [-k] [-B] [-C] [-q PROGRAM]
#   -n  sizes (default 1000,10000,100000,1000000)
#   -s  shapes (default all; see quorvex_bench_gen --list)
#   -t  timeout per run in seconds (default 60)
#   -l  lines of the formula file (default 200000)
#   -r  runs per measurement, the fastest counts (default 1); the formula
#       file takes turns with bc, at least 5 rounds, and the medians count
#   -k  keep the generated inputs (the directory is printed)
#   -B  skip the build (reuse build-bench as it is)
#   -C  skip bc
#   -q  time this program instead of build-bench's (still builds the
#       generator and the floor unless -B)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
sizes="1000,10000,100000,1000000"
shapes=""
limit=60
lines=200000
repeat=1
keep=0
do_build=1
do_bc=1

prog=""
while getopts "n:s:t:l:r:kBCq:h" opt; do
  case $opt in
  n) sizes=$OPTARG ;;
  s) shapes=$OPTARG ;;
  t) limit=$OPTARG ;;
  l) lines=$OPTARG ;;
  r) repeat=$OPTARG ;;
  k) keep=1 ;;
  B) do_build=0 ;;
  C) do_bc=0 ;;
  q) prog=$(realpath "$OPTARG") ;;
  *)
    sed -n '6,19s/^# \{0,1\}//p' "$0"
    exit 2
    ;;
  esac
done

# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"

if [ "$do_build" = 1 ]; then
  build_bench "$build" "$root"
fi
[ -n "$prog" ] || prog="$build/quorvex"
floor="$build/bench/quorvex_bench_floor"
gen="$build/bench/quorvex_bench_gen"
[ -n "$shapes" ] || shapes=$("$gen" --list | paste -sd, -)
if [ "$do_bc" = 1 ] && ! command -v bc >/dev/null; then
  echo "bc not found; running without it" >&2
  do_bc=0
fi

work=$(mktemp -d)
if [ "$keep" = 1 ]; then
  echo "inputs kept in $work" >&2
else
  trap 'rm -rf "$work"' EXIT
fi
results="$work/results.tsv"
: >"$results"


# The file workload compares short runs, so the programs take turns, at
# least five rounds, and the medians count: a slow moment of the machine
# then hits all alike. The floor runs in every round; bc only when it is
# wanted. Sets q_wall, q_rss, f_wall and, with bc, b_wall and b_rss.
interleaved() {
  local answers=$1 txt=$2 bc_in=$3 rounds=$repeat i
  [ "$rounds" -ge 5 ] || rounds=5
  local qs=() bs=() fs=() saved=$repeat
  repeat=1
  q_wall="" b_wall="" f_wall=""
  for ((i = 0; i < rounds; i++)); do
    measure prog "$answers" "$work/q.out" "$prog" -n -p 6 -f "$txt"
    [[ $wall =~ ^[0-9] ]] || { q_wall=$wall; break; }
    qs+=("$wall") q_rss=$rss
    measure prog /dev/null "$work/f.out" "$floor" -p 6 "$txt"
    [[ $wall =~ ^[0-9] ]] || { f_wall=$wall; break; }
    fs+=("$wall")
    if [ "$do_bc" = 1 ]; then
      BC_LINE_LENGTH=0 measure bc "$bc_in" "$work/b.out" bc -l
      [[ $wall =~ ^[0-9] ]] || { b_wall=$wall; break; }
      bs+=("$wall") b_rss=$rss
    fi
  done
  repeat=$saved
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  [ -n "$q_wall" ] || q_wall=$(median "${qs[@]}")
  [ -n "$f_wall" ] || f_wall=$(median "${fs[@]}")
  if [ "$do_bc" = 1 ] && [ -z "$b_wall" ]; then b_wall=$(median "${bs[@]}"); fi
}

# The floor's own check, once: every value it writes is printf's text.
# Then how many of quorvex's result lines differ from the floor's, which
# evaluates in the order of the text where quorvex evaluates the reduced,
# canonically ordered tree. Appends a row to $work/floor.tsv.
check_floor() {
  local txt=$1 exact=no differ=-
  if "$floor" -p 6 --check "$txt" >"$work/f.out" 2>"$work/f.err"; then
    exact=yes
  fi
  if [[ $q_wall =~ ^[0-9] ]]; then
    differ=$(cmp -l "$work/q.out" "$work/f.out" >/dev/null 2>&1 && echo 0 ||
      diff "$work/q.out" "$work/f.out" | grep -c '^<' || true)
  fi
  printf '%s\t%s\t%s\t%s\n' "$f_wall" "$exact" "$differ" \
    "$(wc -l <"$work/f.out")" >>"$work/floor.tsv"
}

# The program's own footprint, to tell the tree's share of the peak RSS.
echo 1 >"$work/one.txt"
measure prog /dev/null "$work/one.out" "$prog" -n -f "$work/one.txt"
base_rss=${rss:-0}

IFS=, read -r -a size_list <<<"$sizes"
IFS=, read -r -a shape_list <<<"$shapes"
for shape in "${shape_list[@]}"; do
  if [ "$shape" = formula_file ]; then ns=("$lines"); else ns=("${size_list[@]}"); fi
  for n in "${ns[@]}"; do
    read -r nodes letters < <("$gen" "$shape" "$n" "$work")
    txt="$work/$shape-$n.txt"
    # One answer for every prompt, with some to spare.
    awk -v k=$((letters + 4)) 'BEGIN { for (i = 0; i < k; i++) print 1 }' \
      >"$work/answers"
    echo "running $shape n=$n ($nodes nodes)" >&2
    b_wall=- b_rss=- agree=-
    if [ "$shape" = formula_file ]; then
      interleaved "$work/answers" "$txt" "$work/$shape-$n.bc"
      check_floor "$txt"
    else
      measure prog "$work/answers" "$work/q.out" "$prog" -n -p 6 -f "$txt"
      q_wall=$wall q_rss=$rss
      if [ "$do_bc" = 1 ]; then
        BC_LINE_LENGTH=0 measure bc "$work/$shape-$n.bc" "$work/b.out" bc -l
        b_wall=$wall b_rss=$rss
      fi
    fi
    if [ "$do_bc" = 1 ]; then
      if [[ $q_wall =~ ^[0-9] && $b_wall =~ ^[0-9] ]]; then
        agree=$(python3 - "$work/q.out" "$work/b.out" <<'EOF'
import re, sys
def values(path, strip_prompts):
    out = []
    for line in open(path):
        if strip_prompts:
            line = re.sub(r"value of variable .: ", "", line)
        out.append(float(line.strip().replace("\\", "")))
    return out
q, b = values(sys.argv[1], True), values(sys.argv[2], False)
bad = len(q) != len(b) or any(
    abs(x - y) > 1e-5 + 1e-9 * abs(y) for x, y in zip(q, b))
print("DIFF" if bad else "yes")
EOF
)
      fi
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$shape" "$n" "$nodes" \
      "$q_wall" "${q_rss:--}" "$b_wall" "${b_rss:--}" "$agree" >>"$results"
    rm -f "$txt" "$work/$shape-$n.bc" "$work"/q.out* "$work"/b.out* \
      "$work"/f.out* "$work"/f.err
  done
done

echo
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), timeout ${limit}s, fastest of $repeat"
python3 - "$results" "$base_rss" "$work/floor.tsv" <<'EOF'
import os, sys

rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
base = int(sys.argv[2]) * 1024

def num(s):
    try:
        return float(s)
    except ValueError:
        return None

print("| shape | n | nodes | quorvex s | bc -l s | quorvex/bc | peak RSS KiB "
      "| B/node | B/node above base | same values |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---|")
table = {}
for shape, n, nodes, qw, qr, bw, br, agree in rows:
    n, nodes = int(n), int(nodes)
    table[(shape, n)] = (nodes, qw, qr, bw)
    q, b, r = num(qw), num(bw), num(qr)
    ratio = f"{q / b:.2f}" if q is not None and b else "-"
    single = shape != "formula_file"
    per = f"{r * 1024 / nodes:.0f}" if r is not None and single else "-"
    above = (f"{max(r * 1024 - base, 0) / nodes:.0f}"
             if r is not None and single else "-")
    print(f"| {shape} | {n} | {nodes} | {qw} | {bw} | {ratio} | {qr} "
          f"| {per} | {above} | {agree} |")
print(f"\nbase peak RSS of the program (one formula '1'): {base // 1024} KiB")

floor = None
if os.path.exists(sys.argv[3]):
    with open(sys.argv[3]) as f:
        floor_rows = [l.rstrip("\n").split("\t") for l in f if l.strip()]
    floor = floor_rows[0] if floor_rows else None
file_row = next((r for r in rows if r[0] == "formula_file"), None)
if floor and file_row:
    fw, exact, differ, written = floor
    q, f, b = num(file_row[3]), num(fw), num(file_row[5])
    over = f"{q / f:.2f}" if q is not None and f else "-"
    bc_over = f"{b / q:.2f}" if q and b is not None else "-"
    print(f"\nformula file ({file_row[1]} lines), medians of turns: "
          f"quorvex {file_row[3]} s, floor {fw} s, bc -l {file_row[5]} s; "
          f"quorvex/floor {over}, bc/quorvex {bc_over}")
    print(f"floor: every value written as printf writes it: {exact}; "
          f"result lines that differ from quorvex's: {differ} of {written}")

print("\ntargets:")
def verdict(ok, text):
    print(f"  {'PASS' if ok is True else 'FAIL' if ok is False else 'n/a '}  "
          f"{text}")

big = 10**6
shapes = []
for r in rows:
    if r[0] not in shapes:
        shapes.append(r[0])
single_shapes = [s for s in shapes if s != "formula_file"]

FAILED = ("timeout", "crash", "error")

def faster(qw, bw, factor):
    """PASS when quorvex took at most 1/factor of bc's time."""
    q, b = num(qw), num(bw)
    if q is None:
        return False if qw in FAILED else None
    if b is None:
        return True if bw == "timeout" else None
    return b >= factor * q

files = [k for k in table if k[0] == "formula_file"]
if files:
    _, qw, _, bw = table[files[0]]
    q, b = num(qw), num(bw)
    detail = f"{b / q:.2f}x" if q and b else f"quorvex {qw}, bc {bw}"
    verdict(faster(qw, bw, 5), f"formula file ({files[0][1]} lines) >= 5x "
            f"faster than bc -l: {detail} (quorvex {qw} s, bc {bw} s)")
else:
    verdict(None, "formula file >= 5x faster than bc -l: not run")

if floor and file_row:
    q, f = num(file_row[3]), num(floor[0])
    ok = None if q is None or f is None else q <= 1.8 * f
    verdict(ok, f"formula file within 1.8x of the floor: "
            f"{q / f:.2f}x" if ok is not None else
            f"formula file within 1.8x of the floor: quorvex {file_row[3]}, "
            f"floor {floor[0]}")
    verdict(floor[1] == "yes", "the floor writes every value as printf does")
else:
    verdict(None, "formula file within 1.8x of the floor: not run")

for s in ("sum", "product"):
    if (s, big) not in table:
        verdict(None, f"{s} n=10^6 no slower than bc -l: not run")
        continue
    _, qw, _, bw = table[(s, big)]
    verdict(faster(qw, bw, 1),
            f"{s} n=10^6 no slower than bc -l: quorvex {qw} s, bc {bw} s")

for s in single_shapes:
    if (s, big) not in table:
        verdict(None, f"{s} n=10^6 within 2 s: not run")
        continue
    qw = table[(s, big)][1]
    q = num(qw)
    verdict(q is not None and q <= 2, f"{s} n=10^6 within 2 s: {qw}")

for s in single_shapes:
    lo, hi = table.get((s, 10**4)), table.get((s, big))
    if not lo or not hi:
        verdict(None, f"{s} growth 10^4 -> 10^6 <= 200x: not run")
        continue
    a, b = num(lo[1]), num(hi[1])
    if b is None:
        verdict(False, f"{s} growth 10^4 -> 10^6 <= 200x: n=10^6 {hi[1]}")
    elif a is None:
        verdict(None, f"{s} growth 10^4 -> 10^6 <= 200x: n=10^4 {lo[1]}")
    else:
        # Below a millisecond the ratio says nothing but noise.
        g = b / max(a, 0.001)
        verdict(g <= 200, f"{s} growth 10^4 -> 10^6 <= 200x: {g:.0f}x")

for s in single_shapes:
    if (s, big) not in table:
        verdict(None, f"{s} n=10^6 peak RSS <= 100 B/node: not run")
        continue
    nodes, qw, qr, _ = table[(s, big)]
    r = num(qr)
    if r is None:
        verdict(False, f"{s} n=10^6 peak RSS <= 100 B/node: {qw}")
    else:
        per = r * 1024 / nodes
        verdict(per <= 100, f"{s} n=10^6 peak RSS <= 100 B/node: {per:.0f}")
EOF
