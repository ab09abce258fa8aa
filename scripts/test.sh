#!/usr/bin/env bash
# Installs what is missing, builds tildoc and runs every test.
# TILDOC_SANITIZE=1 builds into build-sanitize/ with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

if [ "${TILDOC_SANITIZE:-0}" = 1 ]; then
  dir=build-sanitize
  bash scripts/build.sh "$dir" -DTILDOC_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Leaks inside the libraries we use, not ours.
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
else
  dir=build
  bash scripts/build.sh "$dir"
fi

ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"

if [ "${TILDOC_SANITIZE:-0}" != 1 ]; then
  # tildoc view in tmux, and the DOS program in a DOSBox core.
  TILDOC="$PWD/$dir/tildoc" bash tests/e2e/run.sh
  bash tests/realmode_dosbox/run.sh "$dir"
fi
