#!/usr/bin/env bash
# Runs the libFuzzer programs of a fuzz build side by side, each for the given number of seconds,
# from a working corpus in the build folder that starts as a copy of the seeds and the regression
# inputs of fuzz/, with the target's dictionary fuzz/<target>.dict where there is one.  Any report
# (crash, sanitizer report, leak, time-out, memory limit) fails the run; the input that caused it
# is left in BUILD/fuzz-artifacts/<target>/ and the log in BUILD/fuzz-logs/<target>.log.
#
# Usage: fuzz/run_fuzzers.sh BUILD SECONDS [TARGET...] [-- LIBFUZZER-OPTION...]
#   TARGET: forsyth, moves, console, library, fen (default: every fuzz_* program in BUILD)
#   e.g. fuzz/run_fuzzers.sh build-fuzz 600 console -- -fork=2
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
[ $# -gt 0 ] && shift
extra=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz_*; do [ -x "$program" ] && targets+=("${program##*/fuzz_}"); done
fi

# Longest input per target: the console's and the engine's inputs are sessions, each game or
# search costing time.
max_len() {
  case "$1" in
    console | uci) echo 1024 ;;
    library) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

mkdir -p "$build/fuzz-logs"
pids=()
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  cp -n "$source_dir/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null
  [ -d "$source_dir/fuzz/regressions/$target" ] && cp -n "$source_dir/fuzz/regressions/$target"/* "$corpus"/ 2>/dev/null
  dict=()
  [ -f "$source_dir/fuzz/$target.dict" ] && dict=(-dict="$source_dir/fuzz/$target.dict")
  echo "+ fuzz_$target for $seconds s (log $build/fuzz-logs/$target.log)"
  (cd "$build" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -max_len="$(max_len "$target")" -close_fd_mask=1 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" ${dict[@]+"${dict[@]}"} ${extra[@]+"${extra[@]}"} "$corpus" \
      >"$build/fuzz-logs/$target.log" 2>&1) &
  pids+=($!)
done

# Inputs run: the final statistics of a plain run, or the last progress line of a -fork run.
executions() {
  local n
  n=$(grep -ho 'stat::number_of_executed_units: *[0-9]*' "$1" | awk '{s += $2} END {print s + 0}')
  [ "$n" -eq 0 ] && n=$(grep -o '^#[0-9]*' "$1" | tail -n 1 | tr -d '#')
  echo "${n:-0}"
}

failed=0
for i in "${!pids[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$target: nothing found, $(executions "$build/fuzz-logs/$target.log") inputs run"
  else
    echo "fuzz_$target: REPORT, see $build/fuzz-logs/$target.log and $build/fuzz-artifacts/$target/"
    tail -n 40 "$build/fuzz-logs/$target.log"
    failed=1
  fi
done
exit $failed
