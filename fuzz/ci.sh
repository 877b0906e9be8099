#!/usr/bin/env bash
# Fuzzes the pipeline for a bounded time and replays the saved inputs.
# Run from the top of the repository. Fails on any crash, leak, undefined
# behaviour, timeout or memory blow-up the fuzzer finds, and on any saved
# input that fails under a sanitized gcc build.
#
# Knobs (environment): FUZZ_SECONDS (60), FUZZ_MAX_LEN (4096),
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
cmake --build "$fuzz_build" --target quorvex_fuzz_pipeline -j "$(nproc)"

CXX=g++ cmake -S . -B "$replay_build" \
  -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_FUZZ=ON -DQUORVEX_TESTS=OFF \
  -DQUORVEX_SANITIZE='address;undefined'
cmake --build "$replay_build" --target quorvex_fuzz_replay -j "$(nproc)"

# The saved inputs first: they are quick, and a known fault should not wait
# for the fuzzer to find it again.
"$replay_build/fuzz/quorvex_fuzz_replay" fuzz/corpus fuzz/regressions

fuzzer=$(realpath "$fuzz_build/fuzz/quorvex_fuzz_pipeline")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/artifacts"
cp fuzz/corpus/* "$work/corpus/"
if [[ -d fuzz/regressions ]]; then
  cp fuzz/regressions/* "$work/corpus/" 2>/dev/null || true
fi

# libFuzzer writes the logs of its jobs into the current directory, so it
# runs inside the scratch directory. The target's own output (prompts,
# diagnostics) is discarded with -close_fd_mask=3; libFuzzer and the
# sanitizers keep their reports.
fuzz_options=(
  -max_total_time="$seconds" -max_len="$max_len" -timeout="$unit_timeout"
  -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1
  -artifact_prefix="$work/artifacts/" -dict="$PWD/fuzz/pipeline.dict"
)
if ((jobs > 1)); then
  fuzz_options+=(-jobs="$jobs" -workers="$jobs")
fi
status=0
(cd "$work" && "$fuzzer" "${fuzz_options[@]}" corpus) || status=$?

# A slow unit is only a warning; every other artifact is a finding.
findings=$(find "$work/artifacts" -type f ! -name 'slow-unit-*')
if ((status != 0)) || [[ -n $findings ]]; then
  echo "fuzz/ci.sh: the fuzzer failed (status $status)" >&2
  for f in $findings; do
    echo "--- $(basename "$f") (base64):" >&2
    base64 "$f" >&2
  done
  for log in "$work"/fuzz-*.log; do
    [[ -f $log ]] && tail -n 60 "$log" >&2
  done
  exit 1
fi
echo "fuzz/ci.sh: no findings"
