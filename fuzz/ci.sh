#!/usr/bin/env bash
# Fuzzes for a bounded time and replays the saved inputs. Two targets: the
# pipeline on arbitrary input, and the pipeline against the reference on
# small inputs. Run from the top of the repository. Fails on any crash, leak,
# undefined behaviour, timeout, memory blow-up or difference from the
# reference the fuzzers find, and on any saved input that fails under a
# sanitized gcc build.
#
# Knobs (environment): FUZZ_SECONDS (60, for each target), FUZZ_MAX_LEN (4096,
# for the pipeline; the reference target reads at most 1024 bytes),
# FUZZ_TIMEOUT (10), FUZZ_JOBS (1), FUZZ_BUILD (build-fuzz),
# REPLAY_BUILD (build-replay).
set -euo pipefail

seconds=${FUZZ_SECONDS:-60}
max_len=${FUZZ_MAX_LEN:-4096}
unit_timeout=${FUZZ_TIMEOUT:-10}
jobs=${FUZZ_JOBS:-1}
fuzz_build=${FUZZ_BUILD:-build-fuzz}
replay_build=${REPLAY_BUILD:-build-replay}

if [[ ! -d fuzz/corpus ]]; then
  echo "fuzz/ci.sh: run from the top of the repository" >&2
  exit 2
fi

# The compilers are chosen through CXX, which counts only when a build
# directory is first configured; a changed CMAKE_CXX_COMPILER would make cmake
# throw the whole cache away.
CXX=clang++ cmake -S . -B "$fuzz_build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_FUZZ=ON -DQUORVEX_TESTS=OFF
cmake --build "$fuzz_build" -j "$(nproc)" \
  --target quorvex_fuzz_pipeline quorvex_fuzz_reference

CXX=g++ cmake -S . -B "$replay_build" \
  -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_FUZZ=ON -DQUORVEX_TESTS=OFF \
  -DQUORVEX_SANITIZE='address;undefined'
cmake --build "$replay_build" -j "$(nproc)" \
  --target quorvex_fuzz_replay quorvex_fuzz_replay_reference \
  quorvex_fuzz_dictionary

# The saved inputs first: they are quick, and a known fault should not wait
# for the fuzzer to find it again.
"$replay_build/fuzz/quorvex_fuzz_replay" fuzz/corpus fuzz/regressions
"$replay_build/fuzz/quorvex_fuzz_replay_reference" \
  fuzz/corpus_reference fuzz/regressions_reference

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The operators come from the operator table, the rest from the grammar.
"$replay_build/fuzz/quorvex_fuzz_dictionary" >"$work/pipeline.dict"

# Runs one fuzz target (named without its prefix) with inputs of at most the
# given length and the given -close_fd_mask, starting from a scratch copy of
# the directories that follow. libFuzzer writes the logs of its jobs into the
# current directory, so it runs inside the scratch directory.
status=0
fuzz() {
  local target=$1 target_max_len=$2 fd_mask=$3
  shift 3
  local fuzzer dir
  fuzzer=$(realpath "$fuzz_build/fuzz/quorvex_fuzz_$target")
  dir="$work/$target"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  for saved in "$@"; do
    if [[ -d $saved ]]; then
      cp "$saved"/* "$dir/corpus/" 2>/dev/null || true
    fi
  done
  local fuzz_options=(
    -max_total_time="$seconds" -max_len="$target_max_len"
    -timeout="$unit_timeout" -rss_limit_mb=2048 -close_fd_mask="$fd_mask"
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/"
    -dict="$work/pipeline.dict"
  )
  if ((jobs > 1)); then
    fuzz_options+=(-jobs="$jobs" -workers="$jobs")
  fi
  local target_status=0
  (cd "$dir" && "$fuzzer" "${fuzz_options[@]}" corpus) || target_status=$?

  # A slow unit is only a warning; every other artifact is a finding.
  local findings
  findings=$(find "$dir/artifacts" -type f ! -name 'slow-unit-*')
  if ((target_status != 0)) || [[ -n $findings ]]; then
    echo "fuzz/ci.sh: the fuzzer $target failed (status $target_status)" >&2
    for f in $findings; do
      echo "--- $(basename "$f") (base64):" >&2
      base64 "$f" >&2
    done
    for log in "$dir"/fuzz-*.log; do
      [[ -f $log ]] && tail -n 60 "$log" >&2
    done
    status=1
  fi
}

# The pipeline's own output (prompts, diagnostics) is discarded with
# -close_fd_mask=3; libFuzzer and the sanitizers keep their reports.
fuzz pipeline "$max_len" 3 fuzz/corpus fuzz/regressions
# The reference target captures that output to compare it and writes only
# the difference it stops at, which must show. It also starts from the
# pipeline's inputs: their formulas are as good a start for it.
fuzz reference 1024 0 fuzz/corpus_reference fuzz/regressions_reference \
  fuzz/corpus fuzz/regressions

if ((status != 0)); then
  exit 1
fi
echo "fuzz/ci.sh: no findings"
