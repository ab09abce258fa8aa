#!/usr/bin/env bash
# Installs what is missing, builds the tildoc program (not the tests) and
# shows the sample document. Only the page is printed; the build's output
# goes to a log, shown when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
log=build/demo.log
if ! {
  bash scripts/install-deps.sh &&
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build build --target tildoc
} >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo: the build failed (the log above is in $log)" >&2
  exit 1
fi
if [ -t 0 ] && [ -t 1 ] && build/tildoc view --help >/dev/null 2>&1; then
  exec build/tildoc view samples/tour.txt
fi
# Without a terminal: the first page, as the headless runner prints it.
exec build/tildoc run samples/tour.txt
