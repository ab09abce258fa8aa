#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $TILDOC_FUZZ_BUILD)
# and runs each for SECONDS (default 60; TILDOC_FUZZ_SECONDS_NAME for the
# target NAME alone) from its seed corpus and the inputs of faults it found
# before (NAME_seeds/, NAME_crashes/). A crash, a
# sanitizer report, a timeout or a difference between the builds fails the
# run; the input that did it is printed in hexadecimal and base64 and kept
# under the work folder named at the end.
#
#   tests/fuzz/run.sh [SECONDS] [TARGET...]
#
# TILDOC_FUZZ_JOBS: how many targets run at once (default: the processors, at
# most the number of targets).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(image convert key_decoder key_script differential art frame_writer)

bash scripts/install-deps.sh
command -v clang++ >/dev/null ||
  { echo "tests/fuzz/run.sh: clang++ is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

dir=${TILDOC_FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTILDOC_FUZZ=ON -DTILDOC_WERROR=ON -DTILDOC_MAN=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" --target "${targets[@]/%/_fuzz}"

work=$(mktemp -d "${TMPDIR:-/tmp}/tildoc-fuzz.XXXXXX")
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp

# Runs one target; its log and findings stay in $work/NAME/.
fuzz() {
  local name=$1 out=$work/$1
  local own=TILDOC_FUZZ_SECONDS_$name
  local time=${!own:-$seconds}
  mkdir -p "$out/corpus" "$out/scratch"
  # Inputs that once found a fault start the run too.
  cp "$root/tests/fuzz/${name}_seeds/"* "$out/corpus/"
  if [ -d "$root/tests/fuzz/${name}_crashes" ]; then
    cp "$root/tests/fuzz/${name}_crashes/"* "$out/corpus/"
  fi
  # A document that loops keeps the DOS program busy on the emulated CPU for
  # its whole idle time, many seconds under the sanitizers.
  local timeout=25
  [ "$name" != differential ] || timeout=150
  # The viewer's T command writes its files into the current folder.
  (cd "$out/scratch" &&
    "$root/$dir/tests/fuzz/${name}_fuzz" -max_total_time="$time" -timeout="$timeout" \
      -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" \
      >"$out/log" 2>&1)
}

# Prints a failed target's report and the inputs it left.
report() {
  local name=$1 out=$work/$1 input
  echo "==== $name: FAILED (log: $out/log)"
  grep -v '^#[0-9]' "$out/log" | tail -n 60
  for input in "$out"/crash-* "$out"/timeout-* "$out"/leak-* "$out"/oom-* "$out"/slow-unit-*; do
    [ -e "$input" ] || continue
    echo "---- reproducer $(basename "$input") ($(wc -c <"$input") bytes):"
    echo "hex:"
    od -An -tx1 "$input" | head -n 200
    echo "base64:"
    base64 -w 76 "$input"
    echo "---- rerun: $dir/tests/fuzz/${name}_fuzz FILE"
  done
}

jobs=${TILDOC_FUZZ_JOBS:-$(nproc)}
declare -A pids
failed=()
running=0
for name in "${targets[@]}"; do
  fuzz "$name" &
  pids[$name]=$!
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
for name in "${targets[@]}"; do
  if wait "${pids[$name]}"; then
    own=TILDOC_FUZZ_SECONDS_$name
    echo "==== $name: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$work/$name/log" |
      sed 's/.*: //') inputs in ${!own:-$seconds} s, nothing found"
  else
    report "$name"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "tests/fuzz/run.sh: ${failed[*]} found a fault; reproducers above and in $work" >&2
  exit 1
fi
rm -rf "$work"
